// The INS sub-facade's NTRIP client against rtklib's str2str as the caster, inside the test's
// network namespace: auto-start after the first GGA sentence from the POS, the bytes received,
// and the notice when the access data are incomplete.

#include "facade/INSVeduru.h"
#include "facade/api/UserNotice.h"
#include "navigation/INSSetup.h"
#include "navigation/NmeaGGA.h"
#include "navigation/PositionCommunicator.h"
#include "services/CredentialStore.h"
#include "services/SettingsKeys.h"
#include "support/LogCapture.h"
#include "support/MemoryCredentialStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

using namespace zelk_gui_facade;

namespace {

bool InNamespace()
{
    const char* v = std::getenv("ZELK_TEST_NETNS");
    return v && std::string(v) == "1";
}

bool WaitUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

const char* const kGga = "$GPGGA,101530.25,5954.0000,N,01045.0000,E,4,12,0.8,12.5,M,38.0,M,1.0,0000*47";

struct CasterRig {
    explicit CasterRig(const QString& mountPoint, int txIntervalMs = 5000)
    {
        SetCredentialStore(store);
        SetUserNoticeHandler([this](const UserNotice& n) { notices.push_back(n); });
        ::NtripSettings s;
        s.autoStart = true;
        s.server = "127.0.0.1";
        s.port = 2101;
        s.userName = "user";
        s.password = "pass";
        s.mountPoint = mountPoint;
        s.inputType = 5;
        WriteNtripSettings(s);
        veduru = std::make_unique<INSVeduru>(&emitter, txIntervalMs);
        QObject::connect(&emitter, &IVeduruSignals::NTRIPChanged, [this](NTRIPHint h) {
            hints.push_back(h.bits);
            if (h.bits == 0x80000000ull)
                veduru->QuickConnect();  // what the NTRIP dialog does on the auto-start flag
        });
        veduru->SetPartNumber("62810-1");
        veduru->ConnectINS(0x0A4D0002);  // 10.77.0.2: nothing answers there
        auto setup = std::make_shared<INSSetup>();
        veduru->OnINSSetupChanged(setup, 0x800);
        setup->SetFirmwareVersion(Version{11, 2, 0});
        veduru->OnINSSetupChanged(setup, 0x200000);
    }
    ~CasterRig()
    {
        veduru.reset();
        SetUserNoticeHandler({});
        SetCredentialStore(nullptr);
    }
    bool Has(uint64_t hint) const { return std::find(hints.begin(), hints.end(), hint) != hints.end(); }

    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    IVeduruSignals emitter;
    std::unique_ptr<INSVeduru> veduru;
    std::vector<uint64_t> hints;
    std::vector<UserNotice> notices;
};

}  // namespace

TEST(INSVeduruCaster, AutoStartsAfterTheFirstGgaAndReceivesCorrections)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    QProcess caster;
    caster.setProcessChannelMode(QProcess::MergedChannels);
    caster.start("str2str", {"-in", "tcpsvr://:9000", "-out",
                             "ntripc://user:pass@127.0.0.1:2101/TEST:Id1;RTCM 3.2;1004(1);2;GPS;Net;NOR;59.9;10.75;1;0;"
                             "sNTRIP;none;B;N;5000;"});
    ASSERT_TRUE(caster.waitForStarted(5000));
    // The client's first connection must find the caster listening (a refused one is retried
    // only later).
    QByteArray started;
    ASSERT_TRUE(WaitUntil([&] {
        caster.waitForReadyRead(50);
        started += caster.readAll();
        return started.contains("stream server start");
    }));
    LogCapture log("INSVeduru");
    CasterRig rig("TEST", 300);
    bool txTimedOut = false;
    QObject::connect(rig.veduru.get(), &INSVeduru::NtripStatusChanged,
                     [&](std::shared_ptr<NtripStatus> s, NtripStatusHint::Hint) { txTimedOut |= s && s->reservedFlag; });
    ASSERT_TRUE(rig.veduru->GetConnectionInfo().integratedControl);
    ASSERT_TRUE(WaitUntil([&] { return rig.veduru->GetNtripSettings().clientInitialized; }));
    EXPECT_EQ(log.Count("Auto-start of NTRIP Client pending position from POS."), 1u);
    EXPECT_FALSE(rig.Has(0x80000000ull));

    ASSERT_NE(rig.veduru->GetCommunicator(), nullptr);
    emit rig.veduru->GetCommunicator()->NmeaGGAReceived(std::make_shared<NmeaGGA>(kGga));
    ASSERT_TRUE(WaitUntil([&] { return rig.Has(0x80000000ull); }));
    EXPECT_TRUE(rig.veduru->GetNtripSettings().firstGgaReceived);
    EXPECT_NEAR(rig.veduru->GetNtripSettings().latitude, 59.9, 1e-9);
    ASSERT_TRUE(WaitUntil([&] { return rig.veduru->GetNtripSettings().connectionText == "Connected"; }))
        << (started + caster.readAll()).toStdString();

    QByteArray feed;
    for (int i = 0; i < 3000; ++i)
        feed.append(char((i * 37 + 11) & 0xFF));
    QTemporaryDir dir;
    QFile f(dir.filePath("feed.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(feed);
    f.close();
    for (int attempt = 0; attempt < 30 && rig.veduru->GetNtripSettings().bytesReceived == 0; ++attempt) {
        QProcess feeder;
        feeder.start("socat", {"-u", "FILE:" + f.fileName(), "TCP:127.0.0.1:9000"});
        feeder.waitForFinished(5000);
        WaitUntil([&] { return rig.veduru->GetNtripSettings().bytesReceived > 0; }, 500);
    }
    EXPECT_GT(rig.veduru->GetNtripSettings().bytesReceived, 0u);
    // Corrections arrive but the POS reports none received: the transmission watchdog fires.
    EXPECT_TRUE(WaitUntil([&] { return txTimedOut; }, 3000));
    EXPECT_GE(log.Count("Transmission of RTK data timed out. Will try to reset the connection."), 1u);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.message.find("pass"), std::string::npos) << line.message;
    caster.kill();
    caster.waitForFinished(5000);
}

TEST(INSVeduruCaster, EmptyMountPointGivesTheNotice)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    CasterRig rig("");
    ASSERT_TRUE(WaitUntil([&] { return !rig.notices.empty(); }));
    EXPECT_EQ(rig.notices[0].title, "NTRIP Client Not Connected");
    EXPECT_EQ(rig.notices[0].text,
              "Auto starting the NTRIP Client failed!\nMissing information from user.\nPlease open the NTRIP Client.");
    EXPECT_FALSE(rig.notices[0].neverShowAgain);
}

TEST(INSVeduruCaster, FetchedSourceTableReachesTheSettings)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    QProcess caster;
    caster.setProcessChannelMode(QProcess::MergedChannels);
    caster.start("str2str", {"-in", "tcpsvr://:9000", "-out",
                             "ntripc://user:pass@127.0.0.1:2101/TEST:Id1;RTCM 3.2;1004(1);2;GPS;Net;NOR;59.9;10.75;1;0;"
                             "sNTRIP;none;B;N;5000;"});
    ASSERT_TRUE(caster.waitForStarted(5000));
    CasterRig rig("");
    ASSERT_TRUE(WaitUntil([&] { return rig.veduru->GetNtripSettings().clientInitialized; }));
    bool found = false;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
        rig.veduru->FetchSources();
        found = WaitUntil([&] { return !rig.veduru->GetNtripSettings().sources.IsEmpty(); }, 500);
    }
    ASSERT_TRUE(found) << caster.readAll().toStdString();
    const NtripSourceList sources = rig.veduru->GetNtripSettings().sources;
    EXPECT_EQ(sources.sources.front().mountpoint, "TEST");
    EXPECT_TRUE(rig.Has(ntrip_hint::kSourceTable));
    caster.kill();
    caster.waitForFinished(5000);
}
