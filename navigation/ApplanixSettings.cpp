#include "navigation/ApplanixSettings.h"

#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <log4cpp/Category.hh>

namespace {

log4cpp::Category& s_applanixSettingsLog = log4cpp::Category::getInstance("ApplanixSettings");

}  // namespace

ApplanixSettings::ApplanixSettings() {
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("applanix_logging"));
    logfileMaxSize = s->value(QStringLiteral("logfile_max_size"), 0x80000000U).toUInt();
    autoStart = s->value(QStringLiteral("auto_start"), true).toBool();
    timeoutMsec = s->value(QStringLiteral("timeout_msec"), 5000U).toUInt();
    loggingDataPort = std::uint16_t(s->value(QStringLiteral("logging_data_port"), 5603U).toUInt());
    s->endGroup();
}

QString ApplanixSettings::GetSpecificSettingsFileName() const {
    if (posSerialNumber == -1) {
        s_applanixSettingsLog.error("Serial Number of POS MV not yet known - cannot determine settings file name!");
        return QString();
    }
    return QStringLiteral("%1ZelkSpecificSettings%2.dat")
        .arg(GetApplanixSettingsFolder(), QStringLiteral("_POS-SN%1").arg(posSerialNumber));
}
