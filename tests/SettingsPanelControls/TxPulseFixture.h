#pragma once
// The transmit pulse panel, shown offscreen and bound to the recording stand-in facade, with a
// connected state to script from.

#include "PanelFacade.h"
#include "PanelInput.h"

#include "CustomControls/FrequencyComboBox.h"
#include "CustomControls/MenuPushButton.h"
#include "SettingsPanelControls/TxPulseView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

class TxPulseFixture : public ::testing::Test {
protected:
    void SetUp() override { Make(BathyPanelGroup); }

    void Make(PanelItemGroup group)
    {
        panel.reset();
        facade = std::make_shared<panel_doubles::PanelFacade>();
        panel = std::make_unique<zelk_gui_facade::TxPulseView>(group);
        panel->SetVeduru(facade);
        panel->resize(300, 600);
        panel->show();
        QApplication::setActiveWindow(panel.get());
    }

    // A connected single-frequency head with manual pulse entry, a fixed rate and a scanning
    // Vexa module; the refresh of it sends nothing.
    static zelk_gui_facade::TXState Connected()
    {
        using zelk_gui_facade::BandMode;
        zelk_gui_facade::TXState s;
        s.enabled = true;
        s.matchFilter = true;
        s.manualPulseAllowed = true;
        s.bandMode = BandMode(BandMode::CW, 10.0);
        s.bandwidth = 20;
        s.sweepTime = 200;
        s.maxSweepTime = 600;
        s.pulseAmplitude = 7;
        s.requestedFrequency = 300;
        s.frequencyPresets = {200, 300, 400};
        s.frequencyLimits = {150, 450};
        s.msbModes = {{QStringLiteral("190-370 kHz"), 2}, {QStringLiteral("200-400 kHz"), 3}};
        s.pingMode = PingModeFixed;
        s.maxPingRate = 10;
        s.controlEnables = zelk_gui_facade::TXVeduru::ControlEnables({{0, true}, {1, true}, {2, true}, {3, true}});
        s.vexaPresent = true;
        s.pitchCompensationOff = true;
        s.vexaActive = true;
        s.txDisplayBeam = 2;
        s.vexaBeamNumber = 5;
        s.vexaDirection = 0;
        s.vexaOpeningAngle = 20;
        s.modelOptionValue = 120;
        s.modelKind = 1;
        s.apertureCode = 1;
        return s;
    }

    // Announces s; a refresh sends nothing.
    void Show(const zelk_gui_facade::TXState& s)
    {
        facade->tx->Announce(s);
        EXPECT_EQ(Sent(), "") << "the refresh sent commands";
    }
    std::string Sent() { return facade->log.Take(); }
    // The calls so far, once `calls` of them arrived (sliders report after their debounce).
    std::string SentOnce(int calls)
    {
        Eventually([&] { return facade->log.calls.size() >= calls; });
        return Sent();
    }

    template <class T>
    T* Get(const char* name) const
    {
        T* w = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    EditableDoubleSlider* Slider(const char* name) const { return Get<EditableDoubleSlider>(name); }
    QComboBox* Combo(const char* name) const { return Get<QComboBox>(name); }
    bool Shown(const char* name) const { return Get<QWidget>(name)->isVisibleTo(panel.get()); }
    bool Usable(const char* name) const { return Get<QWidget>(name)->isEnabled(); }
    QPushButton* PingRateButton() const
    {
        return Get<MenuPushButton>("pingRateControl")->findChild<QPushButton*>();
    }

    std::shared_ptr<panel_doubles::PanelFacade> facade;
    std::unique_ptr<zelk_gui_facade::TxPulseView> panel;
};
