/*
 * Links the application to the positioning device: it receives two UDP streams, feeds them to the
 * parser, keeps the sonar-specific settings file and queues device operations. Sockets, logger and
 * parser are used on the communicator's own thread, so several public methods re-post themselves
 * there when called from elsewhere. Incoming data passes from a socket through a sender check into
 * one batch and on to the parser, whose signals inform the rest. Operations go through _Request,
 * which wires their signals before handing them to the device operator.
 */
#include "navigation/ApplanixCommunicator.h"

#include "services/SettingRange.h"

#include "navigation/ApplanixConfigMonitor.h"
#include "navigation/ApplanixConfigurator.h"
#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/ApplanixFrame.h"
#include "navigation/ApplanixInfoLog.h"
#include "navigation/ApplanixLogger.h"
#include "navigation/ApplanixMessages.h"
#include "navigation/ApplanixOperations.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "services/FilePath.h"
#include "services/SettingRange.h"

#include <log4cpp/Category.hh>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSaveFile>
#include <QUdpSocket>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

log4cpp::Category& s_applanixCommunicatorLog = log4cpp::Category::getInstance("ApplanixCommunicator");

using namespace ApplanixDataDefinitions;

// Covers five bits; the test in _OnINSSetupChanged passes if at least one of them is set.
constexpr std::uint64_t kGroup99Hint = 0xF80000;
constexpr std::uint64_t kLoggingStatusHint = 0x10;
constexpr int kSpecificRecordSize = int(sizeof(SonarSpecificData));
// Lets other sockets on this machine use the same ports, so a second listener does not make the
// bind fail.
constexpr auto kBindMode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

// Copies instead of casting because the offset need not be aligned. There is no bounds check, so
// the caller has to verify the size first.
std::uint16_t Word(const QByteArray& bytes, int offset) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.constData() + offset, 2);
    return v;
}

// A companion file must be exactly one message 30000 frame.
bool IsSpecificRecord(const QByteArray& bytes, QString& reason) {
    // Must come first: the fixed offsets read below are only in range once the size is known to be
    // right.
    if (bytes.size() != kSpecificRecordSize) {
        reason = QStringLiteral("The sonar specific settings are %1 bytes, not %2").arg(bytes.size()).arg(kSpecificRecordSize);
        return false;
    }
    // The length field does not count the 8 bytes of start mark, id and length itself, so a frame
    // of 4096 bytes carries 4088.
    if (!bytes.startsWith("$MSG") || Word(bytes, 4) != SonarSpecificData::kId || Word(bytes, 6) != kSpecificRecordSize - 8 ||
        !bytes.endsWith("$#")) {
        reason = QStringLiteral("The sonar specific settings are not one message 30000");
        return false;
    }
    // The checksum field is chosen so that the 16-bit sum over the whole frame, including that
    // field, is 0.
    if (ApplanixFrame::Sum16(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())) != 0) {
        reason = QStringLiteral("The checksum of the sonar specific settings is wrong");
        return false;
    }
    return true;
}

}  // namespace

ApplanixCommunicator::Parameters ApplanixCommunicator::Parameters::FromSettings() {
    Parameters p;
    // The lower bound of 1 matters: with a budget of 0 the read loops would take nothing, and
    // readyRead is not signalled again until a datagram has been received.
    p.datagramsPerRead = int(ReadBoundedGuiInteger(QStringLiteral("posmv"), QStringLiteral("datagrams_per_read"),
                                                   p.datagramsPerRead, 1, 1 << 20));
    return p;
}

// Creates no sockets, since they have to belong to the communicator's thread; _OnThreadStarted
// makes them there.
ApplanixCommunicator::ApplanixCommunicator(std::uint32_t posAddress, const Parameters& parameters)
    : PositionCommunicator(posAddress, parameters.watchdogIntervalMs),
      m_configurator(std::make_shared<ApplanixConfigurator>()),
      m_configMonitor(std::make_unique<ApplanixConfigMonitor>()),
      m_parameters(parameters) {
    m_deviceOperator = std::make_unique<ApplanixDeviceOperator>(posAddress, m_controlPort, m_configurator,
                                                                QStringLiteral("Applanix Communicator Thread"));
}

ApplanixCommunicator::~ApplanixCommunicator() {
    // Receivers drop the node while it still lives; the clean-up deletes it.
    ReleaseParser();
    // Sockets and logger must be destroyed on the thread they live in. The call blocks, so the
    // members _Cleanup uses still exist while it runs.
    RunBlockingOnOwnThread([this] { _Cleanup(); });
    m_deviceOperator.reset();
    m_configMonitor.reset();
    m_configurator.reset();
}

// For major 11 only minors 0 to 2 pass: 11.2 is accepted and 11.3 is not, while 9 and 10 pass with
// any minor.
bool ApplanixCommunicator::IsFirmwareSupported(const Version& v) {
    return v.major == 9 || v.major == 10 || (v.major == 11 && v.minor <= 2);
}

std::unique_ptr<PositionDataParserUtil> ApplanixCommunicator::CreateDataParserUtil() {
    return std::make_unique<ApplanixDataParserUtil>();
}

std::unique_ptr<PositionStatusParserUtil> ApplanixCommunicator::CreateStatusParserUtil() {
    return std::make_unique<ApplanixStatusParserUtil>();
}

// The socket has no parent, so whoever replaces it must delete it. It comes back connected but
// unbound, and receives nothing until PreparePOSServer binds it.
QUdpSocket* ApplanixCommunicator::_NewDataSocket() {
    auto* socket = new QUdpSocket();
    connect(socket, &QUdpSocket::readyRead, this, &ApplanixCommunicator::_OnReadyRead);
    return socket;
}

void ApplanixCommunicator::_OnThreadStarted() {
    // The base part has to run first: the parser is used without a null check from the next
    // statement on.
    PositionCommunicator::_OnThreadStarted();
    m_setupConnection =
        connect(GetParser(), &PositionDataParser::INSSetupChanged, this, &ApplanixCommunicator::_OnINSSetupChanged);
    delete m_dataSocket;
    m_dataSocket = _NewDataSocket();
    delete m_displaySocket;
    m_displaySocket = new QUdpSocket();
    connect(m_displaySocket, &QUdpSocket::readyRead, this, &ApplanixCommunicator::_OnDisplayReadyRead);
    // Announced before the display port is bound, because _BindDisplaySocket sends a configuration
    // warning through the parser and listeners should be connected by then.
    emit ParserReady(GetParser());
    _BindDisplaySocket();
}

// A successful bind sends warning 0, which replaces a bind failure reported earlier.
// PreparePOSServer calls this again while the port is still unbound, so a failed bind gets another
// try.
void ApplanixCommunicator::_BindDisplaySocket() {
    if (m_displaySocket->bind(QHostAddress::Any, kDisplayPort, kBindMode)) {
        s_applanixCommunicatorLog.info("Port 5600 successfully bound.");
        GetParser()->SendConfigWarning(0);
    } else {
        s_applanixCommunicatorLog.error("Unable to bind to port 5600");
        GetParser()->SendConfigWarning(ApplanixConfigMonitor::DisplayPortBindFailed);
    }
}

void ApplanixCommunicator::PreparePOSServer() {
    // From another thread the call only queues itself and returns before any port is bound. It is
    // invoked by name, so the method must stay known to Qt's meta-object system under exactly this
    // spelling.
    if (!IsOnOwnThread()) {
        QMetaObject::invokeMethod(this, "PreparePOSServer", Qt::QueuedConnection);
        return;
    }
    if (!m_dataSocket || !GetParser()) {
        s_applanixCommunicatorLog.error("PreparePOSServer before the communicator's thread has started");
        return;
    }
    // Restarting the counters makes the next datagram from the device log its arrival again.
    m_foreignDatagrams = 0;
    m_ownDatagrams = 0;
    // A socket that is already bound is left alone, so repeated calls neither rebind nor announce
    // the status again.
    if (m_dataSocket->state() != QAbstractSocket::BoundState) {
        INSDataConnection::Status status = INSDataConnection::Active;
        if (m_dataSocket->bind(QHostAddress::Any, kDataPort, kBindMode)) {
            s_applanixCommunicatorLog.info("Port 5602 successfully bound.");
            status = status | INSDataConnection::Waiting;
            SetStatus(status);
            // Runs from the bind on, so that a device which never sends is noticed too; each batch
            // in _OnReadyRead starts it anew.
            _StartINSDataConnectionTimer();
            GetParser()->Notify(2);
        } else {
            s_applanixCommunicatorLog.error("Unable to bind to port 5602");
            status = status | INSDataConnection::BindFailed;
            SetStatus(status);
            GetParser()->Notify(4);
        }
        emit INSDataConnectionStatusChanged(status);
    }
    if (m_displaySocket->state() != QAbstractSocket::BoundState) _BindDisplaySocket();
}

void ApplanixCommunicator::StopPOSData() {
    if (!IsOnOwnThread()) {
        QMetaObject::invokeMethod(this, "StopPOSData", Qt::QueuedConnection);
        return;
    }
    if (!m_dataSocket || !GetParser()) return;
    // Cut off first, so that no readyRead can reach the handler while the connection is being
    // taken down.
    disconnect(m_dataSocket, nullptr, this, nullptr);
    // Status signal and timer stop happen only on a real change; the parser is notified on every
    // call.
    if (GetINSDataConnectionStatus() != INSDataConnection::Stopped) {
        SetStatus(INSDataConnection::Stopped);
        emit INSDataConnectionStatusChanged(INSDataConnection::Stopped);
        _StopINSDataConnectionTimer();
    }
    GetParser()->Notify(3);
    delete m_dataSocket;  // releases the port
    // A fresh unbound socket takes its place at once, so m_dataSocket stays valid and a later
    // PreparePOSServer can bind again. The display socket is not touched.
    m_dataSocket = _NewDataSocket();
}

void ApplanixCommunicator::_OnReadyRead() {
    try {
        QByteArray batch;
        const std::uint32_t pos = GetPosAddress();
        // A budget per read: a flood cannot gather into one batch. Receiving re-arms the
        // notifier, so what is left comes with the next readyRead.
        int taken = 0;
        while (taken < m_parameters.datagramsPerRead && m_dataSocket->hasPendingDatagrams()) {
            ++taken;
            const QNetworkDatagram datagram = m_dataSocket->receiveDatagram();
            bool ok = false;
            // The flag is needed besides the address: a sender without an IPv4 form converts to 0,
            // which must not be taken for a match.
            const std::uint32_t sender = datagram.senderAddress().toIPv4Address(&ok);
            if (ok && sender == pos) {
                if (m_ownDatagrams == 0) s_applanixCommunicatorLog.info("Data from correct POS server arriving");
                // The counter goes back to 1, not 0, or the arrival message would be logged again.
                // With a limit of 3 the 4th datagram logs, then every 3rd one after it.
                if (m_ownDatagrams++ == m_parameters.ownDatagramsPerLog) {
                    s_applanixCommunicatorLog.info("Streaming from correct POS server ongoing");
                    m_ownDatagrams = 1;
                }
                batch.append(datagram.data());
            } else if (m_foreignDatagrams++ == m_parameters.foreignDatagramsPerWarning) {
                s_applanixCommunicatorLog.warn("Receiving numerous POS data from other POS providers");
                m_foreignDatagrams = 0;
            }
        }
        // A separate load and store is enough because both writers, this handler and the display
        // one, run on the same thread; the atomic serves readers elsewhere.
        if (taken > m_largestRead.load()) m_largestRead.store(taken);
        // Leaving here means that traffic from other senders neither sets the receiving status nor
        // restarts the connection timer.
        if (batch.isEmpty()) return;
        const std::uint64_t status = GetINSDataConnectionStatus();
        // True only for the first batch after a bind or an interruption. The new value replaces
        // Waiting instead of adding to it, and the signal is sent once per change.
        if ((status & INSDataConnection::Active) && !(status & INSDataConnection::Receiving)) {
            SetStatus(INSDataConnection::Active | INSDataConnection::Receiving);
            emit INSDataConnectionStatusChanged(GetINSDataConnectionStatus());
        }
        if (GetINSDataConnectionStatus() & INSDataConnection::Active) _StartINSDataConnectionTimer();
        GetParser()->AddData(batch);
    } catch (const std::exception& e) {
        s_applanixCommunicatorLog.error("ApplanixCommunicator::_OnReadyRead ERROR: exception when parsing INS data");
        s_applanixCommunicatorLog.error(e.what());
    }
}

void ApplanixCommunicator::_OnDisplayReadyRead() {
    try {
        QByteArray batch;
        const std::uint32_t pos = GetPosAddress();
        int taken = 0;
        while (taken < m_parameters.datagramsPerRead && m_displaySocket->hasPendingDatagrams()) {
            ++taken;
            const QNetworkDatagram datagram = m_displaySocket->receiveDatagram();
            bool ok = false;
            // The right-hand operand is evaluated after the conversion has set the flag, so a
            // failed conversion yielding 0 is rejected even if the configured address were 0.
            if (datagram.senderAddress().toIPv4Address(&ok) == pos && ok) batch.append(datagram.data());
        }
        if (taken > m_largestRead.load()) m_largestRead.store(taken);
        if (!batch.isEmpty()) GetParser()->AddStatusData(batch);
        std::uint8_t warning = 0;
        // Called for an empty batch too, that is, when just other senders' datagrams came in. A
        // warning goes out only when the monitor returns true.
        if (m_configMonitor->Process(batch.constData(), std::size_t(batch.size()), warning))
            GetParser()->SendConfigWarning(warning);
    } catch (const std::exception& e) {
        s_applanixCommunicatorLog.error("ApplanixCommunicator::_OnDisplayReadyRead ERROR: exception when parsing INS data");
        s_applanixCommunicatorLog.error(e.what());
    }
}

void ApplanixCommunicator::_OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t hint) {
    // Notifications without the version group are skipped with the connection left in place, so
    // the handler keeps waiting for the first one that has it.
    if (!(hint & kGroup99Hint) || !setup) return;
    _OnFirmwareVersion(setup->GetFirmwareVersion());
    _LogVersionAndStatistics(setup);
    // The serial number has to be stored before the settings are loaded, because m_settings also
    // supplies the file name.
    m_settings.SetPosSerialNumber(setup->GetPosSerialNumber());
    LoadSpecificSettings();
    // Makes this a one-time step per thread start; _OnThreadStarted connects it again.
    disconnect(m_setupConnection);
}

Version ApplanixCommunicator::GetFirmwareVersion() const {
    // Returns a copy made under the lock, since the version is written on the communicator's
    // thread and read by callers on others.
    std::lock_guard<std::mutex> lock(m_versionMutex);
    return m_firmwareVersion;
}

void ApplanixCommunicator::_OnFirmwareVersion(Version firmwareVersion) {
    {
        // The block ends the lock before the status is reported. A listener that calls
        // GetFirmwareVersion in response would otherwise deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_versionMutex);
        if (firmwareVersion == m_firmwareVersion) return;
        m_firmwareVersion = firmwareVersion;
    }
    if (!IsFirmwareSupported(firmwareVersion)) _ReportConfigStatus(1);
}

void ApplanixCommunicator::_LogVersionAndStatistics(std::shared_ptr<INSSetup> setup) {
    // Failures stay inside, because the caller still has to store the serial number and load the
    // settings after this.
    try {
        ApplanixInfoLog info(std::move(setup));
        info.LogConnected();
        info.LogStatistics();
    } catch (const std::exception& e) {
        s_applanixCommunicatorLog.error(std::string("Failed to log the POS version and statistics: ") + e.what());
    }
}

// ---- logging

void ApplanixCommunicator::StartLogging() {
    if (!IsOnOwnThread()) {
        QMetaObject::invokeMethod(this, "StartLogging", Qt::QueuedConnection);
        return;
    }
    // The logger is made on first use and then kept, so a later stop and start works on the same
    // object.
    if (!m_logger) _SetupLogger();
    m_logger->StartLogging();
    // Asks the logger instead of assuming success, since a start may fail.
    m_logging = m_logger->IsLogging();
}

void ApplanixCommunicator::StopLogging() {
    if (!IsOnOwnThread()) {
        QMetaObject::invokeMethod(this, "StopLogging", Qt::QueuedConnection);
        return;
    }
    if (!m_logger) return;
    m_logger->StopLogging(true);
    m_logging = m_logger->IsLogging();
}

void ApplanixCommunicator::_SetupLogger() {
    const QString folder = GetApplanixLogFolder();
    // Shown in units of 2^20 bytes: 104857600 appears as 100mb.
    s_applanixCommunicatorLog.info("Instantiating Applanix logger using folder " + folder.toStdString() + " and max log file size " +
               std::to_string(m_settings.logfileMaxSize / (1u << 20)) + "mb");
    delete m_logger;
    // Address, port, folder and limits are read once here, so later changes in m_settings do not
    // reach an existing logger through this method. The parent is this object, which requires the
    // call to run on the communicator's thread.
    m_logger = new ApplanixLogger(GetPosAddress(), m_settings.loggingDataPort, folder,
                                  std::int64_t(m_settings.logfileMaxSize), int(m_settings.timeoutMsec), this);
    connect(m_logger, &PositionLogger::StatusChanged, this, &ApplanixCommunicator::_NotifyLoggingStatus);
}

void ApplanixCommunicator::_NotifyLoggingStatus(LoggingStatus status) {
    m_logging = m_logger && m_logger->IsLogging();
    if (!GetParser()) return;
    // A record with only the two logging fields filled in. The hint tells listeners to read just
    // those; the other fields hold defaults, not device values.
    auto ins = std::make_shared<INSStatus>();
    ins->loggingStatus = status.status;
    ins->loggingStatusText = status.fileName;
    emit GetParser()->INSStatusChanged(ins, kLoggingStatusHint);
}

// ---- clean-up

void ApplanixCommunicator::_Cleanup() {
    // The statistics come first because they are read from the parser's setup, which is gone
    // further down.
    if (GetParser()) {
        try {
            ApplanixInfoLog info(GetParser()->GetINSSetup());
            info.LogStatistics();
        } catch (const std::exception& e) {
            s_applanixCommunicatorLog.error(std::string("Failed to log the POS statistics: ") + e.what());
        }
    }
    if (m_logger) {
        if (m_logger->IsLogging()) m_logger->StopLogging(true);
        // Disconnected after the stop, so the final logging status can still be passed on, but
        // before the delete.
        m_logger->disconnect(this);
        delete m_logger;
        m_logger = nullptr;
    }
    m_logging = false;
    // Handlers must be off before the parser is deleted, as they use it without a check.
    for (QUdpSocket* socket : {m_dataSocket, m_displaySocket}) {
        if (!socket) continue;
        socket->disconnect(this);
        // A socket that is merely bound is not in this state; its port is released by the delete
        // below.
        if (socket->state() == QAbstractSocket::ConnectedState) socket->close();
    }
    DeleteParser();
    delete m_dataSocket;
    m_dataSocket = nullptr;
    delete m_displaySocket;
    m_displaySocket = nullptr;
}

// ---- the sonar-specific settings file

QByteArray ApplanixCommunicator::BuildFactorySpecificRecord(const INSSystem& system) const {
    SonarSpecificData record;
    record.header.transactionNumber = 0;
    record.usedLength = 75;
    record.posSerialNumber = m_settings.posSerialNumber;
    record.systemSelection = 0;
    record.systemType = std::uint16_t(system.GetImuCode());
    record.flag = 1;
    record.antennaType = 0;
    record.antennaOffset = Double3{};
    const auto reference = system.GetLeverArm3();
    record.referenceOffset = Double3{reference[0], reference[1], reference[2]};
    record.customMeasurePoint = 0;
    record.defaultHeadingThreshold = 1;
    record.customSecondaryAntennaPoint = 0;
    record.insType = system.GetType();
    record.centreOfRotationSet = 0;
    // Has to be the last change to the record, since the checksum covers the fields set above.
    UpdateRecordChecksum(record);
    return QByteArray(reinterpret_cast<const char*>(RecordData(record)), kSpecificRecordSize);
}

void ApplanixCommunicator::LoadSpecificSettings() {
    const QString name = m_settings.GetSpecificSettingsFileName();
    // Opened at the end so that tellg gives the size; the read position is moved back to the start
    // before reading.
    std::ifstream file(QFile::encodeName(name).constData(), std::ios::in | std::ios::binary | std::ios::ate);
    if (file.fail()) {
        s_applanixCommunicatorLog.error("Failed to load ZELK specific INS settings:\nfile " + name.toStdString() + " doesn't exist");
        return;
    }
    if (!file.is_open()) {
        s_applanixCommunicatorLog.error("Failed to load ZELK specific INS settings:\nunable to open file " + name.toStdString());
        return;
    }
    const std::streamoff size = file.tellg();
    // A failed tellg gives -1. The buffer is then empty and the size test below reports the
    // failure instead of a negative length being used.
    QByteArray bytes(int(size > 0 ? size : 0), '\0');
    file.seekg(0);
    if (size < 0 || !file.read(bytes.data(), bytes.size())) {
        s_applanixCommunicatorLog.error("Failed to load ZELK specific INS settings:\nunable to read from file " + name.toStdString());
        return;
    }
    if (GetParser()) GetParser()->AddStatusData(bytes);
}

void ApplanixCommunicator::SaveSpecificSettings(QByteArray record) {
    if (!IsOnOwnThread()) {
        // The lambda holds its own copy of the record, so the caller's buffer may go away before
        // the queued call runs.
        QMetaObject::invokeMethod(
            this, [this, record] { SaveSpecificSettings(record); }, Qt::QueuedConnection);
        return;
    }
    const QString name = m_settings.GetSpecificSettingsFileName();
    try {
        // Rejecting any other size keeps the existing file from being replaced by an incomplete
        // record.
        if (record.size() != kSpecificRecordSize) {
            s_applanixCommunicatorLog.error("Failed to save ZELK specific INS settings: the record is " + std::to_string(record.size()) +
                        " bytes, not 4096");
            return;
        }
        const QString folder = GetApplanixSettingsFolder();
        // Only logged, without leaving: opening the file below then fails and ends the attempt.
        if (!QDir().mkpath(folder))
            s_applanixCommunicatorLog.error("Failed to save ZELK specific INS settings: unable to create directory " + folder.toStdString());
        // Writes to a temporary file that takes the final name on commit, so a failure half-way
        // leaves the earlier settings as they were.
        QSaveFile file(name);
        if (name.isEmpty() || !file.open(QIODevice::WriteOnly)) {
            s_applanixCommunicatorLog.error("Failed to save ZELK specific INS settings: unable to open file " + name.toStdString());
            return;
        }
        // The parser hears of the record only once the whole file is in place.
        if (file.write(record) != record.size() || !file.commit()) {
            s_applanixCommunicatorLog.error("Failed to save ZELK specific INS settings:\nunable to write to file " + name.toStdString() +
                        "\n" + file.errorString().toStdString());
            return;
        }
        if (GetParser()) GetParser()->AddStatusData(record);
    } catch (const std::exception& e) {
        // Covers an exception whose text is null or empty, since adding a null pointer to a string
        // is undefined.
        s_applanixCommunicatorLog.error("Failed to save ZELK specific INS settings:\nunable to write to file " + name.toStdString() +
                    "\nexception: " + (e.what() && *e.what() ? e.what() : "Unknown exception"));
    }
}

// Replaces the settings file with a supplied record and keeps the previous one beside it under the
// extension org. Every failure adds a line to the reason, and the parser receives the record only
// if no step failed.
void ApplanixCommunicator::ImportSpecificSettings(QByteArray buffer) {
    if (!IsOnOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this, buffer] { ImportSpecificSettings(buffer); }, Qt::QueuedConnection);
        return;
    }
    // An empty buffer means there is nothing to import and is not an error; Load may pass one on.
    if (buffer.isEmpty()) return;
    QString reason;
    auto addReason = [&reason](const QString& line) {
        if (!reason.isEmpty()) reason += QLatin1Char('\n');
        reason += line;
    };
    bool ok = IsSpecificRecord(buffer, reason);
    const QString name = m_settings.GetSpecificSettingsFileName();
    if (ok) {
        // Swaps the last three characters, so a name ending in .bin gets a backup ending in .org.
        // This relies on a three-letter extension.
        const QString backup = name.left(name.size() - 3) + QStringLiteral("org");
        // An old backup has to go first because QFile::rename does not overwrite. If it cannot be
        // removed, the rename below fails as well and both lines appear in the reason.
        if (!name.isEmpty() && QFile::exists(backup) && !QFile::remove(backup)) {
            addReason(QStringLiteral("Failed to remove the existing .org file"));
            ok = false;
        }
        // Without an earlier file there is nothing to keep.
        bool kept = true;
        if (!name.isEmpty() && QFile::exists(name) && !QFile::rename(name, backup)) {
            ok = false;
            kept = false;
            addReason(QStringLiteral("Failed to rename existing sonar specific settings file from %1 to %2").arg(name, backup));
        }
        // Without a successful backup nothing is written, so the current file is not lost. If the
        // writing fails after the rename, the previous settings remain under the backup name.
        if (kept) {
            QSaveFile file(name);
            if (name.isEmpty() || !file.open(QIODevice::WriteOnly)) {
                ok = false;
                addReason(QStringLiteral("Failed to create new sonar specific settings file %1").arg(name));
            } else if (file.write(buffer) != buffer.size() || !file.commit()) {
                ok = false;
                addReason(QStringLiteral("Failed to write sonar specific settings to file %1").arg(name));
            }
        }
    }
    if (ok) {
        if (GetParser()) GetParser()->AddStatusData(buffer);
        return;
    }
    s_applanixCommunicatorLog.error("Failed to import ZELK specific INS settings\nReason: " + reason.toStdString());
}

// ---- operation requests

void ApplanixCommunicator::_OnOperationFailed(QString message) {
    s_applanixCommunicatorLog.error("Applanix device operation failed: " + message.toStdString());
    emit ControlError(message);
}

void ApplanixCommunicator::_OnConfigureOperationCompleted() {
    // Logging is requested before the data port is opened, and InitAndConfigCompleted follows both
    // requests.
    if (m_settings.autoStart) StartLogging();
    PreparePOSServer();
    emit InitAndConfigCompleted();
    _ReportConfigStatus(1);
}

std::shared_ptr<INSSetup> ApplanixCommunicator::_CurrentSetup() const {
    std::shared_ptr<INSSetup> setup = GetParser() ? GetParser()->GetINSSetup() : nullptr;
    // Falls back to an empty setup, so callers may dereference the result even before the device
    // has sent anything.
    return setup ? setup : std::make_shared<INSSetup>();
}

void ApplanixCommunicator::_ConnectOperationSignals(ApplanixOperation* operation) {
    connect(operation, &DeviceOperationProgress::Failed, this, &ApplanixCommunicator::_OnOperationFailed);
}

// Common path of all device operations: make builds the operation, wire adds connections
// particular to it, and then it is queued. Both callbacks run before this method returns, so they
// may capture the caller's locals by reference. A null result means that nothing was queued.
DeviceOperationProgress* ApplanixCommunicator::_Request(const char* slot,
                                                        const std::function<ApplanixOperation*()>& make,
                                                        const std::function<void(ApplanixOperation*)>& wire) {
    ApplanixOperation* operation = nullptr;
    try {
        operation = make();
    } catch (const std::exception& e) {
        // Called on the GUI thread: the reason goes to the log and to the caller, never the exception.
        const QString reason = QStringLiteral("%1: %2").arg(QLatin1String(slot), QString::fromStdString(e.what()));
        s_applanixCommunicatorLog.error("Applanix device operation refused: " + reason.toStdString());
        emit ControlError(reason);
        return nullptr;
    }
    if (!operation) return nullptr;
    // All connections must exist before the request: once handed over, the operation may finish or
    // fail before another statement runs here, and its signal would be missed.
    _ConnectOperationSignals(operation);
    if (wire) wire(operation);
    m_deviceOperator->RequestOperation(operation);
    return operation;
}

DeviceOperationProgress* ApplanixCommunicator::InitializeControlAndConfigure() {
    const Version v = GetFirmwareVersion();
    // Refusal for an unsupported version shows only as a log entry and a null result; ControlError
    // is not emitted.
    if (!IsFirmwareSupported(v)) {
        s_applanixCommunicatorLog.info("Invoking InitializeControl() when firmware version (" + std::to_string(v.major) + "." +
                   std::to_string(v.minor) + ") not supported. Aborting method...");
        return nullptr;
    }
    return _Request(
        "InitializeControlAndConfigure",
        [this] { return new ApplanixConfigureOperation(_CurrentSetup(), m_configurator); },
        [this](ApplanixOperation* op) {
            // Completion leads to the slot that starts logging and opens the ports, so after a
            // failure neither happens.
            connect(op, &DeviceOperationProgress::Completed, this, &ApplanixCommunicator::_OnConfigureOperationCompleted);
        });
}

bool ApplanixCommunicator::IsInstallationChanged(const INSSetup& next, const INSSetup& current) {
    // Compares values, not bytes: 0.0 and -0.0 count as equal, and a NaN on either side counts as
    // a change. The copies are needed because an offset such as 13 is not aligned for a float.
    auto floatsDiffer = [](const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            float x = 0, y = 0;
            std::memcpy(&x, a + from + 4 * k, 4);
            std::memcpy(&y, b + from + 4 * k, 4);
            if (!(x == y)) return true;
        }
        return false;
    };
    const auto g1 = next.GetGeneralInstallationParameters(), g0 = current.GetGeneralInstallationParameters();
    const std::uint8_t* a = RecordData(g1);
    const std::uint8_t* b = RecordData(g0);
    // Single-byte fields are compared directly. The offsets here and below are tied to the packed
    // layout of the records and must move with it.
    for (std::size_t offset : {10, 11, 12, 85})
        if (a[offset] != b[offset]) return true;
    // 18 floats from offset 13 cover bytes 13 to 84, ending just before the single byte at 85.
    if (floatsDiffer(a, b, 13, 18)) return true;
    const auto h1 = next.GetGAMSInstallationParams(), h0 = current.GetGAMSInstallationParams();
    // 7 floats from offset 10 cover bytes 10 to 37.
    if (floatsDiffer(RecordData(h1), RecordData(h0), 10, 7)) return true;
    const auto c1 = next.GetCentreOfRotationOffset(), c0 = current.GetCentreOfRotationOffset();
    for (int k = 0; k < 3; ++k)
        if (!(c1[k] == c0[k])) return true;
    return false;
}

DeviceOperationProgress* ApplanixCommunicator::Update(INSSetup setup) {
    SonarSpecificData record = setup.GetSonarSpecificData();
    // The caller may have edited the record, so its checksum is renewed before it is written out.
    UpdateRecordChecksum(record);
    // Saved independently of the device operation: the file is written even if the request is
    // refused or fails later.
    SaveSpecificSettings(QByteArray(reinterpret_cast<const char*>(RecordData(record)), kSpecificRecordSize));
    // Decided at the time of the request against the setup known now; the operation receives the
    // answer as a fixed flag.
    const bool changed = IsInstallationChanged(setup, *_CurrentSetup());
    const auto com7 = setup.GetCOMPortParameters(7);
    // This branch only logs the correction server in use and has no effect on the update.
    if (com7 && com7->inputSelect == COMPortParameters::InputRtkCorrections) {
        const BaseGPS1Setup base = setup.GetBaseGPS1Setup();
        s_applanixCommunicatorLog.info("Update POS setup, using RTK via Ethernet. RTK server address: (" + std::to_string(base.address[0]) +
                   "." + std::to_string(base.address[1]) + "." + std::to_string(base.address[2]) + "." +
                   std::to_string(base.address[3]) + "):" + std::to_string(base.port));
    }
    return _Request("Update", [this, setup, changed] {
        return new ApplanixUpdateOperation(setup, m_configurator, changed);
    });
}

DeviceOperationProgress* ApplanixCommunicator::RestoreFactorySettings(INSSystem system) {
    return _Request(
        "RestoreFactorySettings",
        [this, system] { return new ApplanixRestoreFactorySettingsOperation(m_configurator, system); },
        [this, system](ApplanixOperation* op) {
            // The file is replaced only after the device has finished its reset; a failed
            // operation leaves it untouched. With this object as context the lambda runs on the
            // communicator's thread, and it holds its own copy of the system.
            connect(op, &DeviceOperationProgress::Completed, this,
                    [this, system] { SaveSpecificSettings(BuildFactorySpecificRecord(system)); });
        });
}

DeviceOperationProgress* ApplanixCommunicator::PersistCurrentSettings() {
    return _Request("PersistCurrentSettings", [this] { return new ApplanixPersistSettingsOperation(m_configurator); });
}

DeviceOperationProgress* ApplanixCommunicator::ConfigureDefaultNmeaSettings() {
    return _Request("ConfigureDefaultNmeaSettings",
                    [this] { return new ApplanixConfigureNmeaOperation(_CurrentSetup(), m_configurator); });
}

DeviceOperationProgress* ApplanixCommunicator::ConfigureDefaultPPSOutputSettings() {
    return _Request("ConfigureDefaultPPSOutputSettings",
                    [this] { return new ApplanixConfigurePPSOutputOperation(_CurrentSetup(), m_configurator); });
}

DeviceOperationProgress* ApplanixCommunicator::Load(QByteArray nvmBuffer, QByteArray zelkSpecificBuffer) {
    return _Request(
        "Load",
        [this, nvmBuffer]() -> ApplanixOperation* {
            QString reason;
            // The exception is the way to refuse: _Request catches it, reports the reason through
            // ControlError and returns null.
            if (!ApplanixBufferOperation::CheckBuffer(nvmBuffer, reason)) throw std::invalid_argument(reason.toStdString());
            return new ApplanixBufferOperation(tr("Ensure stable connection to POS MV and retry."), nvmBuffer,
                                               m_configurator);
        },
        [this, zelkSpecificBuffer](ApplanixOperation* op) {
            // The sonar-specific part is imported only once the device has taken the main buffer,
            // so a failed load does not leave new file settings beside an old device
            // configuration.
            connect(op, &DeviceOperationProgress::Completed, this,
                    [this, zelkSpecificBuffer] { ImportSpecificSettings(zelkSpecificBuffer); });
        });
}

// Returns one label for each setting that differs from what is wanted, and an empty list when
// everything matches. All checks run, so the log names all differences at once.
std::vector<std::string> ApplanixCommunicator::RtkViaEthernetFailures(const INSSetup& setup, const QString& ip,
                                                                      std::uint16_t port, std::uint16_t inputType) {
    std::vector<std::string> failed;
    const auto com7 = setup.GetCOMPortParameters(7);
    if (!com7 || com7->inputSelect != COMPortParameters::InputRtkCorrections)
        failed.push_back("[Base GNSS1 input on Ethernet] ");
    const BaseGPS1Setup base = setup.GetBaseGPS1Setup();
    const std::uint8_t* b = RecordData(base);
    if (b[244] != 1) failed.push_back("[Base GNSS1 communication protocol] ");
    // Compared as text: the requested address must be written in plain dotted form without leading
    // zeros or spaces to match.
    const QString address = QStringLiteral("%1.%2.%3.%4").arg(b[245]).arg(b[246]).arg(b[247]).arg(b[248]);
    if (address != ip) failed.push_back("[IP number: " + ip.toStdString() + "] ");
    std::uint16_t basePort = 0, baseInput = 0;
    // Copied because the port lies at an odd offset.
    std::memcpy(&basePort, b + 249, 2);
    std::memcpy(&baseInput, b + 10, 2);
    if (basePort != port) failed.push_back("[Port number: " + std::to_string(port) + "] ");
    if (baseInput != inputType) failed.push_back("[Input type] ");
    const auto com2 = setup.GetCOMPortParameters(2);
    if (!com2 || com2->outputSelect != COMPortParameters::OutputNmea) failed.push_back("[NMEA output on COM] ");
    const auto nmea = setup.GetCom2NmeaDefinition();
    // A missing definition becomes a null pointer, which the next test checks before reading any
    // byte.
    const std::uint8_t* n = nmea ? RecordData(*nmea) : nullptr;
    if (!n || n[6] != 1 || !(n[1] & 0x02)) failed.push_back("[NMEA settings on COM] ");
    if (setup.GetRealTimeDataPortControl().GetGroups().count(112) == 0)
        failed.push_back("[NMEA output on real-time data port]");
    return failed;
}

DeviceOperationProgress* ApplanixCommunicator::EnsureRtkViaEthernet(QString ip, uint16_t port, uint16_t inputType) {
    const std::shared_ptr<INSSetup> setup = _CurrentSetup();
    const std::vector<std::string> failed = RtkViaEthernetFailures(*setup, ip, port, inputType);
    // Null here means that nothing has to be done. It is also the result of a refused request, but
    // that one emits ControlError as well.
    if (failed.empty()) {
        s_applanixCommunicatorLog.info("Settings for RTK via Ethernet are correct.");
        return nullptr;
    }
    std::string labels;
    for (const std::string& f : failed) labels += f;
    s_applanixCommunicatorLog.info("Set RTK via Ethernet: " + labels);
    // The setup that was checked is also the one handed to the operation, even if a newer one
    // arrives in between.
    return _Request("EnsureRtkViaEthernet", [this, setup, ip, port, inputType] {
        return new ApplanixSetRtkViaEthernetOperation(setup, ip, port, inputType, m_configurator);
    });
}

DeviceOperationProgress* ApplanixCommunicator::FindLocalIpAddress() {
    s_applanixCommunicatorLog.info("ApplanixCommunicator::FindLocalIpAddress");
    // Keeps the concrete type, because wire receives only the base pointer and the address signal
    // belongs to the derived class.
    ApplanixGetLocalIpAddressOperation* local = nullptr;
    return _Request(
        "FindLocalIpAddress",
        [this, &local] { return local = new ApplanixGetLocalIpAddressOperation(m_configurator); },
        [this, &local](ApplanixOperation*) {
            connect(local, &ApplanixGetLocalIpAddressOperation::LocalIpAddress, this, &PositionCommunicator::LocalIpAddress);
        });
}

DeviceOperationProgress* ApplanixCommunicator::SetRTKServer(QString ip, uint16_t port) {
    s_applanixCommunicatorLog.info("Set RTK server ip (" + ip.toStdString() + ") and port (" + std::to_string(port) + ")");
    return _Request("SetRTKServer", [this, ip, port] {
        return new ApplanixBaseGPS1SetupOperation(m_configurator, _CurrentSetup(), ip, port);
    });
}

void ApplanixCommunicator::InitiateCalibrationProcess(double headingErrorThreshold) {
    _Request(
        "InitiateCalibrationProcess",
        [this, headingErrorThreshold] { return new ApplanixInitCalibrationOperation(m_configurator, headingErrorThreshold); },
        [this](ApplanixOperation* op) {
            // Success is signalled only when the operation completes; a failure is reported
            // through ControlError and this signal stays out.
            connect(op, &DeviceOperationProgress::Completed, this, &PositionCommunicator::CalibrationProcessInitiated);
        });
}

void ApplanixCommunicator::StartCalibration() {
    // Only the common failure connection is made, so completion of this operation is not announced
    // from here.
    _Request("StartCalibration", [this] { return new ApplanixCalibrationOperation(1, m_configurator); });
}

// Requests no device operation; the cancellation is confirmed at once on the calling thread.
void ApplanixCommunicator::CancelCalibration() { emit CalibrationProcessCancelled(); }

#include "moc_ApplanixCommunicator.cpp"
