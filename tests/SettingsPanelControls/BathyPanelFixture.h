#pragma once
// A bathymetric setting panel shown offscreen and bound to the recording stand-in of the selected
// bathymetric facade, with a connected state to script from.

#include "BathyPanelFacade.h"
#include "PanelInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>

template <class Panel>
class BathyPanelFixture : public ::testing::Test {
protected:
    void SetUp() override { Make(); }

    void Make()
    {
        panel.reset();
        facade = std::make_shared<panel_doubles::BathyPanelFacade>();
        panel = std::make_unique<Panel>();
        panel->SetVeduru(facade);
        panel->resize(320, 480);
        panel->show();
        QApplication::setActiveWindow(panel.get());
    }

    // Announces s (BathyChanged with bit value 1); a refresh sends nothing.
    void Show(const zelk_gui_facade::BathyState& s)
    {
        facade->bathy->Announce(s);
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
        T* w = panel->template findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    EditableDoubleSlider* Slider(const char* name) const { return Get<EditableDoubleSlider>(name); }
    QCheckBox* Box(const char* name) const { return Get<QCheckBox>(name); }
    bool Shown(const char* name) const { return Get<QWidget>(name)->isVisibleTo(panel.get()); }
    bool Usable(const char* name) const { return Get<QWidget>(name)->isEnabled(); }

    std::shared_ptr<panel_doubles::BathyPanelFacade> facade;
    std::unique_ptr<Panel> panel;
};
