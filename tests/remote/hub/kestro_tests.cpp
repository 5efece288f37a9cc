// The web service as the branch provider of a real live machine against kestro: the machine's
// nadir-depth branch feeds the status service.

#include "HubSupport.h"

#include "remote/BranchProviderProxy.h"
#include "remote/WebService.h"

#include "Engine/SonarInfo.h"
#include "machines/SonarDataMachine.h"
#include "services/CredentialStore.h"
#include "services/MetaTypes.h"
#include "services/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Passed to kestro, set on the head and used in the settings name below; the three have to agree.
const QString kPartNumber = QStringLiteral("62810-1-b");

// Reads find nothing, while writes and deletions report success without keeping anything.
class NoSecrets : public ICredentialStore {
public:
    bool WriteSecret(const QString&, const QString&) override { return true; }
    std::optional<QString> ReadSecret(const QString&) override { return std::nullopt; }
    bool DeleteSecret(const QString&) override { return true; }
};

// kestro on the head ports of the namespace, its simulation root in a folder of its own.
class Kestro {
public:
    static QString Program() { return QDir(QCoreApplication::applicationDirPath()).filePath("kestro"); }
    bool Start()
    {
        // The folder tree is made before the process starts, with the process's working directory
        // just above it.
        QDir(dir.path()).mkpath("sim/mnt");
        proc.setWorkingDirectory(dir.path());
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(Program(), {"-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"), "-S", "#1234", "-N",
                               kPartNumber});
        if (!proc.waitForStarted()) return false;
        QByteArray out;
        return WaitFor([&] {
            // Output is gathered over several reads, because the awaited line can arrive in
            // pieces. The channels are merged, so it is found on either one.
            out += proc.readAll();
            return out.contains("Starting periodic household process");
        });
    }
    ~Kestro()
    {
        if (proc.state() != QProcess::NotRunning) {
            // The process must be gone before the temporary folder is removed. proc is also
            // declared after dir and so is destroyed first.
            proc.kill();
            proc.waitForFinished();
        }
    }
    QTemporaryDir dir;
    QProcess proc;
};

TEST(WebServiceWithKestro, NadirDepthOfTheLiveMachineReachesAStatusClient)
{
    REQUIRE_PRIVATE_NETWORK();
    if (!QFile::exists(Kestro::Program())) GTEST_SKIP() << "kestro is not built beside the test binary";
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    SetCredentialStore(std::make_shared<NoSecrets>());
    OpenGuiSettings()->remove(QStringLiteral("remote_services"));
    SettingsPtr factory = OpenSonarKindFactorySettings(0, false);
    // These match what the head reports below: the DSP version is the same, and the FPGA text
    // 7141-master-1187-3f2c9e1 begins with the expected 7141-master.
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory.reset();
    // The name joins the part number and the serial, giving 62810-1-b_1234, in line with the
    // serial set on the head and passed to kestro.
    SettingsPtr sonar = OpenSonarSettings(kPartNumber + "_1234", true);
    sonar->setValue("Config/trigger_mode", 0);
    sonar->setValue("Gui/use_passive_connection", false);
    sonar.reset();
    Kestro kestro;
    ASSERT_TRUE(kestro.Start());

    LiveVeduruEntries entries;
    HubRotator rotator;
    auto service = std::make_unique<WebService>(entries, &rotator);
    // The proxy gets the service as a raw pointer, and the machine gets the proxy the same way.
    // That fixes the order of the teardown at the end.
    BranchProviderProxy proxy(service.get(), &rotator);

    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    head->SetValue(SonarInfo::PartNumber, kPartNumber);
    head->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    head->SetPrivilege(0);
    SonarDataMachine::Parameters p;
    // Short retry times keep the test quick if the first attempt to connect fails.
    p.link.firstRetryMs = 50;
    p.link.retryMs = 100;
    auto machine = std::make_shared<SonarDataMachine>(head, &proxy, p);
    QObject context;
    int connected = 0;
    // The context object lives on the GUI thread, so the counter is changed there and needs no
    // lock.
    QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                     [&](std::shared_ptr<SonarDataMachine>) { ++connected; });
    machine->ConnectToHost();
    ASSERT_TRUE(WaitFor([&] { return connected >= 1; }));
    machine->StartPlaying();  // the head pings

    HubClient client;
    // The service may not be listening yet, so a refused connection is tried again.
    ASSERT_TRUE(WaitFor([&] {
        return client.Command({{"cmd", "connect"}, {"name", "s"}, {"port", 40803}}).value("ok").toBool();
    }));
    // Other status messages may come in between, hence the high limit of 2000.
    const std::vector<QJsonObject> got = client.ReceiveUntil("s", "nadir_depth", 2000);
    ASSERT_FALSE(got.empty()) << "no nadir_depth message";
    bool ok = false;
    // The depth travels as text, so the check is that it parses as a number; its value is left
    // open.
    got.back().value("depth").toString().toDouble(&ok);
    EXPECT_TRUE(ok) << QJsonDocument(got.back()).toJson().toStdString();

    // The machine goes first, since it borrows branches through the proxy, which points to the
    // service. When the service has gone, no state callback may be left on the rotator.
    machine->Cleanup();
    machine.reset();
    service.reset();
    EXPECT_EQ(rotator.CallbackCount(), 0u);
    SetCredentialStore(nullptr);
}

}  // namespace
