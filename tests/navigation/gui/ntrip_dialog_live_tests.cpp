// The NTRIP client dialog end to end, inside the test's network namespace: the INS sub-facade with
// its real NTRIP client, the python caster (ntrip_caster.py) on 127.0.0.1:2101 and the POS
// stand-in at 10.77.0.2. Fetch Sources, Connect after the RTK-via-Ethernet operation, the byte
// counter, a refused login, a refused RTK set-up, and the password kept out of logs and files.

#include "navigation/PosRig.h"
#include "navigation/gui/NtripClientDialog.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLCDNumber>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

// The caster is started with this password and the first test searches logs and files for it, so
// it must be a text nothing else there would contain.
const char* const kPassword = "s3cr3t-Pw";
// findText compares the whole entry by default, so this must match the dialog's text for the mount
// point exactly.
const char* const kMp1 = "MP1 - RTCM 3.2 - Id1, NOR";

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave only the helper and the test would go on.
#define REQUIRE_NAMESPACE() \
    if (!InPrivateNetwork()) GTEST_SKIP() << "no private network namespace"

// Runs the python caster for as long as the object lives. Tests declare it before the LiveDialog,
// so it is destroyed after the client that talks to it.
class Caster {
public:
    Caster()
    {
        // With the error channel merged in, a python failure shows up in the Output() text that
        // the tests print when Ready() is false.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start("python3", {QString(ZELK_NAV_TEST_DIR) + "/ntrip_caster.py", "--user", "user", "--password",
                                    kPassword});
        // A started process is not yet a listening caster, so the script's READY line is awaited
        // too. The output is accumulated because readAll empties the buffer and the word may
        // arrive in pieces.
        m_ready = m_process.waitForStarted(5000) && SpinUntil([this] {
                      m_output += m_process.readAll();
                      return m_output.contains("READY");
                  });
    }
    // kill() does not wait for the process to end. Without the wait, the next test's caster could
    // find port 2101 still taken.
    ~Caster()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool Ready() const { return m_ready; }
    // Returns everything printed since the start, not only what is new.
    QByteArray Output() { return m_output += m_process.readAll(); }

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};

::NtripSettings Access(const QString& password)
{
    ::NtripSettings s;
    s.server = "127.0.0.1";
    s.port = 2101;
    s.userName = "user";
    s.password = password;
    return s;
}

// The POS stand-in set up for RTK over Ethernet, the relay announced, the NTRIP client ready,
// and the dialog on the sub-facade.
struct LiveDialog {
    // A constructor cannot use ASSERT macros, so success is left in ready. Tests must assert ready
    // before anything else: after the early return dialog and ntrip are still null.
    explicit LiveDialog(const QString& password, const QStringList& controlOptions = {})
        : control(controlOptions), rig(Access(password))
    {
        if (!control.Started() || !rig.ports.Started())
            return;
        // COM ports, base GNSS 1 and NMEA ports (messages 34, 37, 135): datagrams can be lost.
        for (uint64_t bit : {0x20, 0x40, 0x10000})
            rig.Send("rtk_setup", bit);
        rig.Display();
        // The mask 0x10860 is the three bits sent above (0x20 + 0x40 + 0x10000 = 0x10060) plus
        // 0x800. Comparing the masked value with the whole mask demands all four; a bare & would
        // be satisfied by one.
        ready = rig.IntegratedControl() && SpinUntil([this] {
                    // The namespace is spelled out because the using directive makes a plain
                    // NtripSettings ambiguous with the global type that Access() returns.
                    const zelk_gui_facade::NtripSettings s = rig.veduru->GetNtripSettings();
                    return s.clientInitialized && s.rtkServerIp == kPosIp &&
                           (rig.veduru->GetChanges() & 0x10860) == 0x10860;
                });
        // The dialog shares the sub-facade without owning it.
        ntrip = std::shared_ptr<NTRIPVeduru>(rig.veduru.get(), [](NTRIPVeduru*) {});
        dialog = std::make_unique<NtripClientDialog>(ntrip);
        dialog->open();
    }
    // Needs a dialog, and a name and type that match a child widget: findChild returns null
    // otherwise, and the callers use the result directly.
    template <class T>
    T* Get(const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Reports each condition the constructor waits for, so a failed set-up shows which one was
    // missing. It uses only control and rig, never dialog, and so also works after the early
    // return.
    std::string Why()
    {
        const zelk_gui_facade::NtripSettings s = rig.veduru->GetNtripSettings();
        return "control " + std::to_string(control.Started()) + ", ports " + std::to_string(rig.ports.Started()) +
               ", integrated " + std::to_string(rig.veduru->GetConnectionInfo().integratedControl) + ", client " +
               std::to_string(s.clientInitialized) + ", relay " + s.rtkServerIp.toStdString() + ", set-up " +
               QString::number(rig.veduru->GetChanges(), 16).toStdString() + " " + rig.ports.Errors();
    }
    QString History() { return Get<QPlainTextEdit>("historyTextEdit")->toPlainText(); }
    // Fetches through the real client, so the list fills some time after the click. False means
    // that the entry never came or that choosing it did not enable Connect.
    bool FetchAndChoose()
    {
        QTest::mouseClick(Get<QPushButton>("fetchButton"), Qt::LeftButton);
        auto* sources = Get<QComboBox>("sourcesComboBox");
        if (!SpinUntil([&] { return sources->findText(kMp1) >= 0; }))
            return false;
        sources->setCurrentIndex(sources->findText(kMp1));
        // Read with no wait, so the button must be enabled by the time setCurrentIndex returns.
        return Get<QPushButton>("connectButton")->isEnabled();
    }

    // Members are destroyed bottom up: the dialog goes first, then the non-owning ntrip pointer,
    // then the rig that owns the sub-facade. Moving dialog above rig would leave it with a dead
    // facade.
    ControlPort control;
    PosRig rig;
    bool ready = false;
    std::shared_ptr<NTRIPVeduru> ntrip;
    std::unique_ptr<NtripClientDialog> dialog;
};

// Every file under the folder whose bytes hold one of the texts.
QStringList FilesHolding(const QString& folder, const std::vector<QByteArray>& texts)
{
    QStringList out;
    // Without the Hidden flag, dot files and folders such as .config would be passed over.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        // A file holding two of the texts is listed twice, which does not matter to a caller that
        // only asks whether the list is empty.
        for (const QByteArray& t : texts)
            if (bytes.contains(t))
                out << f.fileName();
    }
    return out;
}

}  // namespace

TEST(NtripDialogLive, FetchConnectCountAndDisconnectWithoutRevealingThePassword)
{
    REQUIRE_NAMESPACE();
    Caster caster;
    ASSERT_TRUE(caster.Ready()) << caster.Output().constData();
    LogCapture log("");  // every category
    {
        // The inner block ends the dialog and the rig before the log and files are examined, so
        // what they write while closing is searched too.
        LiveDialog live(kPassword);
        ASSERT_TRUE(live.ready) << live.Why();
        ASSERT_TRUE(live.FetchAndChoose()) << live.History().toStdString();

        std::vector<double> counts;
        // Samples the number on the LCD rather than anything in the hint, so the checks below are
        // about what the user sees.
        QObject::connect(&live.rig.emitter, &IVeduruSignals::NTRIPChanged, [&](NTRIPHint h) {
            if (h.Has(ntrip_hint::kBytesReceived))
                counts.push_back(live.Get<QLCDNumber>("bytesReceivedLcd")->value());
        });
        // Taken before the click, so that a message 34 received earlier cannot satisfy the wait
        // below.
        const size_t ethernetFrames = live.control.Frames(34).size();
        QTest::mouseClick(live.Get<QPushButton>("connectButton"), Qt::LeftButton);
        ASSERT_TRUE(SpinUntil([&] { return live.History().contains("Connected."); }, 20000)) << live.History().toStdString();
        EXPECT_TRUE(live.control.WaitFrames(34, ethernetFrames + 1)) << "the POS was set up for RTK over Ethernet";
        // One sample would only show that some data came; growth needs a later, larger one.
        ASSERT_TRUE(SpinUntil([&] { return counts.size() >= 2 && counts.back() > counts.front(); }, 20000));
        // Equal neighbours are allowed: 120, 120, 240 passes and 120, 90 fails.
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        EXPECT_GT(counts.front(), 0.0);
        EXPECT_TRUE(live.Get<QPushButton>("disconnectButton")->isEnabled());
        EXPECT_FALSE(live.Get<QPushButton>("connectButton")->isEnabled());

        QTest::mouseClick(live.Get<QPushButton>("disconnectButton"), Qt::LeftButton);
        ASSERT_TRUE(SpinUntil([&] { return live.Get<QPushButton>("connectButton")->isEnabled(); }, 20000));
        EXPECT_EQ(live.rig.store->secrets["ntrip"], kPassword) << "kept in the credential store";
    }

    // Neither the password nor its Base64 forms (alone and with the user, as the login header
    // carries it) in any log line or settings file.
    const std::vector<QByteArray> forms = {QByteArray(kPassword), QByteArray(kPassword).toBase64(),
                                           QByteArray("user:").append(kPassword).toBase64()};
    const std::vector<LogCapture::Line> lines = log.Lines();
    // With no lines captured, the search below would pass without having checked anything.
    ASSERT_FALSE(lines.empty());
    // Shows that the capture covers the login itself, when the password was in use.
    EXPECT_TRUE(log.Has("Connected."));
    // The form with the user needs its own search: "user:" is 5 bytes, so the password starts 2
    // bytes into a three-byte group and encodes differently than it does alone.
    for (const LogCapture::Line& line : lines)
        for (const QByteArray& form : forms)
            EXPECT_EQ(line.message.find(form.toStdString()), std::string::npos) << line.message;
    const QString ntripFile = GetSettingsFileName("ntrip");
    // The file must exist and hold the server address, or finding no password in it would prove
    // nothing.
    ASSERT_TRUE(QFile::exists(ntripFile)) << ntripFile.toStdString();
    QFile f(ntripFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("127.0.0.1")) << "the settings were stored";
    for (const char* folder : {"HOME", "XDG_CONFIG_HOME"}) {
        if (qEnvironmentVariableIsSet(folder)) {
            const QStringList holding = FilesHolding(qEnvironmentVariable(folder), forms);
            EXPECT_TRUE(holding.isEmpty()) << holding.join(", ").toStdString();
        }
    }
}

TEST(NtripDialogLive, AWrongPasswordIsReportedInTheHistory)
{
    REQUIRE_NAMESPACE();
    Caster caster;
    ASSERT_TRUE(caster.Ready()) << caster.Output().constData();
    LiveDialog live("wrong");
    ASSERT_TRUE(live.ready) << live.Why();
    // Fetching is expected to work even with the wrong password; only the login on Connect is
    // refused.
    ASSERT_TRUE(live.FetchAndChoose());
    QTest::mouseClick(live.Get<QPushButton>("connectButton"), Qt::LeftButton);
    ASSERT_TRUE(SpinUntil(
        [&] { return live.History().contains("NTRIP error: Login failed! Wrong username or password."); }, 20000))
        << live.History().toStdString();
    // The refusal itself must not be counted as received correction data.
    EXPECT_DOUBLE_EQ(live.Get<QLCDNumber>("bytesReceivedLcd")->value(), 0.0);
    // The refusal shows only its error: the caster never accepted the login.
    EXPECT_FALSE(live.History().contains("Connected.")) << live.History().toStdString();
}

TEST(NtripDialogLive, ARefusedRtkSetupConnectsNothing)
{
    REQUIRE_NAMESPACE();
    Caster caster;
    ASSERT_TRUE(caster.Ready()) << caster.Output().constData();
    // The option pairs a message number with a response code; both return in the error text
    // checked below.
    LiveDialog live(kPassword, {"--reject", "34:2"});
    ASSERT_TRUE(live.ready) << live.Why();
    ASSERT_TRUE(live.FetchAndChoose());
    // Attached before the click so that no emission is missed.
    QSignalSpy failed(live.dialog.get(), &NtripClientDialog::EnsureRtkViaEthernetFailed);
    QTest::mouseClick(live.Get<QPushButton>("connectButton"), Qt::LeftButton);
    ASSERT_TRUE(SpinUntil([&] { return failed.count() > 0; }, 30000)) << live.History().toStdString();
    ASSERT_EQ(failed.count(), 1);
    // Guards the indexing of the four arguments below.
    ASSERT_EQ(failed[0].size(), 4);
    EXPECT_EQ(failed[0][0].toString(), "Ensure RTK Input via Ethernet (TCP) failed: COM Port setup");
    EXPECT_EQ(failed[0][1].toString(), "COM Port setup");
    EXPECT_FALSE(failed[0][2].toString().isEmpty()) << "help";
    EXPECT_EQ(failed[0][3].toString(), "Message 34 rejected by POS MV, with response code 2.");
    // The sub-facade's Connect and QuickConnect mark the automatic start at once.
    EXPECT_FALSE(live.rig.veduru->GetNtripSettings().autoStart) << "nothing connected";
    EXPECT_TRUE(live.rig.veduru->GetNtripSettings().idle);
}
