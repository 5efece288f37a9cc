#pragma once
// A forward-looking or TVG setting panel shown offscreen and bound to its recording stand-in
// (FWDPanelFacade.h).

#include "FWDPanelFacade.h"
#include "PanelInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>
#include <string>

template <class Panel, class Facade>
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        facade = std::make_shared<Facade>();
        panel = std::make_unique<Panel>();
        panel->SetVeduru(facade);
        panel->resize(320, 480);
        panel->show();
        QApplication::setActiveWindow(panel.get());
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
    QComboBox* Combo(const char* name) const { return Get<QComboBox>(name); }
    bool Usable(const char* name) const { return Get<QWidget>(name)->isEnabled(); }

    std::shared_ptr<Facade> facade;
    std::unique_ptr<Panel> panel;
};
