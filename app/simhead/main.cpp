// simhead_setup: stores one head's connection data in the user's settings, as the connection
// dialog would after connecting it, so that the next start of zelkgui connects it at once:
// the head's per-sonar store and the "last_used_sonars" list (the head alone, as primary).
//
//   simhead_setup [--not-remembered] <ip address> <part number> <serial> [<dsp firmware> <fpga firmware>]
//
// --not-remembered: the head is stored, but "last_used_sonars" is emptied, so the next start
// connects nothing by itself (it keeps the focus on a recording opened at start-up).
// The firmware versions stand in for what the head's discovery reply would carry (the simulated
// head's welcome names none).
// Prints the head's sonar id. Exit 0, or 1 with a message on bad arguments.
#include "Engine/SonarInfo.h"
#include "Engine/SonarInfoManager.h"
#include "services/SettingsKeys.h"

#include "protocol/SonarModels.h"
#include "Engine/SimulatedHeadSettings.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool remembered = !(args.size() > 1 && args.at(1) == QLatin1String("--not-remembered"));
    if (!remembered)
        args.removeAt(1);
    if (args.size() != 4 && args.size() != 6) {
        std::fputs("usage: simhead_setup [--not-remembered] <ip address> <part number> <serial> [<dsp firmware> <fpga firmware>]\n",
                   stderr);
        return 1;
    }
    QHostAddress address;
    if (!address.setAddress(args.at(1))) {
        std::fprintf(stderr, "simhead_setup: not an IP address: %s\n", args.at(1).toLocal8Bit().constData());
        return 1;
    }
    // A model of the table: five digits, then its revision and options ("62810-x", "62801-1-b").
    const QString partNumber = args.at(2);
    const QByteArray model = partNumber.section(QLatin1Char('-'), 0, 0).toLatin1();
    if (!sonar_models::FindModel(model.constData())) {
        std::fprintf(stderr, "simhead_setup: %s is no part number of the model table\n",
                     partNumber.toLocal8Bit().constData());
        return 1;
    }
    auto head = std::make_shared<SonarInfo>(address.toString());
    head->SetValue(SonarInfo::PartNumber, args.at(2));
    head->SetValue(SonarInfo::Serial, args.at(3));
    if (args.size() == 6) {
        head->SetValue(SonarInfo::FwDsp, args.at(4));
        head->SetValue(SonarInfo::FwFpga, args.at(5));
    }
    const QString id = head->GetSonarId();
    // The id names the head's settings file: one plain file-name component.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id == "." || id == "..") {
        std::fprintf(stderr, "simhead_setup: unusable sonar id: %s\n", id.toLocal8Bit().constData());
        return 1;
    }
    SonarInfoManager::StoreSonarInfos({head});
    // The head's first settings are the factory's with the time following the host clock;
    // stored settings (the user's) stay as they are.
    if (!SeedSimulatedHeadSettings(*head)) {
        std::fprintf(stderr, "simhead_setup: the head's first settings could not be stored for %s\n",
                     id.toLocal8Bit().constData());
        return 1;
    }
    SonarInfo check;
    if (!SonarInfoManager::ReadSonarInfo(id, &check) || check.GetIpAddress() != head->GetIpAddress()) {
        std::fprintf(stderr, "simhead_setup: the head's settings could not be stored for %s\n",
                     id.toLocal8Bit().constData());
        return 1;
    }
    std::vector<LastUsedSonar> last;
    if (remembered) {
        last.emplace_back();
        last.back().sonarId = id;
        last.back().privilege = 0;
    }
    WriteLastUsedSonars(last);
    std::printf("%s\n", id.toLocal8Bit().constData());
    return 0;
}
