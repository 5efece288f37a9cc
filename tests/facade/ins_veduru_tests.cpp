// The INS sub-facade: the status texts from the sonar status, the firmware gate of the
// integrated control with its notice, the NTRIP settings store (password only in the credential
// store) and the logging flag.

#include "facade/INSVeduru.h"
#include "facade/api/UserNotice.h"
#include "model/SonarStatus.h"
#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/ApplanixFrame.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "navigation/GroupBytes.h"
#include "navigation/PositionDataParser.h"
#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"
#include "services/CredentialStore.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/MemoryCredentialStore.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

using namespace zelk_gui_facade;

namespace {

// Each test gets a fresh sub-facade on an in-memory credential store, with the notices collected
// instead of shown. The members are declared in the order the sub-facade needs them: the emitter
// comes before it and is therefore destroyed after it, so the pointer passed to the constructor
// stays valid for its whole life.
struct InsFixture : ::testing::Test {
    InsFixture()
    {
        // The credential store and the notice handler are process-wide, so they are set before the
        // sub-facade is built. Whatever it reads or reports from its constructor on then reaches
        // this fixture.
        SetCredentialStore(store);
        SetUserNoticeHandler([this](const UserNotice& n) { notices.push_back(n); });
        veduru = std::make_unique<INSVeduru>(&emitter);
    }
    ~InsFixture() override
    {
        // The sub-facade goes first, while the store and the handler are still in place, because
        // its exit can still write settings and the password. The handler captures this and has to
        // be removed before the notices vector dies.
        veduru.reset();
        SetUserNoticeHandler({});
        SetCredentialStore(nullptr);
    }
    // Builds the sonar status that the text tests feed in. Roll compensation is fixed at 1, which
    // is why the data status cases expect the mode "Roll Stab" throughout.
    std::shared_ptr<SonarStatus> Status(uint8_t data, uint8_t hadData, int32_t warning, uint8_t config,
                                        uint8_t control)
    {
        auto s = std::make_shared<SonarStatus>();
        s->codes[SonarStatus::NavigationData] = data;
        s->codes[SonarStatus::NavigationDataSeen] = hadData;
        // The warning is a signed number but the status stores 32 raw bits, so it is cast and
        // written through SetValue32 rather than as a single code byte.
        s->SetValue32(SonarStatus::NavigationValue, uint32_t(warning));
        s->codes[SonarStatus::NavigationConfigWarning] = config;
        s->codes[SonarStatus::NavigationConfigStatus] = control;
        s->codes[SonarStatus::RollCompensation] = 1;
        return s;
    }
    // Reports a firmware version the way a setup change does: 0x200000 is the change bit sent with
    // a version, and more adds further bits to the same call. The setup carries nothing but the
    // version.
    void Firmware(uint16_t major, uint16_t minor, uint16_t build, uint64_t more = 0)
    {
        auto setup = std::make_shared<INSSetup>();
        setup->SetFirmwareVersion(Version{major, minor, build});
        veduru->OnINSSetupChanged(setup, 0x200000 | more);
    }

    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    std::vector<UserNotice> notices;
    IVeduruSignals emitter;
    std::unique_ptr<INSVeduru> veduru;
};

}  // namespace

TEST_F(InsFixture, DataStatusByStateWarningAndControlPort)
{
    // Inputs first, then the expected parts. The text follows the data state, yet warning 5
    // replaces it with "Roll exceeds limits" while warning 3 only adds a line. State 5 reads as a
    // timeout if data was seen before and as not connected otherwise. Control code 2 limits the
    // stabilization but leaves text, level and colour normal. State 9 stands for an unknown state
    // and gives "None" without header or lines.
    struct Case {
        uint8_t d, had;
        int32_t w;
        uint8_t control;
        const char* text;
        const char* shortText;
        uint16_t level, colour;
        const char* header;
        QStringList lines;
    };
    const Case cases[] = {
        {1, 1, 0, 1, "Normal POS data", "Normal", 5, 8, "", {}},
        {2, 0, 0, 1, "Waiting for POS data", "Waiting", 6, 12, "Stabilization switched off:", {"Waiting for POS data"}},
        {5, 1, 0, 1, "No more POS data.\nCheck the connection.", "Timeout", 3, 7, "Stabilization switched off:",
         {"No more POS data.<br/>- Please check the connection."}},
        {5, 0, 0, 1, "No POS data.\nCheck the connection.", "Not Connected", 3, 7, "Stabilization switched off:",
         {"No POS data.<br/>- Please check the connection."}},
        {1, 1, 3, 1, "Normal POS data", "Attention", 6, 18, "Limited stabilization:", {"POS data too soon"}},
        {1, 1, 5, 1, "Roll exceeds limits", "Attention", 6, 18, "Limited stabilization:", {"Roll exceeds limits"}},
        {1, 1, 0, 2, "Normal POS data", "Normal", 5, 8, "Limited stabilization:", {"POS configuration incomplete"}},
        {4, 0, 0, 0, "Unable to bind to UDP port 5602", "Error", 3, 7, "Stabilization switched off:",
         {"POS configuration incomplete"}},
        {9, 0, 0, 1, "None", "None", 0, 0, "", {}},
    };
    // One sub-facade runs through all cases, so each status must fully replace the one before. The
    // last case, for instance, has to clear the header and the line left by the bind error.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " w" + std::to_string(c.w));
        veduru->OnSonarStatusChanged(Status(c.d, c.had, c.w, 0, c.control), 0x80 | 0x10);
        const INSStatusPart p = veduru->GetStatusInfo().dataStatus;
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.shortText, c.shortText);
        EXPECT_EQ(p.level, c.level);
        EXPECT_EQ(p.colour, c.colour);
        EXPECT_EQ(p.header, c.header);
        EXPECT_EQ(p.lines, c.lines);
        EXPECT_EQ(p.mode, "Roll Stab");
    }
}

TEST_F(InsFixture, ConfigStatusByBits)
{
    const QString lead = "Please ensure these POS settings:";
    const QString n = " - Navigation mode = Navigate", t = " - Time tag 1 or 2 must be GPS or UTC",
                  g13 = " - Output groups 1 and 3 on the Real-Time Data Port",
                  g1 = " - Output group 1 on the Real-Time Data Port", g3 = " - Output group 3 on the Real-Time Data Port";
    // Bits combine into one message. 0x08 alone asks for group 1, 0x10 alone for group 3, and 0x18
    // merges both into the single line for groups 1 and 3. 0x01 and 0x84 put an error in the
    // header, so the lead sentence moves down to become the first line.
    struct Case {
        uint8_t bits;
        QString header;
        QStringList lines;
    };
    const Case cases[] = {
        {0x01, "Unable to bind to UDP port 5600", {lead, n, t, g13}},
        {0x84, "Missing information on POS configuration", {lead, n, t}},
        {0x18, lead, {g13}},
        {0x42, lead, {n, t}},
        {0x08, lead, {g1}},
        {0x10, lead, {g3}},
        {0x00, "", {}},
    };
    QSignalSpy spy(&emitter, &IVeduruSignals::INSChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        veduru->OnSonarStatusChanged(Status(1, 1, 0, c.bits, 1), 0x40);
        EXPECT_EQ(veduru->GetStatusInfo().configStatus.header, c.header);
        EXPECT_EQ(veduru->GetStatusInfo().configStatus.lines, c.lines);
    }
    // Seven cases give seven signals, because each differs from its predecessor, and going back to
    // 0x00 counts as a change too.
    EXPECT_EQ(spy.count(), 7);
    veduru->OnSonarStatusChanged(Status(1, 1, 0, 0, 1), 0x40);
    EXPECT_EQ(spy.count(), 7) << "unchanged config status is not announced";
}

// The status text for the control port is tied to the integrated control. The same code 5 is sent
// before and after the gate opens, and only the second one may produce a text.
TEST_F(InsFixture, ControlStatusNeedsIntegratedControl)
{
    veduru->OnSonarStatusChanged(Status(1, 1, 0, 0, 5), 0x80);
    EXPECT_TRUE(veduru->GetStatusInfo().controlStatus.header.isEmpty());
    veduru->SetPartNumber("62810-1");
    // The gate opens from three inputs together: the part number, a setup announced with 0x800 and
    // a supported firmware version.
    veduru->OnINSSetupChanged(std::make_shared<INSSetup>(), 0x800);
    Firmware(11, 2, 0);
    ASSERT_TRUE(veduru->GetConnectionInfo().integratedControl);
    veduru->OnSonarStatusChanged(Status(1, 1, 0, 0, 5), 0x80);
    EXPECT_EQ(veduru->GetStatusInfo().controlStatus.header, "POS server configuration:");
    EXPECT_EQ(veduru->GetStatusInfo().controlStatus.lines,
              QStringList({"Failed! Control Port connection refused.", "Please check if other controlers are connected",
                           "and/or try again in 30 seconds."}));
    veduru->OnSonarStatusChanged(Status(1, 1, 0, 0, 3), 0x80);
    EXPECT_EQ(veduru->GetStatusInfo().controlStatus.lines,
              QStringList({"Failed! Control port connection timeout. Is the POS"}));
    // Code 1 must remove the failure text of the previous code, not just leave it standing.
    veduru->OnSonarStatusChanged(Status(1, 1, 0, 0, 1), 0x80);
    EXPECT_TRUE(veduru->GetStatusInfo().controlStatus.header.isEmpty());
}

TEST_F(InsFixture, FirmwareGatesIntegratedControlAndRepeatsAreDropped)
{
    // Major and minor decide together: 11.2 passes and 11.3 does not, so a higher number is not
    // enough. Version 0.0.0 means that no version is known yet, which disables the control and the
    // status bar but must not bother the user with a notice.
    struct Case {
        uint16_t major, minor, build;
        bool enabled, notice;
    };
    const Case cases[] = {{11, 2, 7, true, false}, {10, 41, 5, true, false}, {9, 8, 0, true, false},
                          {11, 3, 0, false, true}, {8, 1, 0, false, true},   {0, 0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        notices.clear();
        // A new sub-facade for each case, since a version equal to the stored one is dropped and
        // state from the previous case would otherwise decide the result.
        veduru = std::make_unique<INSVeduru>(&emitter);
        veduru->SetPartNumber("62810-1");
        veduru->OnINSSetupChanged(std::make_shared<INSSetup>(), 0x800);
        Firmware(c.major, c.minor, c.build);
        const INSConnectionInfo info = veduru->GetConnectionInfo();
        EXPECT_EQ(info.providerType, 1);
        EXPECT_EQ(info.integratedControl, c.enabled);
        EXPECT_EQ(info.firmwareSupported, c.enabled);
        EXPECT_EQ(info.statusBarEnabled, c.major != 0);
        EXPECT_EQ(info.firmwareMajor, c.major);
        // An assertion rather than an expectation, because notices[0] is indexed below and must
        // exist.
        ASSERT_EQ(notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(notices[0].key, "UnsupportedINSFirmware");
            EXPECT_TRUE(notices[0].neverShowAgain);
            EXPECT_EQ(notices[0].text, QString("The connected POS' firmware version (%1.%2) is not supported. Please "
                                               "use PosView software for POS MV control and setup.")
                                           .arg(c.major)
                                           .arg(c.minor));
        }
    }
    // After 0x800, the same version again with another bit is dropped whole.
    EXPECT_EQ(veduru->GetChanges(), 0x800u);
    // The last case reported 0.0.0, which equals the initial version, so even its 0x200000 bit was
    // not recorded. Here the extra 0x40 is lost in the same way.
    Firmware(0, 0, 0, 0x40);
    EXPECT_EQ(veduru->GetChanges(), 0x800u);
    // A different version lets the whole call through, and its bits are added to the earlier ones:
    // 0x800 | 0x200000 | 0x40 = 0x200840.
    Firmware(11, 2, 0, 0x40);
    EXPECT_EQ(veduru->GetChanges(), 0x200840u);
}

// A new link's parser runs on its own thread and may read the display port's firmware before the
// facade takes the parser: that firmware still opens the integrated control.
TEST_F(InsFixture, FirmwareReadBeforeTheParserIsTakenCounts)
{
    // Builds a status group with a version text in it. The checksum is written last because it has
    // to match the bytes after the text was put in.
    const auto versions = [](const std::string& text) {
        std::vector<uint8_t> g = testgroups::MakeGroup(99, 420);
        testgroups::PutText(g, 34, text);
        ApplanixFrame::WriteChecksum(g.data(), g.size());
        return QByteArray(reinterpret_cast<const char*>(g.data()), int(g.size()));
    };
    struct Case {
        const char* name;
        bool before, after;
        uint16_t major;
    };
    const Case cases[] = {{"read before", true, false, 10}, {"read after", false, true, 10}, {"none", false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veduru = std::make_unique<INSVeduru>(&emitter);
        veduru->SetPartNumber("62810-1");
        veduru->OnINSSetupChanged(std::make_shared<INSSetup>(), 0x800);
        PositionDataParser parser(std::make_unique<ApplanixDataParserUtil>(),
                                  std::make_unique<ApplanixStatusParserUtil>());
        if (c.before)
            parser.AddStatusData(versions("POS MV V5 SW10.21-Jan01/20,S/N8421,IMU69"));
        // In the "read before" case nothing more arrives after this call, so taking the parser
        // must itself fetch the version already read. In the "read after" case the version has to
        // come through the parser's notification.
        veduru->SetParser(&parser);
        if (c.after)
            parser.AddStatusData(versions("POS MV V5 SW10.21-Jan01/20,S/N8421,IMU69"));
        const INSConnectionInfo info = veduru->GetConnectionInfo();
        EXPECT_EQ(info.firmwareMajor, c.major);
        EXPECT_EQ(info.integratedControl, c.major != 0);
        // The parser is a local of this loop pass and the sub-facade keeps only a raw pointer, so
        // it must let go before the parser is destroyed.
        veduru->SetParser(nullptr);
    }
}

// Part number 62811-1 gives provider type 2, where 62810-1 gives 1. Firmware 11.2 would open the
// control for type 1, so its refusal here comes from the provider alone.
TEST_F(InsFixture, NovatelDisablesIntegratedControlAndAddressZeroCreatesNothing)
{
    LogCapture log("INSVeduru");
    veduru->SetPartNumber("62811-1");
    veduru->OnINSSetupChanged(std::make_shared<INSSetup>(), 0x800);
    Firmware(11, 2, 0);
    EXPECT_EQ(veduru->GetConnectionInfo().providerType, 2);
    EXPECT_FALSE(veduru->GetConnectionInfo().integratedControl);
    EXPECT_GE(log.Count("INS integrated control is disabled."), 1u);

    QSignalSpy spy(&emitter, &IVeduruSignals::INSChanged);
    log.Clear();
    // Address 0 still announces one change, but leaves no communicator behind, so both the setup
    // query and an update return null.
    veduru->ConnectINS(0);
    EXPECT_EQ(log.Count("No position provider address configured: no INS communicator is created."), 1u);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(veduru->GetINSSetup(), nullptr);
    EXPECT_EQ(veduru->Update(INSSetup()), nullptr);
}

TEST_F(InsFixture, NtripSettingsPersistWithThePasswordOnlyInTheCredentialStore)
{
    LogCapture log("INSVeduru");
    QSignalSpy spy(&emitter, &IVeduruSignals::NTRIPChanged);
    NtripSettings s = veduru->GetNtripSettings();
    EXPECT_EQ(s.port, 2101);
    EXPECT_TRUE(s.positionFromPOS && s.idle && s.disconnected);
    EXPECT_EQ(s.rtkServerIp, "0.0.0.0");
    s.server = "caster.example";
    s.mountPoint = "TEST";
    s.inputType = 3;
    s.user = "surveyor";
    s.password = "s3cret-Pw";
    s.positionFromPOS = false;
    s.latitude = 59.5;
    veduru->SetNtripSettings(s);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<NTRIPHint>().bits, 0x1FFu);

    // The new sub-facade shares no settings object with the old one, so the values read below must
    // come from the settings file and the credential store.
    veduru = std::make_unique<INSVeduru>(&emitter);
    const NtripSettings read = veduru->GetNtripSettings();
    EXPECT_EQ(read.server, "caster.example");
    EXPECT_EQ(read.mountPoint, "TEST");
    EXPECT_EQ(read.inputType, 3);
    EXPECT_EQ(read.user, "surveyor");
    EXPECT_EQ(read.password, "s3cret-Pw");
    EXPECT_DOUBLE_EQ(read.latitude, 59.5);
    EXPECT_TRUE(read.HasAccessData());

    QFile ini(OpenNtripSettings()->fileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("caster.example"));
    EXPECT_FALSE(text.contains("s3cret-Pw"));
    // The old entry form holds Base64 of "user:password". "surveyor:" is 9 bytes, a multiple of 3,
    // so the password's own Base64 would appear unchanged inside such an entry. A user name of
    // another length can shift the grouping and make this search miss it. Upper case on both sides
    // ignores the case of the letters.
    EXPECT_FALSE(text.toUpper().contains(QByteArray("s3cret-Pw").toBase64().toUpper()));
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.message.find("s3cret-Pw"), std::string::npos);

    // A reset keeps the access data, drops the runtime state and auto-start, writes nothing.
    veduru->Connect();
    EXPECT_TRUE(veduru->GetNtripSettings().autoStart);
    spy.clear();
    veduru->ResetNtripClient();
    EXPECT_FALSE(veduru->GetNtripSettings().autoStart);
    EXPECT_EQ(veduru->GetNtripSettings().password, "s3cret-Pw");
    ASSERT_EQ(spy.count(), 1);
    // All 64 bits except bit 31 are set.
    EXPECT_EQ(spy.at(0).at(0).value<NTRIPHint>().bits, 0xFFFFFFFF7FFFFFFFull);
}

namespace {
// A keyring that can be locked: reads find nothing, writes and deletes are refused.
struct LockableStore : MemoryCredentialStore {
    bool WriteSecret(const QString& key, const QString& secret) override
    {
        return !locked && MemoryCredentialStore::WriteSecret(key, secret);
    }
    std::optional<QString> ReadSecret(const QString& key) override
    {
        return locked ? std::nullopt : MemoryCredentialStore::ReadSecret(key);
    }
    bool DeleteSecret(const QString& key) override { return !locked && MemoryCredentialStore::DeleteSecret(key); }
    // Separate from failWrites, which the test uses to refuse writes while the store is otherwise
    // not locked.
    bool locked = false;
};

// Reads the raw bytes through QFile, so the test sees what is on disk and not what a settings
// object holds. A file that can't be opened gives an empty array.
QByteArray NtripFile()
{
    QFile ini(OpenNtripSettings()->fileName());
    return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
}
}  // namespace

TEST_F(InsFixture, AnExitKeepsEveryPasswordItDidNotRead)
{
    // The fixture's own sub-facade has to exit before the store is swapped and the file is
    // replaced, or its exit could write into the prepared state.
    veduru.reset();
    auto keyring = std::make_shared<LockableStore>();
    SetCredentialStore(keyring);
    const QString fileName = OpenNtripSettings()->fileName();

    // An old entry with the password while the store refuses it: an exit writes nothing.
    const QByteArray legacy = "[ntrip]\nserver=caster.example\nuser=" + QByteArray("olduser:oldpass").toBase64() + "\n";
    {
        // The inner block closes the file, and so flushes it, before the next sub-facade reads it.
        QFile ini(fileName);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(legacy);
    }
    keyring->failWrites = true;
    veduru = std::make_unique<INSVeduru>(&emitter);
    EXPECT_EQ(veduru->GetNtripSettings().password, "oldpass");
    veduru.reset();
    EXPECT_EQ(NtripFile(), legacy);

    // A change of another setting keeps the password in the old entry until the store takes it.
    veduru = std::make_unique<INSVeduru>(&emitter);
    NtripSettings s = veduru->GetNtripSettings();
    s.mountPoint = "MP2";
    veduru->SetNtripSettings(s);
    veduru.reset();
    EXPECT_TRUE(NtripFile().contains(QByteArray("olduser:oldpass").toBase64()));
    keyring->failWrites = false;
    veduru = std::make_unique<INSVeduru>(&emitter);
    EXPECT_EQ(veduru->GetNtripSettings().password, "oldpass");
    EXPECT_EQ(veduru->GetNtripSettings().mountPoint, "MP2");
    // Checked before the exit: the password moves into the store once the settings are read and
    // the store accepts it. The old entry disappears from the file by the time the sub-facade is
    // gone.
    EXPECT_EQ(keyring->secrets.at("ntrip"), "oldpass");
    veduru.reset();
    EXPECT_FALSE(NtripFile().contains(QByteArray("olduser:oldpass").toBase64()));

    // Locked at the start and unlocked before the exit, even with a changed setting: the
    // secret that was never read stays.
    keyring->locked = true;
    veduru = std::make_unique<INSVeduru>(&emitter);
    EXPECT_TRUE(veduru->GetNtripSettings().password.isEmpty());
    keyring->locked = false;
    // These settings carry an empty password only because the store was locked when they were
    // read. Saving them must not be taken for a deletion.
    s = veduru->GetNtripSettings();
    s.server = "other.example";
    veduru->SetNtripSettings(s);
    veduru.reset();
    EXPECT_EQ(keyring->secrets.at("ntrip"), "oldpass");

    // A password that was read and cleared by the user is removed.
    veduru = std::make_unique<INSVeduru>(&emitter);
    s = veduru->GetNtripSettings();
    EXPECT_EQ(s.password, "oldpass");
    // The same empty password as in the locked case, but this time the secret had been read, so
    // the empty value is the user's choice and the store entry goes.
    s.password.clear();
    veduru->SetNtripSettings(s);
    veduru.reset();
    EXPECT_EQ(keyring->secrets.count("ntrip"), 0u);
    veduru = std::make_unique<INSVeduru>(&emitter);
}

// The same status object is changed and passed again, so the sub-facade has to look at the values
// and the change bits, not at whether the pointer is new.
TEST_F(InsFixture, LoggingFlagAndRtkBytesFromTheStatus)
{
    auto status = std::make_shared<INSStatus>();
    status->loggingStatus = 7;
    veduru->OnINSStatusChanged(status, 0x10);
    EXPECT_FALSE(veduru->GetStatusInfo().logging) << "no file name";
    status->loggingStatusText = "run.000";
    veduru->OnINSStatusChanged(status, 0x10);
    EXPECT_TRUE(veduru->GetStatusInfo().logging);

    status->rtkLastValue = 120;
    status->rtkRunningTotal = 4800;
    veduru->OnINSStatusChanged(status, 0x1000);
    // The running total is taken over as it stands, not the last value of 120 and not a sum kept
    // by the sub-facade.
    EXPECT_EQ(veduru->GetNtripSettings().bytesWritten, 4800u);
}
