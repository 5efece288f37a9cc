#include "facade/INSVeduru.h"

#include "facade/api/UserNotice.h"
#include "model/SonarStatus.h"
#include "navigation/AliCaliMan.h"
#include "navigation/ApplanixCommunicator.h"
#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"
#include "navigation/NovatelCommunicator.h"
#include "navigation/NtripClient.h"
#include "navigation/Tss1Input.h"
#include "navigation/records/INSStatus.h"
#include "services/SettingsKeys.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <mutex>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& INSVeduruLog() { return log4cpp::Category::getInstance("INSVeduru"); }

constexpr uint64_t kRealTimePortBit = 0x800;
constexpr uint64_t kFirmwareBit = 0x200000;
constexpr uint64_t kComPortsBit = 0x20;
constexpr uint64_t kBaseGps1Bit = 0x40;
constexpr uint64_t kRtkViaEthernetBits = 0x10860;

QString AddressText(quint32 a)
{
    return QHostAddress(a).toString();
}

// An address the POS can connect to: valid, not broadcast, loopback or any-address.
bool UsableAddress(const QString& ip)
{
    const QHostAddress a(ip);
    return !a.isNull() && !a.isLoopback() && a != QHostAddress::Broadcast && a != QHostAddress::Any &&
           a != QHostAddress::AnyIPv4 && a != QHostAddress::AnyIPv6;
}

NtripSettings FromStore(const ::NtripSettings& s, NtripSettings n)
{
    n.autoStart = s.autoStart;
    n.server = s.server;
    n.port = static_cast<uint16_t>(s.port);
    n.user = s.userName;
    n.password = s.password;
    n.positionFromPOS = s.positionFromPOS;
    n.latitude = s.latitude;
    n.longitude = s.longitude;
    n.mountPoint = s.mountPoint;
    n.source = s.source;
    n.inputType = static_cast<uint16_t>(s.inputType);
    n.showHistory = s.showHistory;
    return n;
}

::NtripSettings ToStore(const NtripSettings& n, const QString& listenAddress)
{
    ::NtripSettings s;
    s.rtkServerListenAddress = listenAddress;
    s.autoStart = n.autoStart;
    s.server = n.server;
    s.port = n.port;
    s.userName = n.user;
    s.password = n.password;
    s.positionFromPOS = n.positionFromPOS;
    s.latitude = n.latitude;
    s.longitude = n.longitude;
    s.mountPoint = n.mountPoint;
    s.source = n.source;
    s.inputType = n.inputType;
    s.showHistory = n.showHistory;
    return s;
}

}  // namespace

struct INSVeduru::StoredNtrip {
    ::NtripSettings settings;
};

namespace {

// The credential store may not answer for long (a locked or silent keyring): its calls run on
// one thread of their own, in order; the GUI thread waits for an answer at most kStoreWaitMs and
// takes a later one when it comes.
constexpr int kStoreWaitMs = 100;

QThreadPool& StoreThread()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

}  // namespace

struct INSVeduru::StoreAnswer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    bool taken = false;  // applied, at once or later
    StoredNtrip settings;
};

void INSVeduru::_OffGuiThread(std::function<void(StoredNtrip&)> work, const StoredNtrip& given,
                              std::function<void(INSVeduru&, const StoredNtrip&)> apply)
{
    StoredNtrip input = given;
    auto answer = std::make_shared<StoreAnswer>();
    const QPointer<INSVeduru> self(this);
    StoreThread().start([answer, work, input, apply, self]() mutable {
        work(input);
        {
            std::lock_guard<std::mutex> lock(answer->mutex);
            answer->settings = input;
            answer->done = true;
        }
        answer->ready.notify_all();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer, apply, self] {
                if (!self || answer->taken)
                    return;
                answer->taken = true;
                apply(*self, answer->settings);
            },
            Qt::QueuedConnection);
    });
    std::unique_lock<std::mutex> lock(answer->mutex);
    if (!answer->ready.wait_for(lock, std::chrono::milliseconds(kStoreWaitMs), [&] { return answer->done; }))
        return;
    answer->taken = true;
    const StoredNtrip settings = answer->settings;
    lock.unlock();
    apply(*this, settings);
}

INSVeduru::INSVeduru(IVeduruSignals* emitter, int txIntervalMs, int retryMs)
    : IINSVeduru(emitter), NTRIPVeduru(emitter), m_ntripStatus(std::make_shared<NtripStatus>()),
      m_txTimer(new QTimer(this)), m_retryMs(retryMs)
{
    RegisterNavigationMetaTypes();
    // The settings file at once; the password from the credential store off this thread.
    ::NtripSettings stored = ToStore(m_ntrip, QString());
    ReadNtripSettings(stored, false);
    m_ntrip = FromStore(stored, m_ntrip);
    m_rtkListenAddress = stored.rtkServerListenAddress;
    m_storedNtrip.reset(new StoredNtrip{stored});
    _OffGuiThread([](StoredNtrip& n) { ReadNtripSettings(n.settings); }, StoredNtrip{stored},
                  [](INSVeduru& v, const StoredNtrip& read) { v._OnStoredNtripRead(read); });
    m_txTimer->setInterval(txIntervalMs);
    m_txTimer->setSingleShot(false);
    connect(m_txTimer, &QTimer::timeout, this, &INSVeduru::_OnNtripTxTimeout);
}

INSVeduru::~INSVeduru()
{
    _WriteNtrip();
    m_txTimer->stop();
    delete m_txTimer;
    delete m_communicator;
    delete m_ntripClient;
    m_ntripStatus.reset();
    m_tss1.reset();
}

void INSVeduru::_WriteNtrip()
{
    // Only changes are written: an exit never rewrites what was read, nor drops a secret.
    const ::NtripSettings current = ToStore(m_ntrip, m_rtkListenAddress);
    if (SameNtripSettings(current, m_storedNtrip->settings))
        return;
    _OffGuiThread([current](StoredNtrip& stored) { WriteNtripSettings(current, &stored.settings); }, *m_storedNtrip,
                  [](INSVeduru& v, const StoredNtrip& stored) {
                      *v.m_storedNtrip = stored;
                      v.m_ntrip.passwordNotRemembered = stored.settings.passwordNotStored;
                  });
}

void INSVeduru::_OnStoredNtripRead(const StoredNtrip& read)
{
    // The store's answer: the password, and what the files hold now (an old entry's password
    // may have moved into the store). A password the user typed meanwhile stays.
    const bool typed = m_ntrip.password != m_storedNtrip->settings.password;
    *m_storedNtrip = read;
    if (!typed) {
        m_ntrip.password = read.settings.password;
        m_ntrip.passwordNotRemembered = read.settings.passwordNotStored;
    }
    _EmitNTRIP(0x1FF);
}

void INSVeduru::_EmitINS(uint64_t hint)
{
    if (IINSVeduru::signalEmitter)
        emit IINSVeduru::signalEmitter->INSChanged(INSHint(hint));
}

void INSVeduru::_EmitNTRIP(uint64_t hint)
{
    if (NTRIPVeduru::signalEmitter)
        emit NTRIPVeduru::signalEmitter->NTRIPChanged(NTRIPHint(hint));
}

// ---- INS link

void INSVeduru::ConnectINS(quint32 posAddress)
{
    m_connection = INSConnectionInfo();
    if (posAddress == 0) {
        INSVeduruLog().info("No position provider address configured: no INS communicator is created.");
        OnINSSystemChanged();
        return;
    }
    PositionCommunicator* created = nullptr;
    switch (m_system.GetType()) {
    case 1:
        INSVeduruLog().info("Creating new Applanix Communicator");
        created = new ApplanixCommunicator(posAddress);
        break;
    case 2:
        INSVeduruLog().info("Novatel POS server");
        created = new NovatelCommunicator(posAddress);
        break;
    default:
        break;
    }
    if (created) {
        _DropCommunicator();
        m_communicator = created;
        m_posAddress = posAddress;
        // The parser is announced from the communicator's thread: an announcement that arrives
        // after this communicator was replaced names a deleted parser and is dropped.
        const uint64_t generation = ++m_communicatorGeneration;
        connect(created, &PositionCommunicator::ParserReady, this, [this, generation](IProcessPacketNode* parser) {
            if (generation != m_communicatorGeneration)
                return;
            emit ParserReady(parser);
            // A data port opened on the link before goes with the link to its new address.
            if (parser && m_readyGeneration != generation) {
                m_readyGeneration = generation;
                if (m_dataWanted && m_communicator)
                    m_communicator->PreparePOSServer();
            }
        });
        connect(created, &PositionCommunicator::ConfigStatus, this, &INSVeduru::ConfigStatus);
        connect(created, &PositionCommunicator::INSDataConnectionStatusChanged, this,
                &INSVeduru::_OnINSDataConnectionStatusChanged);
        connect(created, &PositionCommunicator::InitAndConfigCompleted, this, &INSVeduru::_CheckAutoStartNtripClient);
        connect(created, &PositionCommunicator::NmeaGGAReceived, this, &INSVeduru::_OnNmeaGGAReceived);
        created->StartThread();
        if (m_alignmentManager)
            _WireAlignment();
    }
    OnINSSystemChanged();
}

void INSVeduru::OnINSSystemChanged()
{
    m_connection.providerType = m_system.GetType();
    _CheckIntegratedControl();
    _EmitINS(INSHint::ConnectionChanged);
}

void INSVeduru::_CheckIntegratedControl()
{
    INSConnectionInfo& c = m_connection;
    if (c.integratedControl)
        return;
    if (c.providerType != 1) {
        INSVeduruLog().info("INS integrated control is disabled.");
        c.integratedControl = false;
        ResetNtripClient();
        return;
    }
    if (c.firmwareMajor == 0 && c.firmwareMinor == 0 && c.firmwareBuild == 0)
        return;
    if (!c.statusBarEnabled)
        INSVeduruLog().info("INS Status Bar enabled.");
    c.statusBarEnabled = true;
    c.statusBarShown = true;
    c.firmwareSupported = c.integratedControl =
        c.firmwareMajor == 9 || c.firmwareMajor == 10 || (c.firmwareMajor == 11 && c.firmwareMinor <= 2);
    INSVeduruLog().info(std::string("INS integrated control is ") + (c.integratedControl ? "enabled." : "disabled."));
    if (c.integratedControl) {
        if (m_communicator) {
            if (DeviceOperationProgress* op = m_communicator->InitializeControlAndConfigure())
                connect(op, &DeviceOperationProgress::Failed, this,
                        [this](QString failure, QString, QString help, QString details) {
                            _OnOperationFailed(failure, help, details);
                        });
        }
        _InitializeNTRIPClient();
    } else {
        UserNotice notice;
        notice.key = QStringLiteral("UnsupportedINSFirmware");
        notice.title = tr("Unsupported POS firmware");
        notice.text = tr("The connected POS' firmware version (%1.%2) is not supported. Please use PosView software "
                         "for POS MV control and setup.")
                          .arg(c.firmwareMajor)
                          .arg(c.firmwareMinor);
        notice.neverShowAgain = true;
        PostUserNotice(notice);
    }
}

void INSVeduru::_OnOperationFailed(const QString& failure, const QString& help, const QString& details)
{
    QString message = failure;
    if (!help.isEmpty())
        message += QStringLiteral("\n") + help;
    if (!details.isEmpty())
        message += QStringLiteral("\nDetails: ") + details;
    m_statusInfo.message = message;
    _EmitINS(INSHint::StatusInfoChanged);
}

void INSVeduru::OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags)
{
    if (!setup)
        return;
    // A notice may bring the firmware together with the first real-time port set-up; a repeat of
    // the known version is still dropped whole.
    if ((flags & kFirmwareBit) && ((m_changes | flags) & kRealTimePortBit)) {
        const Version v = setup->GetFirmwareVersion();
        if (v.major == m_connection.firmwareMajor && v.minor == m_connection.firmwareMinor &&
            v.third == m_connection.firmwareBuild)
            return;
        m_connection.firmwareMajor = v.major;
        m_connection.firmwareMinor = v.minor;
        m_connection.firmwareBuild = v.third;
        OnINSSystemChanged();
    }
    if ((flags & kComPortsBit) && !setup->HasRtkViaEthernetInput() && !m_ntrip.idle && m_connectRequested)
        Disconnect();
    m_changes |= flags;
    PositionVeduruBase::OnINSSetupChanged(setup, flags);
}

void INSVeduru::OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags)
{
    if (!status)
        return;
    if (flags & 0x10)
        m_statusInfo.logging = status->loggingStatus == 7 && !status->loggingStatusText.empty();
    if ((flags & 0x1000) && status->rtkLastValue != 0) {
        _ResetNtripTxTimer(true);
        _OnBytesWritten(status->rtkRunningTotal);
    }
}

// ---- status texts

void INSVeduru::OnSonarStatusChanged(std::shared_ptr<SonarStatus> status, uint64_t flags)
{
    if (!status)
        return;
    if (flags & SonarStatus::kNavigationConfigStatusBit)
        _UpdateControlStatus(status->codes[SonarStatus::NavigationConfigStatus]);
    if (flags & SonarStatus::kNavigationDataBit)
        _UpdateDataStatus(*status);
    bool configChanged = false;
    if (flags & SonarStatus::kNavigationConfigWarningBit)
        configChanged = _UpdateConfigStatus(status->codes[SonarStatus::NavigationConfigWarning]);
    if ((flags & (SonarStatus::kNavigationConfigStatusBit | SonarStatus::kNavigationDataBit)) || configChanged)
        _EmitINS(INSHint::StatusInfoChanged);
}

void INSVeduru::_UpdateControlStatus(uint8_t state)
{
    m_controlPortState = state;
    INSStatusPart& p = m_statusInfo.controlStatus;
    p.lines.clear();
    if (!m_connection.integratedControl) {
        p.header.clear();
        return;
    }
    p.header = QStringLiteral("POS server configuration:");
    switch (state) {
    case 0: p.lines << QStringLiteral("Not started"); break;
    case 1: p.header.clear(); break;
    case 2: p.lines << QStringLiteral("Waiting for connection to control port"); break;
    case 3: p.lines << QStringLiteral("Failed! Control port connection timeout. Is the POS"); break;
    case 4: p.lines << QStringLiteral("Failed! POS host not found. Is the host address correct?"); break;
    case 5:
        p.lines << QStringLiteral("Failed! Control Port connection refused.")
                << QStringLiteral("Please check if other controlers are connected")
                << QStringLiteral("and/or try again in 30 seconds.");
        break;
    case 6: p.lines << QStringLiteral("Failed! Control Port connection error"); break;
    case 7: p.lines << QStringLiteral("Failed! Communication error"); break;
    case 8: p.lines << QStringLiteral("Failed! An error occurred performing the operation"); break;
    case 9: p.lines << QStringLiteral("Failed! Control Port connection closed"); break;
    default: break;
    }
}

bool INSVeduru::_UpdateConfigStatus(uint8_t b)
{
    INSStatusPart& p = m_statusInfo.configStatus;
    const QString oldHeader = p.header;
    const QStringList oldLines = p.lines;
    const QString lead = QStringLiteral("Please ensure these POS settings:");
    auto item = [](const char* text) { return QStringLiteral(" - ") + QString::fromLatin1(text); };
    const char* N = "Navigation mode = Navigate";
    const char* T = "Time tag 1 or 2 must be GPS or UTC";
    const char* G13 = "Output groups 1 and 3 on the Real-Time Data Port";
    const char* G1 = "Output group 1 on the Real-Time Data Port";
    const char* G3 = "Output group 3 on the Real-Time Data Port";
    p.header.clear();
    p.lines.clear();
    if (b == 0) {
    } else if (b & 0x01) {
        p.header = QStringLiteral("Unable to bind to UDP port 5600");
        p.lines << lead << item(N) << item(T) << item(G13);
    } else if (b & (0x80 | 0x04 | 0x20)) {
        p.header = QStringLiteral("Missing information on POS configuration");
        p.lines << lead;
        if (b & 0x80)
            p.lines << item(N);
        if (b & 0x04)
            p.lines << item(T);
        if (b & 0x20)
            p.lines << item(G13);
    } else {
        p.header = lead;
        if (b & 0x40)
            p.lines << item(N);
        if (b & 0x02)
            p.lines << item(T);
        if ((b & 0x08) && (b & 0x10))
            p.lines << item(G13);
        else if (b & 0x08)
            p.lines << item(G1);
        else if (b & 0x10)
            p.lines << item(G3);
    }
    return p.header != oldHeader || p.lines != oldLines;
}

void INSVeduru::_UpdateDataStatus(const SonarStatus& status)
{
    INSStatusPart& p = m_statusInfo.dataStatus;
    const uint8_t d = status.codes[SonarStatus::NavigationData];
    const bool hadData = status.codes[SonarStatus::NavigationDataSeen] != 0;
    const int32_t w = static_cast<int32_t>(status.GetValue32(SonarStatus::NavigationValue));
    p.header.clear();
    p.lines.clear();
    auto set = [&p](const char* text, const char* shortText, uint16_t level, uint16_t colour) {
        p.text = QString::fromLatin1(text);
        p.shortText = QString::fromLatin1(shortText);
        p.level = level;
        p.colour = colour;
    };
    switch (d) {
    case 1: set("Normal POS data", "Normal", 5, 8); break;
    case 2: set("Waiting for POS data", "Waiting", 6, 12); break;
    case 3: set("Not connected for INS data.\nStart data in INS Tools.", "Disconnected", 3, 7); break;
    case 4: set("Unable to bind to UDP port 5602", "Error", 3, 7); break;
    case 5:
        if (hadData)
            set("No more POS data.\nCheck the connection.", "Timeout", 3, 7);
        else
            set("No POS data.\nCheck the connection.", "Not Connected", 3, 7);
        break;
    default: set("None", "None", 0, 0); break;
    }
    if (d == 1 && w != 0) {
        p.shortText = QStringLiteral("Attention");
        p.level = 6;
        p.colour = 18;
        p.header = QStringLiteral("Limited stabilization:");
        QString line;
        switch (w) {
        case 1: line = QStringLiteral("POS data almost too soon"); break;
        case 2: line = QStringLiteral("POS data almost too late"); break;
        case 3: line = QStringLiteral("POS data too soon"); break;
        case 4: line = QStringLiteral("POS data too late"); break;
        case 5:
            line = QStringLiteral("Roll exceeds limits");
            p.text = line;
            break;
        default: line = p.text; break;
        }
        p.lines << line;
    }
    if (m_controlPortState != 1) {
        if (d == 1)
            p.header = QStringLiteral("Limited stabilization:");
        else if (d != 0)
            p.header = QStringLiteral("Stabilization switched off:");
        if (d != 0)
            p.lines << QStringLiteral("POS configuration incomplete");
    } else if (d >= 2 && d <= 5) {
        p.header = QStringLiteral("Stabilization switched off:");
        switch (d) {
        case 2: p.lines << QStringLiteral("Waiting for POS data"); break;
        case 3: p.lines << QStringLiteral("Not connected for INS data.<br/>- Please start data in INS Tools."); break;
        case 4: p.lines << QStringLiteral("Unable to bind to UDP port 5602"); break;
        default:
            p.lines << (hadData ? QStringLiteral("No more POS data.<br/>- Please check the connection.")
                                : QStringLiteral("No POS data.<br/>- Please check the connection."));
            break;
        }
    }
    const bool roll = status.codes[SonarStatus::RollCompensation] != 0;
    const bool pitch = status.codes[SonarStatus::PitchCompensation] != 0;
    const bool pitchAvailable = status.codes[SonarStatus::NavigationDataSeen + 1] != 0;
    p.mode = pitchAvailable ? QStringLiteral("Roll/Pitch Stab") : QStringLiteral("Roll Stab");
    if (roll && !pitch)
        p.mode = QStringLiteral("Roll Stab");
    else if (pitch && !roll)
        p.mode = QStringLiteral("Pitch Stab");
}

// ---- TSS1

void INSVeduru::StartTss1(int port, int baudRate)
{
    INSVeduruLog().info("Start using TSS1.");
    _DropCommunicator();
    ++m_communicatorGeneration;
    m_connection.insDataConnected = false;
    m_connection.providerType = 0;
    m_tss1 = std::make_unique<Tss1Input>();
    const Tss1Settings stored = ReadTss1Settings();
    m_tss1->Configure(port, baudRate, stored.port == port ? stored.device : std::string());
    m_connection.tss1Active = 1;
    m_connection.tss1Port = port;
    m_connection.tss1BaudRate = baudRate;
    OnINSSystemChanged();
    emit ParserReady(m_tss1->GetParserNode());
}

void INSVeduru::StopTss1()
{
    INSVeduruLog().info("Stop using TSS1.");
    emit ParserReady(nullptr);
    m_connection.insDataConnected = false;
    m_connection.tss1Active = 0;
    m_connection.tss1Port = 0;
    m_connection.tss1BaudRate = 0;
    m_tss1.reset();
    OnINSSystemChanged();
}

// ---- POS operations: nothing without a communicator

void INSVeduru::StartLogging()
{
    if (m_communicator)
        m_communicator->StartLogging();
}

void INSVeduru::StopLogging()
{
    if (m_communicator)
        m_communicator->StopLogging();
}

void INSVeduru::PreparePOSServer()
{
    m_dataWanted = true;
    // A communicator still starting opens the port once its sockets exist.
    if (m_communicator && m_readyGeneration == m_communicatorGeneration)
        m_communicator->PreparePOSServer();
}

void INSVeduru::StopPOSData()
{
    m_dataWanted = false;
    if (m_communicator)
        m_communicator->StopPOSData();
}

std::shared_ptr<INSSetup> INSVeduru::GetINSSetup()
{
    if (!m_communicator || !m_communicator->GetParser())
        return nullptr;
    return m_communicator->GetParser()->GetINSSetup();
}

DeviceOperationProgress* INSVeduru::Load(QByteArray a, QByteArray b)
{
    return m_communicator ? m_communicator->Load(a, b) : nullptr;
}

DeviceOperationProgress* INSVeduru::Update(const INSSetup& setup)
{
    return m_communicator ? m_communicator->Update(setup) : nullptr;
}

DeviceOperationProgress* INSVeduru::RestoreFactorySettings()
{
    return m_communicator ? m_communicator->RestoreFactorySettings(m_system) : nullptr;
}

DeviceOperationProgress* INSVeduru::PersistCurrentSettings()
{
    return m_communicator ? m_communicator->PersistCurrentSettings() : nullptr;
}

DeviceOperationProgress* INSVeduru::ConfigureDefaultNmeaSettings()
{
    return m_communicator ? m_communicator->ConfigureDefaultNmeaSettings() : nullptr;
}

DeviceOperationProgress* INSVeduru::ConfigureDefaultPPSOutputSettings()
{
    return m_communicator ? m_communicator->ConfigureDefaultPPSOutputSettings() : nullptr;
}

bool INSVeduru::ConnectAlignment(AliCaliMan* manager)
{
    if (!m_communicator || !manager)
        return false;
    if (m_alignmentManager && m_alignmentManager != manager)
        disconnect(m_alignmentManager, nullptr, this, nullptr);
    m_alignmentManager = manager;
    _WireAlignment();
    return true;
}

void INSVeduru::_WireAlignment()
{
    AliCaliMan* manager = m_alignmentManager;
    PositionCommunicator* c = m_communicator;
    if (!manager || !c)
        return;
    const auto unique = Qt::UniqueConnection;
    connect(c, &PositionCommunicator::INSStatusChanged, manager, &AliCaliMan::OnINSStatusChanged, unique);
    connect(c, &PositionCommunicator::INSSetupChanged, manager, &AliCaliMan::OnINSSetupChanged, unique);
    connect(c, &PositionCommunicator::CalibrationProcessInitiated, manager, &AliCaliMan::OnCalibrationProcessInitiated,
            unique);
    connect(c, &PositionCommunicator::ControlError, this, &INSVeduru::_OnControlError, unique);
    connect(c, &PositionCommunicator::CalibrationProcessCancelled, manager, &AliCaliMan::OnCalibrationCancelled, unique);
    connect(manager, &AliCaliMan::InitiateCalibrationProcess, c, &PositionCommunicator::InitiateCalibrationProcess,
            unique);
    connect(manager, &AliCaliMan::StartCalibration, c, &PositionCommunicator::StartCalibration, unique);
    connect(manager, &AliCaliMan::CancelCalibration, c, &PositionCommunicator::CancelCalibration, unique);
    connect(manager, &AliCaliMan::CommitAlignment, this, &INSVeduru::_OnCommitAlignment, unique);
}

// Only the errors of the calibration requests concern the alignment manager: their operations'
// failures and refusals.
void INSVeduru::_OnControlError(QString error)
{
    static const char* const kCalibration[] = {"Init POS calibration operation", "Start POS calibration operation",
                                               "InitiateCalibrationProcess:", "StartCalibration:"};
    bool calibration = false;
    for (const char* prefix : kCalibration)
        calibration = calibration || error.startsWith(QLatin1String(prefix));
    if (calibration && m_alignmentManager)
        m_alignmentManager->OnCalibrationError(error);
}

void INSVeduru::_OnCommitAlignment(OffsetsVector v)
{
    const std::shared_ptr<INSSetup> setup = GetINSSetup();
    if (!setup)
        return;
    setup->SetGamsBaselineVector({v.x, v.y, v.z});
    Update(*setup);
}

void INSVeduru::_DropCommunicator()
{
    delete m_communicator;
    m_communicator = nullptr;
    // The operation of a pending announcement went with it.
    ++m_rtkInfoAttempt;
    m_sendingRtkInfo = false;
}

void INSVeduru::_OnINSDataConnectionStatusChanged(INSDataConnection::Status status)
{
    const bool before = m_connection.insDataConnected;
    const bool answeredBefore = m_connection.posAnswering;
    if (before) {
        if (uint64_t(status) == 0)
            m_connection.insDataConnected = false;
    } else if (uint64_t(status) & 0x1) {
        m_connection.insDataConnected = true;
    }
    // The POS answers while its data arrives; the link's watchdog takes that back after a silence.
    m_connection.posAnswering = (uint64_t(status) & INSDataConnection::Receiving) != 0;
    if (m_connection.insDataConnected != before || m_connection.posAnswering != answeredBefore)
        _EmitINS(INSHint::ConnectionChanged);
}

// ---- NTRIP

void INSVeduru::SetNtripSettings(const NtripSettings& settings)
{
    m_ntrip = settings;
    _WriteNtrip();
    _EmitNTRIP(ntrip_hint::kSettingsStored);
}

NtripSource INSVeduru::_SelectedSource() const
{
    NtripSource s;
    s.mountpoint = m_ntrip.mountPoint;
    s.description = m_ntrip.source;
    s.inputType = m_ntrip.inputType;
    return s;
}

void INSVeduru::ResetNtripClient()
{
    _ResetNtripTxTimer(false);
    delete m_ntripClient;
    m_ntripClient = nullptr;
    m_connectRequested = false;
    NtripSettings fresh;
    fresh.server = m_ntrip.server;
    fresh.port = m_ntrip.port;
    fresh.mountPoint = m_ntrip.mountPoint;
    fresh.source = m_ntrip.source;
    fresh.inputType = m_ntrip.inputType;
    fresh.user = m_ntrip.user;
    fresh.password = m_ntrip.password;
    fresh.positionFromPOS = m_ntrip.positionFromPOS;
    if (!m_ntrip.positionFromPOS) {
        fresh.latitude = m_ntrip.latitude;
        fresh.longitude = m_ntrip.longitude;
    }
    fresh.passwordNotRemembered = m_ntrip.passwordNotRemembered;
    m_ntrip = fresh;
    _EmitNTRIP(ntrip_hint::kReset);
    _InitializeNTRIPClient();
}

void INSVeduru::FetchSources()
{
    _WriteNtrip();
    if (!m_ntripClient)
        return;
    m_connectRequested = false;
    m_ntripClient->FetchSources(m_ntrip.server, m_ntrip.port, !m_ntrip.positionFromPOS, m_ntrip.latitude,
                                m_ntrip.longitude);
}

void INSVeduru::Connect()
{
    m_ntrip.autoStart = true;
    _WriteNtrip();
    if (!m_ntripClient)
        return;
    m_connectRequested = true;
    m_ntripClient->Connect(_SelectedSource(), m_ntrip.user, m_ntrip.password, !m_ntrip.positionFromPOS,
                           m_ntrip.latitude, m_ntrip.longitude);
    _ResetNtripTxTimer(true);
}

void INSVeduru::QuickConnect()
{
    m_ntrip.autoStart = true;
    _WriteNtrip();
    if (!m_ntripClient)
        return;
    m_connectRequested = true;
    m_ntripClient->QuickConnect(m_ntrip.server, m_ntrip.port, _SelectedSource(), m_ntrip.user, m_ntrip.password,
                                !m_ntrip.positionFromPOS, m_ntrip.latitude, m_ntrip.longitude);
    _ResetNtripTxTimer(true);
}

void INSVeduru::Disconnect()
{
    m_ntrip.autoStart = false;
    _WriteNtrip();
    if (!m_ntripClient)
        return;
    m_connectRequested = false;
    m_ntripClient->Disconnect();
    _ResetNtripTxTimer(false);
}

DeviceOperationProgress* INSVeduru::EnsureRtkViaEthernet()
{
    if (!m_communicator)
        return nullptr;
    if ((m_changes & kRtkViaEthernetBits) == kRtkViaEthernetBits && m_ntrip.rtkServerStarted &&
        UsableAddress(m_ntrip.rtkServerIp))
        return m_communicator->EnsureRtkViaEthernet(m_ntrip.rtkServerIp, m_ntrip.rtkServerPort, m_ntrip.inputType);
    // One retry at a time: repeated requests while the set-up is incomplete configure the POS once.
    if (!m_rtkEthernetRetryPending) {
        m_rtkEthernetRetryPending = true;
        QTimer::singleShot(m_retryMs, this, [this] {
            m_rtkEthernetRetryPending = false;
            EnsureRtkViaEthernet();
        });
    }
    return nullptr;
}

void INSVeduru::_InitializeNTRIPClient()
{
    if (!m_connection.integratedControl || m_ntripClient)
        return;
    m_ntripClient = new NtripClient();
    // The relay listens on the configured address, by default on the local end of the route to
    // the POS; that address is the one announced.
    m_ntripClient->SetRtkServerPeer(m_posAddress ? AddressText(m_posAddress) : QString(), m_rtkListenAddress);
    connect(m_ntripClient, &NtripClient::NtripStatusChanged, this, &INSVeduru::_OnNtripStatusChanged);
    connect(m_ntripClient, &NtripClient::NtripClientLostConnection, this, &INSVeduru::_CheckAutoStartNtripClient);
    m_ntripClient->Start();
}

void INSVeduru::_OnNtripStatusChanged(std::shared_ptr<NtripStatus> incoming, NtripStatusHint::Hint hint)
{
    if (!incoming)
        return;
    auto status = std::make_shared<NtripStatus>(*incoming);
    status->reservedFlag = m_ntripStatus->reservedFlag;
    status->reservedText = m_ntripStatus->reservedText;
    m_ntripStatus = status;
    emit NtripStatusChanged(status, hint);
    const uint32_t h = hint;
    if (h & NtripStatusHint::Message)
        _OnNTRIPClientNotify(QString::fromStdString(status->statusMessage));
    if ((h & NtripStatusHint::Initialized) && status->initialized)
        _OnNtripClientInitialized();
    if (h & NtripStatusHint::ConnectionState)
        _OnNTRIPClientConnectionChange(status->connectionState);
    if (h & NtripStatusHint::BytesReceived)
        _OnBytesReceived(uint64_t(status->bytesReceived));
    if ((h & NtripStatusHint::RtkServerStarted) && status->rtkServerRunning)
        _OnRTKServerStarted(status->rtkServerPort);
    if ((h & NtripStatusHint::RtkClientError) && !status->rtkClientError.empty())
        _SendRTKServerInfo();
}

void INSVeduru::_OnNTRIPClientNotify(QString msg)
{
    m_ntrip.messages.append(msg);
    _EmitNTRIP(ntrip_hint::kNotice);
}

void INSVeduru::_OnNtripClientInitialized()
{
    m_ntrip.clientInitialized = true;
    m_ntrip.idle = true;
    connect(m_ntripClient, &NtripClient::SourceTableReceived, this, &INSVeduru::_OnNTRIPSourceTableReceived,
            Qt::UniqueConnection);
    _EmitNTRIP(ntrip_hint::kInitialized);
    _CheckAutoStartNtripClient();
}

void INSVeduru::_OnNTRIPClientConnectionChange(uint8_t c)
{
    if (m_ntrip.clientInitialized && c == 0) {
        m_ntrip.idle = true;
        m_ntrip.disconnected = true;
        m_ntrip.connectionText = tr("Disconnected");
    } else {
        m_ntrip.idle = false;
        m_ntrip.disconnected = c == 0;
        m_ntrip.connectionText = c == 2 ? tr("Connected") : tr("Disconnected");
    }
    _EmitNTRIP(ntrip_hint::kConnection);
}

void INSVeduru::_OnNTRIPSourceTableReceived(NtripSourceList sources)
{
    m_ntrip.sources = std::move(sources);
    _EmitNTRIP(ntrip_hint::kSourceTable);
}

void INSVeduru::_OnBytesReceived(uint64_t totalBytesReceived)
{
    m_ntrip.bytesReceived = totalBytesReceived;
    _EmitNTRIP(ntrip_hint::kBytesReceived);
}

void INSVeduru::_OnBytesWritten(uint64_t totalBytesWritten)
{
    m_ntrip.bytesWritten = totalBytesWritten;
    _EmitNTRIP(ntrip_hint::kBytesWritten);
}

void INSVeduru::_CheckAutoStartNtripClient()
{
    if (!m_ntrip.idle || !m_ntrip.autoStart)
        return;
    if (!m_ntripClient || !m_ntrip.clientInitialized) {
        _InitializeNTRIPClient();
        return;
    }
    if (m_ntrip.HasAccessData()) {
        if (!m_ntrip.firstGgaReceived) {
            INSVeduruLog().info("Auto-start of NTRIP Client pending position from POS.");
            return;
        }
        INSVeduruLog().info("Auto starting the NTRIP Client.");
        _EmitNTRIP(ntrip_hint::kAutoStartDue);
        return;
    }
    INSVeduruLog().warn("Could not auto start the NTRIP Client - missing information!");
    UserNotice notice;
    notice.title = tr("NTRIP Client Not Connected");
    notice.text = tr("Auto starting the NTRIP Client failed!\nMissing information from user.\nPlease open the NTRIP "
                     "Client.");
    PostUserNotice(notice);
}

void INSVeduru::_OnNmeaGGAReceived(std::shared_ptr<NmeaGGA> gga)
{
    if (!gga)
        return;
    if (m_ntripClient) {
        m_ntripClient->UpdateNmeaGGA(gga);
        if (!m_ntrip.firstGgaReceived) {
            m_ntrip.firstGgaReceived = true;
            _EmitNTRIP(ntrip_hint::kFirstGga);
            _CheckAutoStartNtripClient();
        }
    }
    if (m_ntrip.positionFromPOS) {
        m_ntrip.latitude = ParseGgaLatitude(*gga);
        m_ntrip.longitude = ParseGgaLongitude(*gga);
        _EmitNTRIP(ntrip_hint::kPositionFromGga);
    }
}

void INSVeduru::_OnRTKServerStarted(uint16_t port)
{
    m_ntrip.rtkServerStarted = true;
    m_ntrip.rtkServerPort = port;
    _SendRTKServerInfo();
}

void INSVeduru::_SendRTKServerInfo()
{
    if (m_sendingRtkInfo || !m_communicator)
        return;
    m_sendingRtkInfo = true;
    // The address the relay is bound to: the POS connects there.
    const QString ip = m_ntripClient ? m_ntripClient->RtkServerListenAddress().toString() : QString();
    _SendRTKServerInfo(ip);
}

void INSVeduru::_RetryRtkServerInfo(bool loud)
{
    const char* text = "Could not send info on RTK server IP and port. Will retry in 2 seconds.";
    if (loud)
        INSVeduruLog().warn(text);
    else
        INSVeduruLog().debug(text);
    m_sendingRtkInfo = false;
    QTimer::singleShot(m_retryMs, this, [this] { _SendRTKServerInfo(); });
}

void INSVeduru::_SendRTKServerInfo(QString ip)
{
    const bool usable = UsableAddress(ip);
    if (!(m_changes & kBaseGps1Bit) || !usable) {
        // One error and one warning per cause; the retries that follow for it are debug lines.
        const QString cause = usable ? QStringLiteral("setup") : QStringLiteral("address ") + ip;
        const bool first = cause != m_rtkInfoProblem;
        m_rtkInfoProblem = cause;
        if (!usable) {
            const std::string text = "Could not find a proper IP address for the RTK server: " + ip.toStdString();
            if (first)
                INSVeduruLog().error(text);
            else
                INSVeduruLog().debug(text);
        }
        _RetryRtkServerInfo(first);
        return;
    }
    m_rtkInfoProblem.clear();
    if (m_ntripStatus->rtkClientCount > 0 && !m_ntripStatus->reservedFlag) {
        m_sendingRtkInfo = false;
        return;
    }
    if (!m_communicator) {
        m_sendingRtkInfo = false;
        return;
    }
    DeviceOperationProgress* op = m_communicator->SetRTKServer(ip, m_ntrip.rtkServerPort);
    m_ntrip.rtkServerIp = ip;
    m_ntripStatus->reservedText = ip.toStdString();
    _EmitNTRIP(ntrip_hint::kRtkServerAnnounced);
    if (!op) {
        m_sendingRtkInfo = false;
        return;
    }
    // Its end, however it comes (the operation may go with its communicator), allows the next.
    const uint64_t attempt = ++m_rtkInfoAttempt;
    connect(op, &DeviceOperationProgress::Failed, this, [this, ip, attempt] {
        INSVeduruLog().error("Failed to send RTK server info, RTK server ip = " + ip.toStdString());
        if (attempt == m_rtkInfoAttempt)
            m_sendingRtkInfo = false;
    });
    connect(op, &DeviceOperationProgress::Completed, this, [this, attempt] {
        if (attempt == m_rtkInfoAttempt)
            m_sendingRtkInfo = false;
    });
    connect(op, &QObject::destroyed, this, [this, attempt] {
        if (attempt == m_rtkInfoAttempt)
            m_sendingRtkInfo = false;
    });
}

void INSVeduru::_ResetNtripTxTimer(bool start)
{
    if (start)
        m_txTimer->start();
    else
        m_txTimer->stop();
    m_ntripStatus->reservedFlag = false;
    emit NtripStatusChanged(m_ntripStatus, NtripStatusHint::Hint(0x800));
}

void INSVeduru::_OnNtripTxTimeout()
{
    if (m_connectRequested && m_ntripClient && m_ntripClient->IsReceivingCorrections()) {
        m_ntripStatus->reservedFlag = true;
        emit NtripStatusChanged(m_ntripStatus, NtripStatusHint::Hint(0x800));
        INSVeduruLog().warn("Transmission of RTK data timed out. Will try to reset the connection.");
        _SendRTKServerInfo();
    } else if (m_ntripStatus->reservedFlag) {
        m_ntripStatus->reservedFlag = false;
        emit NtripStatusChanged(m_ntripStatus, NtripStatusHint::Hint(0x800));
    }
}

}  // namespace zelk_gui_facade

#include "moc_INSVeduru.cpp"
