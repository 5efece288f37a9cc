// The connection list, the recording-session panel and the log on kestro heads, as table rows:
// a head run as one model and then as another at the same address and settings home gets one
// row and is driven as the model it reports, with its own settings and its clock left alone;
// the forward-looking page names the session being recorded; lines that are no errors are not
// logged as errors.

#include "ControlsOnKestro.h"

#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"
#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"
#include "Dialogs/ConnectionDialog/SonarDetector.h"
#include "RecordingSessionSettings/RecordingSessionSettingsView.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/SettingsPanelItemFactory.h"
#include "app/GuiCreators.h"
#include "facade/SelectedBathyVeduru.h"
#include "navigation/gui/ConnectionPanel.h"
#include "navigation/gui/PositionConnectionPanel.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/api/UserNotice.h"
#include "services/SonarSettingsSets.h"
#include "support/LogCapture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QHostAddress>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace zelk_gui_facade;

namespace {

QString Program(const char* name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// A program beside the test, ended with the row.
class Peer {
public:
    bool Start(const QString& program, const QStringList& args, const QByteArray& ready = QByteArray())
    {
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(program, args);
        if (!proc.waitForStarted())
            return false;
        if (ready.isEmpty())
            return true;
        return WaitUntil([&] {
            out += proc.readAll();
            return out.contains(ready) || proc.state() == QProcess::NotRunning;
        }) && out.contains(ready);
    }
    ~Peer()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished();
        }
    }
    QProcess proc;
    QByteArray out;
};

class ConnectionRows : public ControlsOnKestro {
protected:
    void SetUp() override
    {
        ControlsOnKestro::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The discovery probe goes to the limited broadcast: inside the namespace it stays on loopback.
        QProcess route;  // "File exists" once a row before has added it
        route.start(QStringLiteral("ip"), {"route", "add", "broadcast", "255.255.255.255", "dev", "lo", "table", "local"});
        route.waitForFinished();
        SetUserNoticeHandler([this](const UserNotice& notice) { notices << notice.title + ": " + notice.text; });
        // The program's own panels of the shipped lists (recording session, POS connection).
        RegisterGuiCreators();
    }
    void TearDown() override
    {
        ControlsOnKestro::TearDown();
        for (const QString& key : SettingsPanelItemFactory::GetKeys())
            SettingsPanelItemFactory::SetCreator(key, {});
        SetUserNoticeHandler(nullptr);
    }

    // The rows of the connection list: part number and serial of each.
    static QString Rows(const AvailableSonarsModel* model)
    {
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, AvailableSonarsModel::PartNumberColumn).data().toString() + " " +
                        model->index(r, AvailableSonarsModel::SerialColumn).data().toString() +
                        (model->GetSonar(model->index(r, 0))->online ? " online" : " offline");
        return rows.join(" | ");
    }
    static QString Stored()
    {
        QStringList ids;
        for (const auto& head : SonarInfoManager::ReadAllSonarInfos())
            ids << head->GetSonarId();
        ids.sort();
        return ids.join(" | ");
    }
    // The kind of page the connection made: the sub-facade of the selected protege.
    QString PageKind()
    {
        const int id = veduru->GetCurrentProtege().id;
        if (veduru->GetFWDVeduru(id))
            return QStringLiteral("forward-looking");
        if (veduru->GetBathyVeduru(id))
            return QStringLiteral("bathymetric");
        return QStringLiteral("none");
    }
    QString Notices(const QString& part) const
    {
        QStringList found;
        for (const QString& n : notices)
            if (n.contains(part))
                found << n;
        return found.join(" // ");
    }

    QStringList notices;
};

// scripts/run.sh, then scripts/run.sh --forward-looking with the same settings home: the head at
// 127.0.0.1 with serial 1234 first runs as 62810-x, then reports 62801-1-b.
TEST_F(ConnectionRows, HeadThatNowReportsAnotherModelHasOneRowAndRunsAsThatModel)
{
    Connect("62810-x");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(bathy);
    // The bathymetric settings are stored as the connection closes.
    veduru->CloseAll();
    bathy.reset();
    machine = nullptr;
    ASSERT_TRUE(SonarSettingsHaveConfig(sonarId)) << sonarId.toStdString();
    head.proc->kill();
    head.proc->waitForFinished();

    // The same address and serial now run as the forward-looking model, on the host clock.
    QTemporaryDir simulation;
    QDir(simulation.path()).mkpath("sim/mnt");
    Peer kestro;
    ASSERT_TRUE(kestro.Start(KestroProcess::Program(),
                             {"-B", "127.0.0.1", "-D", simulation.filePath("sim"), "-L", simulation.filePath("kestro.log"),
                              "-S", "#1234", "-N", "62801-1-b", "-t", "8"},
                             "Starting periodic household process"))
        << kestro.out.toStdString();
    Peer virlo;
    // The reply names the firmware as the head's would (unknown firmware holds the connection for
    // the user's answer).
    ASSERT_TRUE(virlo.Start(Program("virlo"), {"-R", "0", "-r",
                                               "<zelk><partno>62801-1-b</partno><serial>1234</serial><fw_dsp>" +
                                                   kSimulatedDsp + "</fw_dsp><fw_fpga>" + kSimulatedFpga +
                                                   "</fw_fpga></zelk>"}));

    ConnectionManagementView view;
    view.resize(700, 400);
    view.show();
    AvailableSonarsModel* model = view.Model();
    view.StartSonarDetection();
    RunRow({"Sonar Connection", "Known Sonars List", "discovery of the head now run as 62801-1-b", {},
            [&] { return Rows(model); }, "62801-1-b 1234 online", [] { return Stored(); }, "62801-1-b_1234"});

    // Connecting the one row drives the head as the model it reports, with that kind's factory
    // settings (none of its own are stored) and its own time source.
    std::shared_ptr<ConnectionRequest> requested;
    QObject::connect(&view, &ConnectionManagementView::RequestConnection, &context,
                     [&](std::shared_ptr<ConnectionRequest> request) { requested = request; });
    auto* table = view.findChild<QTableView*>();
    ASSERT_TRUE(table);
    table->selectRow(0);
    QTest::mouseClick(view.findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    ASSERT_TRUE(requested) << "no connection request";
    veduru->Connect(requested);
    // The head is compared once the machine has made its first exchange with it.
    const auto fwdFacade = veduru->GetFWDVeduru(veduru->GetCurrentProtege().id);
    ASSERT_TRUE(fwdFacade && fwdFacade->GetMachine()) << PageKind().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return fwdFacade->GetFWDState().controlsEnabled; }, 30000));
    machine = fwdFacade->GetMachine().get();
    Settle();
    HeadQuery fls;
    bool flsOpen = false;
    RunRow({"Sonar Connection", "connectButton", "click", {},
            [&] {
                auto f = veduru->GetFWDVeduru(veduru->GetCurrentProtege().id);
                return PageKind() + (f && f->GetFWDState().controlsEnabled ? " enabled" : " waiting") + " / " +
                       Notices(QStringLiteral("62801-1-b"));
            },
            "forward-looking enabled / Sonar model changed: The sonar at 127.0.0.1 (serial 1234) now reports part "
            "number 62801-1-b, a forward-looking model; it was known as 62810-x, a bathymetric model. The settings "
            "stored for 62810-x are not applied: it runs with the factory settings of a forward-looking sonar, its "
            "time source kept.",
            [&] {
                if (!flsOpen)
                    flsOpen = fls.Open("127.0.0.1");
                if (!flsOpen)
                    return QStringLiteral("(no query link)");
                const QString mode = fls.Line("set_mode").section('#', 0, 0).trimmed();
                const QString source = fls.Line("set_time_source").section('#', 0, 0).trimmed();
                return mode + " / " + source;
            },
            "set_mode 0 / set_time_source 8"});
    EXPECT_EQ(notices.size(), 1) << notices.join(" // ").toStdString();
    view.StopSonarDetection();
}

// The POS stand-in at 127.0.0.2: its control port (which the link opens once the display port
// has named the POS firmware), its display port and its data port, sending from 127.0.0.2. The data
// stream has a process of its own: the display port goes on being sent while the data streams.
class PosStandIn {
public:
    bool Start()
    {
        const QString script = QStringLiteral(ZELK_NAV_TEST_DIR "/posmv_sim.py");
        control.start(QStringLiteral("/usr/bin/python3"), {script, "control", "--connections", "1", "--idle", "60"});
        ports.start(QStringLiteral("/usr/bin/python3"), {script, "ports", "--host", "127.0.0.2"});
        data.start(QStringLiteral("/usr/bin/python3"), {script, "ports", "--host", "127.0.0.2"});
        return control.waitForStarted() && ports.waitForStarted() && data.waitForStarted() &&
               WaitUntil([&] {
                   return Events(control, "listening") && Events(ports, "ready") && Events(data, "ready");
               });
    }
    ~PosStandIn()
    {
        for (QProcess* p : {&control, &ports, &data}) {
            p->kill();
            p->waitForFinished();
        }
    }
    // The data port for that many seconds (after what was asked before).
    // (The display port first: it names the POS firmware, after which the link opens the control port.)
    void Stream(double seconds)
    {
        ports.write("display\n");
        data.write(QStringLiteral("rate %1\n").arg(seconds).toLatin1());
    }
    // The peer that connected to the control port, or what the stand-in still waits for; the
    // display port is sent again meanwhile.
    QString Peer()
    {
        Events(control, "connected");
        if (!peer.isEmpty())
            return peer;
        ports.write("display\n");
        return QStringLiteral("(no connection)");
    }

private:
    bool Events(QProcess& p, const char* wanted)
    {
        bool seen = false;
        while (p.canReadLine() || p.waitForReadyRead(0)) {
            if (!p.canReadLine())
                break;
            const QJsonObject o = QJsonDocument::fromJson(p.readLine()).object();
            const QString event = o["event"].toString();
            if (&p == &control && event == "connected")
                peer = o["peer"].toString();
            seen = seen || event == QLatin1String(wanted);
            Seen(p) << event;
        }
        return seen || Seen(p).contains(QLatin1String(wanted));
    }
    QStringList& Seen(QProcess& p) { return &p == &control ? controlSeen : &p == &ports ? portsSeen : dataSeen; }
    QProcess control;
    QProcess ports;
    QProcess data;
    QString peer;
    QStringList controlSeen;
    QStringList portsSeen;
    QStringList dataSeen;
};

// Both POS panels: Connect opens the link to the typed address at once, and the panel shows the
// link's address and state.
TEST_F(ConnectionRows, PosPanelsConnectToTheTypedAddressAtOnce)
{
    Connect("62810-x");
    ASSERT_FALSE(HasFatalFailure());
    auto* position = PanelOf<PositionConnectionPanel>(BathyPanelGroup, QStringLiteral("position_connection_panel"));
    auto* ins = PanelOf<ConnectionPanel>(BathyPanelGroup, QStringLiteral("ins_connection"));
    ASSERT_TRUE(position && ins);
    auto* field = position->findChild<QLineEdit*>("ipAddressLineEdit");
    auto* positionState = position->findChild<QLabel*>("statusLabel");
    auto* positionConnect = position->findChild<QPushButton*>("connectButton");
    auto* box = ins->findChild<QComboBox*>("posIpComboBox");
    auto* insState = ins->findChild<QLabel*>("statusLabel");
    auto* insConnect = ins->findChild<QPushButton*>("reconnectButton");
    ASSERT_TRUE(field && positionState && positionConnect && box && insState && insConnect);
    const auto shown = [=] {
        return field->text().remove(' ') + " " + positionState->text() + " / " + box->currentText() + " " +
               insState->text();
    };
    const struct {
        const char* panel;
        const char* control;
        std::function<void()> type;
        QPushButton* button;
    } cases[] = {
        {"Position Connection Settings", "connectButton",
         [=] {
             field->setFocus();
             field->selectAll();
             QTest::keyClicks(field, "127.0.0.2");
         },
         positionConnect},
        {"INS Connection", "reconnectButton", [=] { box->setEditText("127.0.0.2"); }, insConnect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        // The link starts elsewhere, where nothing answers.
        veduru->GetBathy()->SetPositionProviderAddress(QHostAddress("192.168.53.100").toIPv4Address());
        Settle();
        PosStandIn pos;
        ASSERT_TRUE(pos.Start());
        // A POS answers with its data.
        pos.Stream(30);
        RunRow({c.panel, c.control, "type 127.0.0.2, click",
                [&] {
                    c.type();
                    QTest::mouseClick(c.button, Qt::LeftButton);
                },
                shown, "127.0.0.2 Connected / 127.0.0.2 Connected", [&] { return pos.Peer(); }, "127.0.0.1"});
    }
}

// One POS link, one address: whichever panel connects, both show the link's address, and
// "Connected" only while the POS at that address sends data. The stand-in sends from 127.0.0.2;
// nothing answers at 127.0.0.3.
TEST_F(ConnectionRows, PosPanelsShowTheOneLinkAndWhetherItsPosAnswers)
{
    Connect("62810-x");
    ASSERT_FALSE(HasFatalFailure());
    auto* position = PanelOf<PositionConnectionPanel>(BathyPanelGroup, QStringLiteral("position_connection_panel"));
    auto* ins = PanelOf<ConnectionPanel>(BathyPanelGroup, QStringLiteral("ins_connection"));
    ASSERT_TRUE(position && ins);
    auto* field = position->findChild<QLineEdit*>("ipAddressLineEdit");
    auto* positionState = position->findChild<QLabel*>("statusLabel");
    auto* positionConnect = position->findChild<QPushButton*>("connectButton");
    auto* box = ins->findChild<QComboBox*>("posIpComboBox");
    auto* insState = ins->findChild<QLabel*>("statusLabel");
    auto* insConnect = ins->findChild<QPushButton*>("reconnectButton");
    ASSERT_TRUE(field && positionState && positionConnect && box && insState && insConnect);
    const auto shown = [=] {
        return field->text().remove(' ') + " " + positionState->text() + " / " + box->currentText() + " " +
               insState->text();
    };
    const auto both = [](const QString& address, const QString& state) {
        return address + " " + state + " / " + address + " " + state;
    };
    const auto noAnswer = [](const QString& address) { return "Not connected: no answer from " + address; };
    const auto link = [&] {
        return QHostAddress(veduru->GetBathy()->GetBathyState().positionProvider.providerAddress).toString();
    };
    const auto typeInPosition = [=](const char* address) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, address);
        QTest::mouseClick(positionConnect, Qt::LeftButton);
    };
    const auto typeInIns = [=](const char* address) {
        box->setEditText(address);
        QTest::mouseClick(insConnect, Qt::LeftButton);
    };
    // No POS anywhere: the link's stored address, and no answer from it.
    veduru->GetBathy()->SetPositionProviderAddress(QHostAddress("127.0.0.3").toIPv4Address());
    Settle();
    RunRow({"both POS panels", "statusLabel", "no POS anywhere", {}, shown, both("127.0.0.3", noAnswer("127.0.0.3")),
            link, "127.0.0.3"});

    PosData pos;
    ASSERT_TRUE(pos.Start("127.0.0.2"));
    pos.Stream(40);
    QElapsedTimer silent;
    Run({
        {"Position Connection Settings", "connectButton", "type 127.0.0.2, click",
         [=] { typeInPosition("127.0.0.2"); }, shown, both("127.0.0.2", "Connected"), link, "127.0.0.2"},
        {"INS Connection", "reconnectButton", "type 127.0.0.3, click", [=] { typeInIns("127.0.0.3"); }, shown,
         both("127.0.0.3", noAnswer("127.0.0.3")), link, "127.0.0.3"},
        // The address the position panel sent last, typed again: the link goes back there.
        {"Position Connection Settings", "connectButton", "type 127.0.0.2 again, click",
         [=] { typeInPosition("127.0.0.2"); }, shown, both("127.0.0.2", "Connected"), link, "127.0.0.2"},
        {"INS Connection", "reconnectButton", "type 127.0.0.3, click", [=] { typeInIns("127.0.0.3"); }, shown,
         both("127.0.0.3", noAnswer("127.0.0.3")), link, "127.0.0.3"},
        {"INS Connection", "reconnectButton", "type 127.0.0.2, click", [=] { typeInIns("127.0.0.2"); }, shown,
         both("127.0.0.2", "Connected"), link, "127.0.0.2"},
        // The POS falls silent: both panels say so within 5 s.
        {"both POS panels", "statusLabel", "the POS stops sending",
         [&] {
             pos.proc.kill();
             pos.proc.waitForFinished();
             silent.start();
         },
         shown, both("127.0.0.2", noAnswer("127.0.0.2")),
         [&] { return silent.elapsed() <= 5000 ? QStringLiteral("within 5 s") : QStringLiteral("later"); },
         "within 5 s"},
    });
}

// A forward-looking kestro at the address of a stored bathymetric head, with no discovery
// responder: its welcome names its model before anything is sent, and it runs as that model.
TEST_F(ConnectionRows, HeadWhoseWelcomeNamesAnotherModelRunsAsThatModel)
{
    // The stored bathymetric head, as scripts/run.sh stores it.
    QProcess setup;
    setup.start(SetupProgram(), {"127.0.0.1", "62810-x", "1234", kSimulatedDsp, kSimulatedFpga});
    ASSERT_TRUE(setup.waitForFinished(30000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    sonarId = QString::fromLocal8Bit(setup.readAllStandardOutput()).trimmed();
    // The forward-looking model at that address.
    ASSERT_TRUE(head.Start("127.0.0.1", "1234", "62801-1-b"));
    auto stored = std::make_shared<SonarInfo>();
    ASSERT_TRUE(SonarInfoManager::ReadSonarInfo(sonarId, stored.get()));
    HeadQuery fls;
    ASSERT_TRUE(fls.Open("127.0.0.1"));
    const QString clock = fls.Line("set_time_source").section('#', 0, 0).trimmed();
    auto request = std::make_shared<ConnectionRequest>(true);
    request->SetPrimary(stored);
    veduru->Connect(request);
    // Every command any machine of the connection sends.
    const auto watch = [&] {
        const int id = veduru->GetCurrentProtege().id;
        SonarDataMachine* m = nullptr;
        if (auto b = veduru->GetBathyVeduru(id))
            m = b->GetHeads().empty() ? nullptr : b->GetHeads().front().machine.get();
        else if (auto f = veduru->GetFWDVeduru(id))
            m = f->GetMachine().get();
        if (m && m != machine) {
            machine = m;
            QObject::connect(m, &SonarDataMachine::SendingCommand, &context, [this](QString c) { commands << c.trimmed(); });
        }
    };
    watch();
    RunRow({"connection", "(automatic start)", "stored 62810-x, head reports 62801",
            [&] { watch(); },
            [&] {
                watch();
                auto f = veduru->GetFWDVeduru(veduru->GetCurrentProtege().id);
                return PageKind() + (f && f->GetFWDState().controlsEnabled ? " enabled" : " waiting") + " / " +
                       QString::number(Notices(QStringLiteral("62810-x")).count(QStringLiteral("Sonar model changed")));
            },
            "forward-looking enabled / 1",
            [&] {
                return fls.Line("set_mode").section('#', 0, 0).trimmed() + " / " +
                       fls.Line("set_time_source").section('#', 0, 0).trimmed() + " / bathymetric set_mode sent: " +
                       (commands.filter(QRegularExpression(QStringLiteral("^set_mode +[1-9]"))).isEmpty()
                            ? QStringLiteral("none")
                            : commands.filter(QStringLiteral("set_mode")).join(" | "));
            },
            "set_mode 0 / " + clock + " / bathymetric set_mode sent: none"});
    const QString notice = Notices(QStringLiteral("62810-x"));
    EXPECT_TRUE(notice.contains("it was known as 62810-x, a bathymetric model")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("factory settings of a forward-looking sonar, its time source kept"))
        << notice.toStdString();
}

// The forward-looking page names the session the head records, and reads "Not recording" after.
TEST_F(ConnectionRows, RecordingSessionPanelNamesTheSessionBeingRecorded)
{
    Connect("62801-1-b");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(fwd);
    auto* panel = PanelOf<RecordingSessionSettingsView>(FwdPanelGroup, QStringLiteral("recording_session_settings"));
    ASSERT_TRUE(panel);
    auto* name = panel->findChild<QLabel*>("pCurrentSessionLabel");
    auto* folder = panel->findChild<QLabel*>("pCurrentSessionFolderLabel");
    ASSERT_TRUE(name && folder);
    const auto shown = [=] {
        return name->text() + (folder->isVisibleTo(panel) ? " in " + folder->text() : QString());
    };
    // The session as the window's "[RECORDING]" line has it: "<session folder>/0/sonarFile.zqm".
    const auto session = [this] {
        const FWDState s = fwd->GetFWDState();
        if (!s.recording)
            return QStringLiteral("Not recording");
        const QString sessionFolder = QFileInfo(QFileInfo(s.recordingFile).path()).path();
        return QFileInfo(sessionFolder).fileName() + " in " + sessionFolder;
    };
    RunRow({"Recording Session Settings", "pCurrentSessionLabel", "connected, not recording", {}, shown,
            "Not recording", session, "Not recording"});
    ASSERT_TRUE(veduru->GetFWD()->SetRecording(true));
    ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().recording; }, 20000));
    const QString during = session();
    EXPECT_TRUE(QFileInfo(QFileInfo(fwd->GetFWDState().recordingFile).path()).isDir()) << during.toStdString();
    RunRow({"Recording Session Settings", "pCurrentSessionLabel", "recording", {}, shown, during, session, during});
    RunRow({"Recording Session Settings", "pCurrentSessionLabel", "recording stopped",
            [this] { veduru->GetFWD()->SetRecording(false); }, shown, "Not recording", session, "Not recording"});
}

// A detector on a host without a bindable address, a tilt change and frequency changes on a
// bathymetric head: their lines are no errors.
TEST_F(ConnectionRows, LinesThatAreNoErrorsAreNotLoggedAsErrors)
{
    LogCapture detectorLog("SonarDetector");
    LogCapture algorithmLog("AlgorithmView");
    LogCapture decoderLog("ZELKDataParser");
    Connect("62810-x");
    ASSERT_FALSE(HasFatalFailure());
    const auto level = [](LogCapture& log, const std::string& text) {
        int highest = -1;  // log4cpp: lower numbers are higher priorities
        for (const auto& line : log.Lines())
            if (line.message.find(text) != std::string::npos && (highest < 0 || line.priority < highest))
                highest = line.priority;
        if (highest < 0)
            return QStringLiteral("absent");
        return highest <= log4cpp::Priority::ERROR ? QStringLiteral("ERROR") : QStringLiteral("below ERROR");
    };

    SonarDetector detector(1000, 1000);
    auto* algorithm = PanelOf<AlgorithmView>(BathyPanelGroup, QStringLiteral("bathy_algorithm"));
    auto* tilt = algorithm ? algorithm->findChild<EditableDoubleSlider*>("sonarOrientationControl") : nullptr;
    ASSERT_TRUE(tilt);
    const std::vector<ControlRow> rows = {
        {"Sonar Connection", "SonarDetector", "rebind three times on loopback alone",
         [&] {
             for (int i = 0; i < 3; ++i)
                 QMetaObject::invokeMethod(&detector, "_BindToNextAddress", Qt::DirectConnection);
         },
         [&] { return level(detectorLog, "No bindable addresses! Using 'Any'"); }, "below ERROR",
         [&] { return QString::number(detectorLog.Count("No bindable addresses! Using 'Any'")); }, "1"},
        {"Bathy Algorithm", "sonarOrientationControl", "type 10, Enter", [=] { Type(tilt, "10"); },
         [&] { return level(algorithmLog, "MultiMachine mechanism missing"); }, "below ERROR",
         [&] { return HeldNumber("set_gate_tilt", 0, 0, -1.0); }, "10"},
        {"Tx Pulse", "frequency", "400 kHz, then 200 kHz",
         [&] {
             veduru->GetBathy()->SetFrequency(400);
             Settle();
             veduru->GetBathy()->SetFrequency(200);
         },
         // The head may or may not repeat a ping number meanwhile; a repeat is no error.
         [&] { return level(decoderLog, "is = current ping") == "ERROR" ? QStringLiteral("ERROR") : QStringLiteral("no ERROR"); },
         "no ERROR", [&] { return HeldNumber("set_tx", 0, 0); }, "200"},
    };
    Run(rows);
}

}  // namespace
