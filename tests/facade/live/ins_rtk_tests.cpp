// The INS sub-facade against the POS stand-in of navigation/PosRig.h: the RTK server announcement
// and its retries, the RTK-via-Ethernet set-up with its retry, the relay feeding the POS from a
// real caster, and the alignment manager's wiring.

#include "facade/INSVeduru.h"
#include "facade/api/UserNotice.h"
#include "navigation/AliCaliMan.h"
#include "navigation/ApplanixCommunicator.h"
#include "navigation/ApplanixOperation.h"
#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"
#include "navigation/NmeaGGA.h"
#include "navigation/PortsSim.h"
#include "navigation/PosRig.h"
#include "navigation/records/INSStatus.h"
#include "services/CredentialStore.h"
#include "services/SettingsKeys.h"
#include "support/LogCapture.h"
#include "support/MemoryCredentialStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace zelk_gui_facade;

namespace {

const char* const kGga = "$GPGGA,101530.25,5954.0000,N,01045.0000,E,4,12,0.8,12.5,M,38.0,M,1.0,0000*47";

#define REQUIRE_NAMESPACE() \
    if (!InPrivateNetwork()) GTEST_SKIP() << "no private network namespace"

// Fields of a base GNSS 1 frame (message 37).
struct BaseGnss1 {
    explicit BaseGnss1(const QByteArray& f)
    {
        const auto* b = reinterpret_cast<const uint8_t*>(f.constData());
        std::memcpy(&inputType, b + 10, 2);
        protocol = b[244];
        address = QStringLiteral("%1.%2.%3.%4").arg(b[245]).arg(b[246]).arg(b[247]).arg(b[248]);
        std::memcpy(&port, b + 249, 2);
    }
    uint16_t inputType = 0;
    int protocol = 0;
    QString address;
    uint16_t port = 0;
};

float FloatAt(const QByteArray& f, int offset)
{
    float v = 0;
    std::memcpy(&v, f.constData() + offset, 4);
    return v;
}

struct Outcome {
    explicit Outcome(DeviceOperationProgress* op)
    {
        if (!op)
            return;
        QObject::connect(op, &DeviceOperationProgress::Completed, &context, [this] { completed = true; });
        QObject::connect(op, &DeviceOperationProgress::Failed, &context, [this](QString m) { failed = m; });
    }
    bool Ended() { return SpinUntil([this] { return completed || !failed.isEmpty(); }, 20000); }
    QObject context;
    bool completed = false;
    QString failed;
};

::NtripSettings WithInputType(uint16_t inputType)
{
    ::NtripSettings s;
    s.inputType = inputType;
    return s;
}

}  // namespace

// The announcement waits (retrying) for the base GNSS 1 set-up, then names the relay's own address
// and port; RTK via Ethernet waits for the whole set-up and the announced address.
TEST(INSVeduruRtk, AnnouncementAndRtkViaEthernetWaitForTheSetup)
{
    REQUIRE_NAMESPACE();
    ControlPort control;
    ASSERT_TRUE(control.Started());
    LogCapture log("INSVeduru");
    PosRig rig(WithInputType(3));
    ASSERT_TRUE(rig.ports.Started()) << rig.ports.Errors();
    EXPECT_EQ(rig.veduru->EnsureRtkViaEthernet(), nullptr) << "nothing of the set-up is known yet";
    EXPECT_EQ(rig.veduru->EnsureRtkViaEthernet(), nullptr) << "asked twice";

    rig.Display();
    ASSERT_TRUE(rig.IntegratedControl());
    ASSERT_TRUE(SpinUntil([&] { return rig.veduru->GetNtripSettings().rtkServerStarted; }));
    const uint16_t relayPort = rig.veduru->GetNtripSettings().rtkServerPort;
    EXPECT_NE(relayPort, 0);
    ASSERT_TRUE(SpinUntil(
        [&] { return log.Count("Could not send info on RTK server IP and port. Will retry in 2 seconds.") >= 3; }));
    EXPECT_TRUE(control.Frames(37).empty()) << "no announcement before the base GNSS 1 set-up";
    size_t warnings = 0;
    for (const LogCapture::Line& line : log.Lines())
        if (line.message == "Could not send info on RTK server IP and port. Will retry in 2 seconds." &&
            line.priority <= int(log4cpp::Priority::WARN))
            ++warnings;
    EXPECT_EQ(warnings, 1u) << "one warning for the cause, debug lines for its retries";
    EXPECT_FALSE(rig.Has(0x40ull << 32));
    EXPECT_EQ(rig.veduru->GetNtripSettings().rtkServerIp, "0.0.0.0");

    rig.Send("rtk_setup", 0x40);
    ASSERT_TRUE(control.WaitFrames(37, 1));
    const BaseGnss1 announced(control.Frames(37)[0]);
    EXPECT_EQ(announced.address, kPosIp) << "the address the relay is bound to, never loopback";
    EXPECT_EQ(announced.port, relayPort);
    EXPECT_EQ(announced.inputType, 5) << "the POS's own input type is kept";
    ASSERT_TRUE(SpinUntil([&] { return rig.Has(0x40ull << 32); }));
    EXPECT_EQ(rig.veduru->GetNtripSettings().rtkServerIp, kPosIp);
    ASSERT_TRUE(rig.status);
    EXPECT_EQ(rig.status->reservedText, kPosIp);

    // The early requests went on retrying; once everything is known they configure the POS once.
    ASSERT_TRUE(control.WaitFrames(37, 2));
    const BaseGnss1 ethernet(control.Frames(37)[1]);
    EXPECT_EQ(ethernet.protocol, 1);
    EXPECT_EQ(ethernet.address, kPosIp);
    EXPECT_EQ(ethernet.port, relayPort);
    EXPECT_EQ(ethernet.inputType, 3) << "the selected source's input type";
    ASSERT_TRUE(control.WaitFrames(34, 1));
    EXPECT_EQ(log.Count("Failed to send RTK server info, RTK server ip = 10.77.0.2"), 0u);

    // Asked again with everything known, the operation goes to the caller; no retry follows.
    DeviceOperationProgress* op = rig.veduru->EnsureRtkViaEthernet();
    ASSERT_NE(op, nullptr) << "the POS has not echoed its new set-up, so it still differs";
    Outcome outcome(op);
    ASSERT_TRUE(outcome.Ended());
    EXPECT_TRUE(outcome.completed) << outcome.failed.toStdString();
    ASSERT_TRUE(control.WaitFrames(37, 3));
    EXPECT_EQ(control.Frames(37).size(), 3u) << "the two early requests set the POS up once";
}

// Corrections from the caster reach the POS stand-in through the relay; a refused announcement
// allows the next one, which the transmission watchdog starts when the POS reports no RTK data.
TEST(INSVeduruRtk, RelayFeedsThePosAndTheWatchdogAnnouncesAgainAfterARefusal)
{
    REQUIRE_NAMESPACE();
    QProcess caster;
    caster.setProcessChannelMode(QProcess::MergedChannels);
    caster.start("str2str", {"-in", "tcpsvr://:9000", "-out",
                             "ntripc://user:pass@127.0.0.1:2101/TEST:Id1;RTCM 3.2;1004(1);2;GPS;Net;NOR;59.9;10.75;1;0;"
                             "sNTRIP;none;B;N;5000;"});
    ASSERT_TRUE(caster.waitForStarted(5000));
    ControlPort control({"--reject", "37:2", "--reject-times", "1"});
    ASSERT_TRUE(control.Started());
    LogCapture log("INSVeduru");
    ::NtripSettings s;
    s.autoStart = true;
    s.server = "127.0.0.1";
    s.port = 2101;
    s.userName = "user";
    s.password = "pass";
    s.mountPoint = "TEST";
    s.inputType = 5;
    PosRig rig(s, 300);
    QObject::connect(&rig.emitter, &IVeduruSignals::NTRIPChanged, [&](NTRIPHint h) {
        if (h.bits == 0x80000000ull)
            rig.veduru->QuickConnect();  // what the NTRIP dialog does on the auto-start flag
    });
    ASSERT_TRUE(rig.ports.Started()) << rig.ports.Errors();
    rig.Send("rtk_setup", 0x40);
    rig.Display();
    ASSERT_TRUE(rig.IntegratedControl());
    ASSERT_TRUE(control.WaitFrames(37, 1));
    ASSERT_TRUE(SpinUntil([&] { return log.Count("Failed to send RTK server info, RTK server ip = 10.77.0.2") == 1; }));

    QTemporaryDir dir;
    const QString received = dir.filePath("rtk.bin");
    QProcess pos;
    pos.setProcessChannelMode(QProcess::MergedChannels);
    pos.start("/usr/bin/python3", {QString(ZELK_NAV_TEST_DIR) + "/posmv_sim.py", "rtk", kPosIp,
                                   QString::number(rig.veduru->GetNtripSettings().rtkServerPort), received, "1", kPosIp});
    ASSERT_TRUE(pos.waitForStarted(5000));
    ASSERT_TRUE(SpinUntil([&] { return rig.status && rig.status->rtkClientCount == 1; })) << pos.readAll().constData();

    emit rig.veduru->GetCommunicator()->NmeaGGAReceived(std::make_shared<NmeaGGA>(kGga));
    ASSERT_TRUE(SpinUntil([&] { return rig.veduru->GetNtripSettings().connectionText == "Connected"; }, 15000))
        << caster.readAll().toStdString();

    QByteArray feed;
    for (int i = 0; i < 3000; ++i)
        feed.append(char((i * 37 + 11) & 0xFF));
    QFile f(dir.filePath("feed.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(feed);
    f.close();
    for (int attempt = 0; attempt < 30 && pos.state() == QProcess::Running; ++attempt) {
        QProcess feeder;
        feeder.start("socat", {"-u", "FILE:" + f.fileName(), "TCP:127.0.0.1:9000"});
        feeder.waitForFinished(5000);
        SpinUntil([&] { return pos.state() != QProcess::Running; }, 500);
    }
    pos.waitForFinished(5000);
    const QByteArray said = pos.readAll();
    ASSERT_TRUE(said.contains("RTK DONE")) << said.constData();
    QFile got(received);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QByteArray bytes = got.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE((feed + feed).contains(bytes)) << "the caster's bytes, unchanged";

    // Corrections arrive, the POS reports none: the watchdog marks the time-out and announces again.
    ASSERT_TRUE(control.WaitFrames(37, 2, 10000));
    EXPECT_GE(log.Count("Transmission of RTK data timed out. Will try to reset the connection."), 1u);
    EXPECT_EQ(BaseGnss1(control.Frames(37)[1]).address, kPosIp);
    EXPECT_EQ(log.Count("Failed to send RTK server info, RTK server ip = 10.77.0.2"), 1u);

    // RTK data reported by the POS restarts the watchdog and clears the mark.
    auto insStatus = std::make_shared<INSStatus>();
    insStatus->rtkLastValue = 64;
    insStatus->rtkRunningTotal = 640;
    rig.veduru->OnINSStatusChanged(insStatus, 0x1000);
    EXPECT_FALSE(rig.status->reservedFlag);
    EXPECT_EQ(rig.veduru->GetNtripSettings().bytesWritten, 640u);
    caster.kill();
    caster.waitForFinished(5000);
}

namespace {

// Records what reaches the manager's slots; the test emits its requests.
class RecordingAliCaliMan : public AliCaliMan {
public:
    double GetHeadingErrorThreshold() const override { return 0.5; }
    bool IsCancellable() const override { return true; }
    bool IsCommittable() const override { return true; }
    void OnINSStatusChanged(std::shared_ptr<INSStatus>, uint64_t) override { ++statuses; }
    void OnINSSetupChanged(std::shared_ptr<INSSetup>, uint64_t) override { ++setups; }
    void StartProcess() override {}
    void RequestCancellation() override {}
    void Commit() override {}
    void OnCalibrationError(QString msg) override { errors.push_back(msg); }
    void OnCalibrationProcessInitiated() override { ++initiated; }
    void OnCalibrationCancelled() override { ++cancelled; }

    int statuses = 0, setups = 0, initiated = 0, cancelled = 0;
    std::vector<QString> errors;

protected:
    void ClearPage() override {}
};

}  // namespace

TEST(INSVeduruRtk, AlignmentManagerDrivesThePos)
{
    REQUIRE_NAMESPACE();
    RecordingAliCaliMan manager;
    {
        IVeduruSignals emitter;
        INSVeduru unconnected(&emitter);
        EXPECT_FALSE(unconnected.ConnectAlignment(&manager)) << "no communicator";
    }
    ControlPort control({"--reject", "58:2:calibration", "--reject-times", "1"});
    ASSERT_TRUE(control.Started());
    PosRig rig(WithInputType(0));
    ASSERT_TRUE(rig.ports.Started()) << rig.ports.Errors();
    EXPECT_FALSE(rig.veduru->ConnectAlignment(nullptr));
    ASSERT_TRUE(rig.veduru->ConnectAlignment(&manager));

    rig.Display();
    ASSERT_TRUE(rig.IntegratedControl());
    ASSERT_TRUE(SpinUntil([&] { return manager.setups > 0; }));
    ASSERT_TRUE(SpinUntil([&] { return rig.veduru->GetConnectionInfo().insDataConnected; }, 20000));
    rig.ports.Command("data 2", "data");
    ASSERT_TRUE(SpinUntil([&] { return manager.statuses > 0; }));

    const size_t gams = control.Frames(21).size();
    emit manager.InitiateCalibrationProcess(0.75);
    ASSERT_TRUE(SpinUntil([&] { return manager.initiated == 1; }, 20000));
    ASSERT_EQ(control.Frames(21).size(), gams + 1);
    EXPECT_FLOAT_EQ(FloatAt(control.Frames(21).back(), 26), 0.75f) << "the heading threshold";

    // The POS refuses the first calibration start: the manager hears the error.
    emit manager.StartCalibration();
    ASSERT_TRUE(SpinUntil([&] { return !manager.errors.empty(); }, 20000));
    EXPECT_FALSE(manager.errors[0].isEmpty());
    emit manager.StartCalibration();
    ASSERT_TRUE(control.WaitFrames(58, 2));
    EXPECT_EQ(uint8_t(control.Frames(58).back()[10]), 1);

    emit manager.CancelCalibration();
    ASSERT_TRUE(SpinUntil([&] { return manager.cancelled == 1; }));

    // A committed alignment updates the POS's GAMS baseline.
    const size_t before = control.Frames(21).size();
    emit manager.CommitAlignment(OffsetsVector{1.5, -0.25, 0.125});
    ASSERT_TRUE(control.WaitFrames(21, before + 1));
    const QByteArray committed = control.Frames(21).back();
    EXPECT_FLOAT_EQ(FloatAt(committed, 14), 1.5f);
    EXPECT_FLOAT_EQ(FloatAt(committed, 18), -0.25f);
    EXPECT_FLOAT_EQ(FloatAt(committed, 22), 0.125f);
}

// An announcement still pending when the communicator is replaced ends with it: the next one goes
// out through the new communicator.
TEST(INSVeduruRtk, AReplacedCommunicatorEndsThePendingAnnouncement)
{
    REQUIRE_NAMESPACE();
    ControlPort control({"--mute", "37"});
    ASSERT_TRUE(control.Started());
    PosRig rig(WithInputType(0));
    ASSERT_TRUE(rig.ports.Started()) << rig.ports.Errors();
    rig.Send("rtk_setup", 0x40);
    rig.Display();
    ASSERT_TRUE(rig.IntegratedControl());
    ASSERT_TRUE(control.WaitFrames(37, 1));  // never acknowledged: the operation stays pending

    rig.veduru->ConnectINS(kPos);
    ASSERT_TRUE(rig.veduru->GetCommunicator());
    rig.Send("rtk_setup", 0x40);
    // What the transmission watchdog does when the POS reports no RTK data.
    ASSERT_TRUE(QMetaObject::invokeMethod(rig.veduru.get(), "_SendRTKServerInfo", Qt::DirectConnection));
    ASSERT_TRUE(control.WaitFrames(37, 2));
    EXPECT_EQ(BaseGnss1(control.Frames(37)[1]).address, kPosIp);
}

// The firmware version that comes in the same notice as the first real-time port set-up counts.
TEST(INSVeduruNotices, FirmwareWithTheFirstRealTimePortSetup)
{
    IVeduruSignals emitter;
    INSVeduru veduru(&emitter);
    auto setup = std::make_shared<INSSetup>();
    Version v;
    v.major = 11;
    v.minor = 2;
    v.third = 7;
    setup->SetFirmwareVersion(v);
    veduru.OnINSSetupChanged(setup, 0x800 | 0x200000);
    EXPECT_EQ(veduru.GetConnectionInfo().firmwareMajor, 11);
    EXPECT_EQ(veduru.GetConnectionInfo().firmwareMinor, 2);
    EXPECT_EQ(veduru.GetConnectionInfo().firmwareBuild, 7);
}

// The manager hears only calibration errors, once however often it is connected, and again
// through the communicator of a new connection.
TEST(INSVeduruRtk, AlignmentManagerHearsCalibrationErrorsOnceAndAfterReconnection)
{
    REQUIRE_NAMESPACE();
    RecordingAliCaliMan manager;
    PosRig rig(WithInputType(0));
    ASSERT_TRUE(rig.veduru->ConnectAlignment(&manager));
    ASSERT_TRUE(rig.veduru->ConnectAlignment(&manager));
    emit rig.veduru->GetCommunicator()->ControlError("Persist settings operation failed: timed out");
    EXPECT_TRUE(manager.errors.empty());
    emit rig.veduru->GetCommunicator()->ControlError("Start POS calibration operation failed: refused");
    ASSERT_EQ(manager.errors.size(), 1u);
    EXPECT_EQ(manager.errors[0], "Start POS calibration operation failed: refused");

    rig.veduru->ConnectINS(kPos);
    ASSERT_TRUE(rig.veduru->GetCommunicator());
    emit rig.veduru->GetCommunicator()->ControlError("StartCalibration: no connection");
    ASSERT_EQ(manager.errors.size(), 2u);
}
