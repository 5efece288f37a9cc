// facade_probe [pings]: connects one kestro head, then a pair of kestro heads on 127.0.0.1 and
// 127.0.0.2, through the bathymetric sub-facade, and prints a "BathyChanged 0x40" line for each
// of the first pings it announces (default 5 per head). Runs inside its own network namespace
// with private settings; exits 1 when a head does not connect or no pings come.
//
// facade_probe --connect HEAD[,HEAD...]: starts one kestro per head, hands the connection request
// to the facade's top object and prints "Connect=<count> proteges=[<id>:<mode>,...] current=<id>".
// A HEAD is <part number>@<address>#<serial>/<role>, role p (primary), s (secondary) or u
// (unlinked), for example 62810-1-b@127.0.0.1#1234/p,62801-1-b@127.0.0.3#1236/u.

#include "Engine/SonarInfo.h"
#include "facade/BathyVeduru.h"
#include "facade/SubFacadeParts.h"
#include "facade/Veduru.h"
#if ZELK_FACADE_HAS_FWD
#include "facade/FWDVeduru.h"
#endif
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

const QString kPart = QStringLiteral("62810-1-b");

// Runs the event loop in slices of about 5 ms, so signals, timers and process output arrive while
// it waits. The condition is tested before the clock, so it is tried at least once and one that
// already holds returns without waiting.
bool WaitFor(const std::function<bool()>& cond, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// One running kestro process with its own directory. The directory is declared before the process
// and so is removed after it.
struct Kestro {
    QTemporaryDir dir;
    QProcess proc;
    bool Start(const QString& address, const QString& serial, const QString& part = kPart)
    {
        // Made in advance, below the directory that the -D option passes to the process.
        QDir(dir.path()).mkpath("sim/mnt");
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QDir(QCoreApplication::applicationDirPath()).filePath("kestro"),
                   {"-B", address, "-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"), "-S", "#" + serial, "-N",
                    part});
        if (!proc.waitForStarted())
            return false;
        // The output is collected over all reads, as the awaited line can arrive in pieces.
        QByteArray out;
        return WaitFor([&] {
            out += proc.readAll();
            return out.contains("Starting periodic household process");
        }, 10000);
    }
    ~Kestro()
    {
        // Waiting after the kill makes sure that the process is gone before its directory is
        // deleted and before another one is started on the same address.
        proc.kill();
        proc.waitForFinished();
    }
};

// Describes a head as the connection request needs it. The privilege is 0 for a primary, 1 for a
// secondary and 2 for an unlinked head. The firmware values have to agree with the expected ones
// that are written to the factory settings before connecting.
std::shared_ptr<SonarInfo> Head(const QString& address, const QString& serial, int privilege)
{
    auto head = std::make_shared<SonarInfo>(address);
    head->SetValue(SonarInfo::PartNumber, kPart);
    head->SetValue(SonarInfo::Serial, serial);
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1"));
    head->SetPrivilege(privilege);
    return head;
}

// Prints the first pings of every head of the request; false when they do not come.
bool Probe(const char* title, const std::shared_ptr<ConnectionRequest>& request, int pings)
{
    std::printf("%s\n", title);
    auto protege = std::make_shared<GUIProtege>();
    auto veduru = std::make_shared<BathyVeduru>(protege, nullptr);
    const size_t heads = request->GetAllSonars().size();
    std::vector<int> shown(heads, 0);
    std::vector<int> last(heads, -1);
    bool rising = true;
    // Declared after everything the handler refers to, so it is destroyed first and cuts the
    // connection while those objects still exist.
    QObject receiver;
    QObject::connect(veduru.get(), &IVeduruSignals::BathyChanged, &receiver, [&](BathyHint hint) {
        // An exact comparison: a hint that carries other bits as well is not counted.
        if (hint.bits != BathyHint::ImageInfoChanged)
            return;
        const WedgeImageInfo info = veduru->GetDisplaySettings().imageInfo;
        for (const auto& entry : info.pingNumber) {
            const size_t i = size_t(entry.first);
            // Skips heads outside the request, a ping already seen, and a head that has shown
            // enough. With a limit of 5, the sixth ping is neither printed nor checked for order.
            if (i >= heads || entry.second == last[i] || shown[i] >= pings)
                continue;
            // Repeats were skipped above, so only a step back, such as 9 after 12, makes this
            // false, and it then stays false.
            rising = rising && entry.second > last[i];
            last[i] = entry.second;
            ++shown[i];
            std::printf("BathyChanged 0x40 head %zu ping %d\n", i, entry.second);
        }
        std::fflush(stdout);
    });
    // Called after the handler is connected, so that no early ping is lost.
    veduru->Connect(request);
    bool ok = WaitFor([&] { return veduru->GetBathyState().controlsEnabled; }, 30000);
    if (ok) {
        veduru->SetPlaying(true);
        // Every head has to reach the limit; a fast head cannot make up for a silent one.
        ok = WaitFor([&] {
            for (int n : shown)
                if (n < pings)
                    return false;
            return true;
        }, 30000);
    }
    veduru->Disconnect();
    if (!ok)
        std::printf("no pings within the time limit\n");
    // Pings that came in the wrong order also fail the probe, without the time limit message.
    return ok && rising;
}

struct HeadSpec {
    QString part;
    QString address;
    QString serial;
    QChar role;
};

// Parses the --connect list; an empty list when a head is malformed.
std::vector<HeadSpec> ParseHeads(const QString& text)
{
    std::vector<HeadSpec> heads;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int at = item.indexOf(QLatin1Char('@'));
        const int hash = item.indexOf(QLatin1Char('#'), at + 1);
        const int slash = item.lastIndexOf(QLatin1Char('/'));
        if (at <= 0 || hash <= at + 1 || slash <= hash + 1 || slash != item.size() - 2)
            return {};
        const QChar role = item.at(slash + 1);
        if (role != QLatin1Char('p') && role != QLatin1Char('s') && role != QLatin1Char('u'))
            return {};
        heads.push_back({item.left(at), item.mid(at + 1, hash - at - 1), item.mid(hash + 1, slash - hash - 1), role});
    }
    return heads;
}

int ConnectThroughVeduru(const std::vector<HeadSpec>& heads)
{
    // Held by pointer because a Kestro cannot be copied or moved. The list outlives the facade
    // below, so the heads are still running while it closes.
    std::vector<std::unique_ptr<Kestro>> kestros;
    auto request = std::make_shared<ConnectionRequest>();
    for (const HeadSpec& h : heads) {
        auto head = Head(h.address, h.serial, h.role == QLatin1Char('p') ? 0 : h.role == QLatin1Char('s') ? 1 : 2);
        // Replaces the default part number that Head() filled in, before the model kind is asked
        // for.
        head->SetValue(SonarInfo::PartNumber, h.part);
        SettingsPtr factory = OpenSonarKindFactorySettings(head->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        // Writes the values out now, so that they can be read through another settings object when
        // the facade connects.
        factory->sync();
        // Stored before it is started, so that a failed start also ends the processes already
        // running when the function returns.
        kestros.push_back(std::make_unique<Kestro>());
        if (!kestros.back()->Start(h.address, h.serial, h.part)) {
            std::fprintf(stderr, "facade_probe: kestro did not start on %s\n", h.address.toStdString().c_str());
            return 1;
        }
        if (h.role == QLatin1Char('p'))
            request->SetPrimary(head);
        else if (h.role == QLatin1Char('s'))
            request->SetSecondary(head);
        else
            request->AddUnlinked(head);
    }
    // Indexed by the protege's mode, so the names must follow the order of that enumeration and
    // cover each value that can occur here.
    static const char* const kModes[] = {"Bathy", "FWD", "Playback"};
    int result = 0;
    {
        Veduru veduru;
        const int unlinked = veduru.Connect(request);
        QStringList proteges;
        for (const GUIProtege& p : veduru.GetProteges())
            proteges << QStringLiteral("%1:%2").arg(p.id).arg(QLatin1String(kModes[p.mode]));
        std::printf("Connect=%d proteges=[%s] current=%d\n", unlinked, proteges.join(",").toStdString().c_str(),
                    veduru.GetCurrentProtege().id);
        std::fflush(stdout);
        // Every sub-facade reaches its heads.
        for (const GUIProtege& p : veduru.GetProteges()) {
            // Stays empty for a protege that has none of the sub-facades asked for below, and such
            // a protege is not waited for.
            std::function<bool()> enabled;
            if (const auto bathy = veduru.GetBathyVeduru(p.id))
                enabled = [bathy] { return bathy->GetBathyState().controlsEnabled; };
#if ZELK_FACADE_HAS_FWD
            if (const auto fwd = veduru.GetFWDVeduru(p.id))
                enabled = [fwd] { return fwd->GetFWDState().controlsEnabled; };
#endif
            if (enabled && !WaitFor(enabled, 30000)) {
                // A failure is noted, but the remaining proteges are still checked, so one run
                // names every one that did not connect.
                std::printf("protege %d did not connect\n", p.id);
                result = 1;
            }
        }
        veduru.CloseAll();
    }
    return result;
}

}  // namespace

// Returns 0 on success, 1 when a head or its pings fail to come, and 2 when the surroundings or
// arguments are wrong.
int main(int argc, char** argv)
{
    // Done before the application object exists. The variable read next shows whether the program
    // is now inside the private network; if not, it stops before starting any head.
    EnterPrivateNetwork(argc, argv);
    const char* netns = std::getenv("ZELK_TEST_NETNS");
    if (!netns || netns[0] != '1') {
        std::fprintf(stderr, "facade_probe: needs a private network namespace (unshare -rn)\n");
        return 2;
    }
    QTemporaryDir home;
    // Set before any settings are opened, so the expected firmware values are written to a
    // temporary home and not to the user's own configuration.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    // Types have to be registered with Qt before signals that carry them can be queued between
    // threads.
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    RegisterVeduruHintMetaTypes();
    if (argc > 2 && std::string(argv[1]) == "--connect") {
        const std::vector<HeadSpec> heads = ParseHeads(QString::fromLocal8Bit(argv[2]));
        if (heads.empty()) {
            std::fprintf(stderr, "facade_probe: --connect part@address#serial/role[,...] (role p, s or u)\n");
            return 2;
        }
        return ConnectThroughVeduru(heads);
    }
    // Text that is not a number gives 0 and is raised to 1, so at least one ping per head is
    // always asked for.
    const int pings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    SettingsPtr factory = OpenSonarKindFactorySettings(Head("127.0.0.1", "1234", 0)->GetModelKind(), false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();

    bool ok = true;
    {
        // The scope ends this process before the pair below starts its primary on the same
        // address.
        Kestro one;
        if (!one.Start("127.0.0.1", "1234"))
            return 1;
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(Head("127.0.0.1", "1234", 0));
        ok = Probe("one head", request, pings) && ok;
    }
    {
        Kestro primary, secondary;
        if (!primary.Start("127.0.0.1", "1234") || !secondary.Start("127.0.0.2", "1235"))
            return 1;
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(Head("127.0.0.1", "1234", 0));
        request->SetSecondary(Head("127.0.0.2", "1235", 1));
        // The probe stands left of the && so that it runs even when the single head has failed.
        ok = Probe("head pair", request, pings) && ok;
    }
    return ok ? 0 : 1;
}
