// The side panel of the program on a real kestro head: the head's settings prepared as
// simhead_setup prepares them for scripts/run.sh (the factory's, with the host clock as time
// source), the panels made by the side-panel factory from the shipped panel lists and bound to a
// Veduru before it connects, and a second command client that reads back what the head holds.
// The cases are rows of a table: panel, control, user action, the value shown and the value held
// by the head (or by the processing state); a failing row prints its fields.
#pragma once

#include "facade/live/BathyFixture.h"
#include "facade/live/FWDFixture.h"
#include "facade/live/HeadQuery.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "CustomControls/PanelItem.h"
#include "Engine/SonarInfoManager.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "facade/FWDVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/Veduru.h"
#include "services/ConfigurationFiles.h"
#include "services/SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHostAddress>
#include <QProcess>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The firmware of the release kestro stands for, as scripts/run.sh stores it.
inline const QString kSimulatedDsp = QStringLiteral("5.5.93");
inline const QString kSimulatedFpga = QStringLiteral("7141-master-1187-3f2c9e1");

// One case: what a user does to one control, what the control shows afterwards and what the
// head (or the processing) holds. An empty action only compares.
struct ControlRow {
    QString panel;
    QString control;
    QString action;
    std::function<void()> act;
    std::function<QString()> shown;
    QString expectShown;
    std::function<QString()> held;
    QString expectHeld;
};

// The data port of a POS stand-in (tests/navigation/posmv_ports.py) sending from `host` to the
// program's data port: Stream sends the navigation groups at their rates for that many seconds,
// then the POS falls silent; the stand-in ends with the object.
class PosData {
public:
    bool Start(const QString& host)
    {
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(ZELK_NAV_TEST_DIR "/posmv_ports.py"), QStringLiteral("--host"), host});
        return proc.waitForStarted();
    }
    void Stream(double seconds) { proc.write(QStringLiteral("rate %1\n").arg(seconds).toLatin1()); }
    ~PosData()
    {
        proc.kill();
        proc.waitForFinished();
    }
    QProcess proc;
};

class ControlsOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(QFile::exists(KestroProcess::Program())) << "kestro is not built beside the test binary";
        ASSERT_TRUE(QFile::exists(SetupProgram())) << "simhead_setup is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        // Advanced user mode: its lists hold every key of the basic ones, in the shipped files.
        for (PanelItemGroup group : {BathyPanelGroup, FwdPanelGroup}) {
            SettingsPtr lists = OpenPanelListSettings(group);
            lists->setValue(QStringLiteral("UserMode/user_mode"), 0);
            lists->sync();
        }
        veduru = std::make_shared<zelk_gui_facade::Veduru>();
    }
    void TearDown() override
    {
        side.reset();
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
    }

    static QString SetupProgram() { return QDir(QCoreApplication::applicationDirPath()).filePath("simhead_setup"); }

    // Prepares the head's settings as scripts/run.sh does, starts kestro with the part number,
    // binds the side panel and connects the stored head; returns once its controls are usable
    // and the query client is connected. `stored` may change the prepared settings before that.
    void Connect(const QString& partNumber, const std::function<void(SettingsStore&)>& stored = {})
    {
        QProcess setup;
        setup.start(SetupProgram(), {"127.0.0.1", partNumber, "1234", kSimulatedDsp, kSimulatedFpga});
        ASSERT_TRUE(setup.waitForFinished(30000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        sonarId = QString::fromLocal8Bit(setup.readAllStandardOutput()).trimmed();
        ASSERT_FALSE(sonarId.isEmpty());
        if (stored) {
            SettingsPtr sonar = OpenSonarSettings(sonarId, false);
            ASSERT_TRUE(sonar);
            stored(*sonar);
            sonar->sync();
        }
        ASSERT_TRUE(head.Start(kestroAddress, "1234", partNumber));

        side = std::make_unique<zelk_gui_facade::SidePanel>();
        side->resize(360, 1000);
        side->SetVeduru(veduru);
        side->show();
        QApplication::setActiveWindow(side.get());

        auto info = std::make_shared<SonarInfo>();
        ASSERT_TRUE(SonarInfoManager::ReadSonarInfo(sonarId, info.get()));
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(info);
        veduru->Connect(request);
        const int id = veduru->GetCurrentProtege().id;
        if (auto fwdFacade = veduru->GetFWDVeduru(id)) {
            fwd = fwdFacade;
            ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().controlsEnabled; }, 30000));
            ASSERT_TRUE(fwd->GetMachine());
            machine = fwd->GetMachine().get();
            ASSERT_TRUE(PowerOn(machine));
        } else {
            bathy = veduru->GetBathyVeduru(id);
            ASSERT_TRUE(bathy);
            ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().controlsEnabled; }, 30000));
            ASSERT_FALSE(bathy->GetHeads().empty());
            machine = bathy->GetHeads().front().machine.get();
        }
        QObject::connect(machine, &SonarDataMachine::SendingCommand, &context,
                         [this](QString c) { commands << c.trimmed(); });
        ASSERT_TRUE(query.Open(kestroAddress));
        Settle();
    }

    // A POS stand-in at 127.0.0.2 sending its data for that many seconds, the bathymetric POS link
    // there; true once the program counts it as answering.
    bool AnsweringPos(PosData& pos, double seconds)
    {
        if (!bathy || !pos.Start(QStringLiteral("127.0.0.2")))
            return false;
        pos.Stream(seconds);
        veduru->GetBathy()->SetPositionProviderAddress(QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address());
        return WaitUntil([&] { return veduru->GetBathy()->GetConnectionInfo().posAnswering; }, 20000);
    }

    // Waits until the machine thread has run what is queued, then delivers its signals.
    void Settle()
    {
        if (!machine)
            return;
        for (int round = 0; round < 3; ++round) {
            QMetaObject::invokeMethod(machine, [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }

    // The panel of a key on the page of a group, as the factory made it from the shipped list.
    template <class Panel>
    Panel* PanelOf(PanelItemGroup group, const QString& key)
    {
        zelk_gui_facade::SettingsPanel* page = side ? side->GetPage(group) : nullptr;
        if (!page) {
            ADD_FAILURE() << "no side-panel page for group " << group;
            return nullptr;
        }
        for (const auto& item : page->GetItems())
            if (item && item->GetKey() == key) {
                auto* panel = item->findChild<Panel*>();
                if (!panel)
                    ADD_FAILURE() << "the item " << key.toStdString() << " holds no such panel";
                return panel;
            }
        ADD_FAILURE() << "the shipped list of group " << group << " has no item " << key.toStdString();
        return nullptr;
    }

    // Runs the row's action, then waits until the control shows and the head holds what the row
    // expects; a failing row prints its fields.
    void RunRow(const ControlRow& row)
    {
        if (row.act)
            row.act();
        QString shown;
        QString held;
        const bool ok = WaitUntil([&] {
            shown = row.shown ? row.shown() : QString();
            held = row.held ? row.held() : QString();
            return shown == row.expectShown && held == row.expectHeld;
        }, 20000);
        if (!ok)
            ADD_FAILURE() << "panel \"" << row.panel.toStdString() << "\" | control \"" << row.control.toStdString()
                          << "\" | action \"" << row.action.toStdString() << "\" | shown \"" << shown.toStdString()
                          << "\" (expected \"" << row.expectShown.toStdString() << "\") | held \""
                          << held.toStdString() << "\" (expected \"" << row.expectHeld.toStdString()
                          << "\") | sent: " << commands.mid(std::max(0, int(commands.size()) - 12)).join(" | ").toStdString();
    }
    void Run(const std::vector<ControlRow>& rows)
    {
        for (const ControlRow& row : rows)
            RunRow(row);
    }

    // The head's reply to a query, before its comment, without the query word.
    QString Held(const QString& queryWord)
    {
        return query.Line(queryWord).section(QLatin1Char('#'), 0, 0).section(QLatin1Char(' '), 1).trimmed();
    }
    // One number of the head's reply, with the given decimals.
    QString HeldNumber(const QString& queryWord, int index, int decimals, double factor = 1.0)
    {
        const QString line = query.Line(queryWord);
        const QStringList words =
            line.section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);
        bool ok = false;
        const double v = words.value(index).toDouble(&ok);
        if (!ok)
            return QStringLiteral("(no value %1 in \"%2\")").arg(index).arg(line);
        return QString::number(v * factor, 'f', decimals);
    }

    // What the slider's spin-box face shows: the number without its unit, or the special text.
    static QString Shown(const EditableDoubleSlider* slider)
    {
        if (!slider)
            return QStringLiteral("(no control)");
        const auto* spin = slider->findChild<QDoubleSpinBox*>(QStringLiteral("pSpinBox"));
        return spin->text().section(QLatin1Char(' '), 0, 0);
    }
    static QString Checked(const QAbstractButton* box)
    {
        if (!box)
            return QStringLiteral("(no control)");
        return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    }

    // Types text over the spin-box face and ends it with Enter, or with a focus change.
    static void Type(EditableDoubleSlider* slider, const QString& text, bool enter = true)
    {
        if (!slider)
            return;
        slider->SetInputMethod(true);
        auto* spin = slider->findChild<QDoubleSpinBox*>(QStringLiteral("pSpinBox"));
        QApplication::setActiveWindow(slider->window());
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
        if (enter) {
            QTest::keyClick(spin, Qt::Key_Return);
            return;
        }
        // The focus moves on, as with a click elsewhere in the window.
        QWidget* other = slider->window()->nextInFocusChain();
        while (other && (other == spin || !other->isVisible() || !(other->focusPolicy() & Qt::TabFocus) ||
                         slider->isAncestorOf(other)))
            other = other->nextInFocusChain();
        if (other)
            other->setFocus(Qt::MouseFocusReason);
        else
            spin->clearFocus();
        EXPECT_FALSE(spin->hasFocus()) << "the focus stayed in the field";
    }
    // A key on the slider face (End: the far end of the slider).
    static void SliderKey(EditableDoubleSlider* slider, Qt::Key key)
    {
        if (!slider)
            return;
        slider->SetInputMethod(false);
        auto* bar = slider->findChild<QSlider*>(QStringLiteral("pSlider"));
        QApplication::setActiveWindow(slider->window());
        bar->setFocus();
        QTest::keyClick(bar, key);
    }
    // One click on the big down or up button of the spin-box face.
    static void BigStep(EditableDoubleSlider* slider, bool up)
    {
        if (!slider)
            return;
        slider->SetInputMethod(true);
        const QList<QAbstractButton*> buttons = slider->findChildren<QAbstractButton*>();
        // The decorator's buttons: the down button left of the spin box, the up button right.
        QAbstractButton* pick = nullptr;
        for (QAbstractButton* b : buttons)
            if (!pick || (up ? b->mapToGlobal(QPoint()).x() > pick->mapToGlobal(QPoint()).x()
                             : b->mapToGlobal(QPoint()).x() < pick->mapToGlobal(QPoint()).x()))
                pick = b;
        if (pick)
            QTest::mouseClick(pick, Qt::LeftButton);
    }

    // Opens the options dialog with the panel's button and picks the unit system there, as a
    // user does; the dialog is closed afterwards.
    static void SwitchUnits(QAbstractButton* optionsButton, bool metric)
    {
        if (!optionsButton)
            return;
        bool done = false;
        auto* poll = new QTimer(optionsButton);
        QObject::connect(poll, &QTimer::timeout, optionsButton, [&done, poll, metric] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            auto* radio = dialog->findChild<QAbstractButton*>(metric ? QStringLiteral("radioButtonMetric")
                                                                      : QStringLiteral("radioButtonImperial"));
            if (radio && !radio->isChecked())
                radio->click();
            done = radio != nullptr;
            dialog->accept();
        });
        poll->start(10);
        QTest::mouseClick(optionsButton, Qt::LeftButton);
        delete poll;
        EXPECT_TRUE(done) << "the options dialog offered no unit choice";
    }

    // Where kestro listens; the stored head is at 127.0.0.1 (a stand-in may sit there before it).
    QString kestroAddress = QStringLiteral("127.0.0.1");
    KestroAt head;  // outlives the facade
    QString sonarId;
    std::shared_ptr<zelk_gui_facade::Veduru> veduru;
    std::unique_ptr<zelk_gui_facade::SidePanel> side;
    std::shared_ptr<zelk_gui_facade::FWDVeduru> fwd;
    std::shared_ptr<zelk_gui_facade::BathyVeduru> bathy;
    SonarDataMachine* machine = nullptr;
    HeadQuery query;
    QObject context;
    QStringList commands;  // what the head's machine sent since the connection
};
