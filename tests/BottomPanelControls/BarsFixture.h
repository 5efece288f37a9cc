// The top facade with kestro as its head, the bars found by their object names, the head
// commands the connected machine writes, and recordings written for the playback bar.
#pragma once

#include "machines/live/CommandFixture.h"
#include "machines/playback/PlaybackFixtures.h"

#include "BottomPanelControls/BathySonarControlsView.h"
#include "BottomPanelControls/BottomPanel.h"
#include "BottomPanelControls/FwdSonarControlsView.h"
#include "BottomPanelControls/PlaybackControlsView.h"
#include "CustomControls/EditableDoubleSlider.h"
#include "facade/BathyVeduru.h"
#include "facade/FWDVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "services/FilePath.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace bartest {

inline const QString kFWDPart = QStringLiteral("62801-1-b");

// The stored settings a head is connected with: the firmware kestro reports, active links.
inline void PrepareHead(const QString& part, int kind)
{
    SettingsPtr factory = OpenSonarKindFactorySettings(kind, false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    SettingsPtr sonar = OpenSonarSettings(part + "_1234", true);
    sonar->setValue("Config/trigger_mode", 0);
    sonar->setValue("Gui/use_passive_connection", false);
    sonar->sync();
}

inline std::shared_ptr<SonarInfo> FWDHeadInfo()
{
    auto head = KestroHeadInfo();
    head->SetValue(SonarInfo::PartNumber, kFWDPart);
    return head;
}

template <class T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Writes a grab of the widget to the test output, for a person to look at.
inline void SaveGrab(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(ZELK_TEST_OUTPUT_DIR));
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 600);
    // Buttons, icons and texts: far more than a blank strip's few colours.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << name.toStdString();
    EXPECT_TRUE(image.save(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name + ".png")) << name.toStdString();
}

// A recording of water-column frames, one every 100 ms (a played recording lasts a while).
inline void WriteFrames(playtest::SessionFolder& folder, int frames)
{
    std::vector<double> stamps;
    for (int i = 0; i < frames; ++i)
        stamps.push_back(100.0 + 0.1 * i);
    std::vector<playtest::Ping> pings = playtest::Pings(stamps);
    for (playtest::Ping& p : pings)
        p.bathy = false;
    folder.Write(pings);
}

// The top facade and a bottom panel bound to it; kestro is started by the tests that need a head.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSonarBuilderFactory(nullptr);
        SetRecordingArea(area.path());
        veduru = std::make_shared<zelk_gui_facade::Veduru>();
        panel = std::make_unique<zelk_gui_facade::BottomPanel>();
        panel->resize(1400, 110);
        panel->SetVeduru(veduru);
    }
    void TearDown() override
    {
        panel.reset();
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
        SetSonarBuilderFactory(nullptr);
    }

    bool StartKestro(const QString& part, int kind)
    {
        if (!InPrivateNetwork() || !QFile::exists(KestroProcess::Program()))
            return false;
        PrepareHead(part, kind);
        return kestro.Start(part);
    }
    // Connects the head and waits until its controls are enabled; returns its protege id.
    int ConnectHead(const std::shared_ptr<SonarInfo>& head)
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(head);
        veduru->Connect(request);
        const int id = veduru->GetCurrentProtege().id;
        const bool fwd = head->GetValue(SonarInfo::PartNumber) == kFWDPart;
        EXPECT_TRUE(WaitUntil([&] {
            return fwd ? veduru->GetFWD()->GetFWDState().controlsEnabled
                       : veduru->GetBathy()->GetBathyState().controlsEnabled;
        }, 30000));
        if (const auto machine = Machine(id))
            QObject::connect(machine, &SonarDataMachine::SendingCommand, &receiver, [this](QString c) { commands << c; });
        Flush();
        return id;
    }
    SonarDataMachine* Machine(int id) const
    {
        if (const auto bathy = veduru->GetBathyVeduru(id))
            return bathy->GetHeads().empty() ? nullptr : bathy->GetHeads().front().machine.get();
        if (const auto fwd = veduru->GetFWDVeduru(id))
            return fwd->GetMachine().get();
        return nullptr;
    }
    // Runs what the machines have queued and delivers their signals here.
    void Flush()
    {
        for (int round = 0; round < 3; ++round) {
            for (const zelk_gui_facade::GUIProtege& p : veduru->GetProteges())
                if (SonarDataMachine* m = Machine(p.id))
                    QMetaObject::invokeMethod(m, [] {}, Qt::BlockingQueuedConnection);
            QApplication::processEvents();
            QApplication::processEvents();
        }
    }
    QWidget* CurrentBar() const
    {
        auto* stack = panel->findChild<QStackedWidget*>();
        return stack ? stack->currentWidget() : nullptr;
    }

    QTemporaryDir area;
    KestroProcess kestro;
    QObject receiver;
    QStringList commands;
    std::shared_ptr<zelk_gui_facade::Veduru> veduru;
    std::unique_ptr<zelk_gui_facade::BottomPanel> panel;
};

}  // namespace bartest
