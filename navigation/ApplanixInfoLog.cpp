#include "navigation/ApplanixInfoLog.h"

#include "navigation/INSSetup.h"
#include "services/FilePath.h"

#include <log4cpp/Category.hh>
#include <log4cpp/FileAppender.hh>
#include <log4cpp/PatternLayout.hh>

#include <QFile>
#include <QString>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

const char* const kMissingSetup = "_setup must be set before logging statistics";

// The version texts are fixed-size fields padded with NULs; the log line ends at the text.
QString FieldText(const std::string& field) { return QString::fromStdString(field.substr(0, field.find('\0'))); }

std::string General(float value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

}  // namespace

ApplanixInfoLog::ApplanixInfoLog(std::shared_ptr<INSSetup> setup)
    : m_log(log4cpp::Category::getInstance("ApplanixLog")), m_setup(std::move(setup)) {
    const QByteArray path = QFile::encodeName(GetLogsFolder() + QStringLiteral("ApplanixInfo.log"));
    // 0644 under the umask: the information log is nobody else's to write.
    m_appender = new log4cpp::FileAppender("ApplanixInfoLog", path.toStdString(), true, 00644);
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern("%d %m%n");
    m_appender->setLayout(layout);
    m_log.addAppender(m_appender);  // the category owns it
    m_log.setPriority(log4cpp::Priority::INFO);
    m_log.setAdditivity(false);
}

ApplanixInfoLog::~ApplanixInfoLog() {
    if (m_appender) {
        m_appender->close();
        m_log.removeAppender(m_appender);
    }
}

void ApplanixInfoLog::LogConnected() {
    if (!m_setup) throw std::runtime_error(kMissingSetup);
    const QString text =
        QStringLiteral("--------------------------------------------------- Connected to POS "
                       "---------------------------------------------------\nVersion:                %1\nPrimary GPS "
                       "version:    %2\nSecondary GPS version:  %3\n"
                       "-----------------------------------------------------------------------------------------------"
                       "-------------------------------------------------")
            .arg(FieldText(m_setup->GetSystemVersionText()), FieldText(m_setup->GetPrimaryGnssVersionText()),
                 FieldText(m_setup->GetSecondaryGnssVersionText()));
    m_log.info(text.toStdString());
}

void ApplanixInfoLog::LogStatistics() {
    if (!m_setup) throw std::runtime_error(kMissingSetup);
    const auto bytes = m_setup->GetPosStatistics();
    float total = 0, average = 0, longest = 0, current = 0;
    std::uint32_t runs = 0;
    std::memcpy(&total, bytes.data(), 4);
    std::memcpy(&runs, bytes.data() + 4, 4);
    std::memcpy(&average, bytes.data() + 8, 4);
    std::memcpy(&longest, bytes.data() + 12, 4);
    std::memcpy(&current, bytes.data() + 16, 4);
    const QString text =
        QStringLiteral("---------------------------------------------------- POS Statistics "
                       "----------------------------------------------------\nTotal hours:            %1\nTotal "
                       "runs:             %2\nAverage run (hours):    %3\nLongest run (hours):    %4\nCurrent run "
                       "(hours):    %5\n"
                       "-----------------------------------------------------------------------------------------------"
                       "-------------------------------------------------")
            .arg(QString::fromStdString(General(total)))
            .arg(int(runs))
            .arg(QString::fromStdString(General(average)), QString::fromStdString(General(longest)),
                 QString::fromStdString(General(current)));
    m_log.info(text.toStdString());
}
