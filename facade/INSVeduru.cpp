#include "facade/INSVeduru.h"

#include "facade/api/UserNotice.h"
#include "model/SonarStatus.h"
#include "navigation/INSSetup.h"
#include "navigation/Tss1Input.h"
#include "navigation/records/INSStatus.h"
#include "services/SettingsKeys.h"

#include <QTimer>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& Log() { return log4cpp::Category::getInstance("INSVeduru"); }

constexpr uint64_t kRealTimePortBit = 0x800;
constexpr uint64_t kFirmwareBit = 0x200000;
constexpr uint64_t kComPortsBit = 0x20;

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

::NtripSettings ToStore(const NtripSettings& n)
{
    ::NtripSettings s;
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

INSVeduru::INSVeduru(IVeduruSignals* emitter, int txIntervalMs)
    : IINSVeduru(emitter), NTRIPVeduru(emitter), m_txTimer(new QTimer(this))
{
    ::NtripSettings stored = ToStore(m_ntrip);
    ReadNtripSettings(stored);
    m_ntrip = FromStore(stored, m_ntrip);
    m_txTimer->setInterval(txIntervalMs);
    m_txTimer->setSingleShot(false);
    connect(m_txTimer, &QTimer::timeout, this, &INSVeduru::_OnNtripTxTimeout);
}

INSVeduru::~INSVeduru()
{
    _WriteNtrip();
    m_txTimer->stop();
    delete m_txTimer;
    m_tss1.reset();
}

void INSVeduru::_WriteNtrip()
{
    WriteNtripSettings(ToStore(m_ntrip));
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
        Log().info("No position provider address configured: no INS communicator is created.");
    } else {
        // The communicator for the system's INS type joins here with the POS communicators.
        Log().info("No INS communicator available for the POS at %u.%u.%u.%u", (posAddress >> 24) & 0xFF,
                   (posAddress >> 16) & 0xFF, (posAddress >> 8) & 0xFF, posAddress & 0xFF);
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
        Log().info("INS integrated control is disabled.");
        c.integratedControl = false;
        ResetNtripClient();
        return;
    }
    if (c.firmwareMajor == 0 && c.firmwareMinor == 0 && c.firmwareBuild == 0)
        return;
    if (!c.statusBarEnabled)
        Log().info("INS Status Bar enabled.");
    c.statusBarEnabled = true;
    c.statusBarShown = true;
    c.firmwareSupported = c.integratedControl =
        c.firmwareMajor == 9 || c.firmwareMajor == 10 || (c.firmwareMajor == 11 && c.firmwareMinor <= 2);
    Log().info(std::string("INS integrated control is ") + (c.integratedControl ? "enabled." : "disabled."));
    if (c.integratedControl) {
        // InitializeControlAndConfigure of the communicator, with its failure to
        // _OnOperationFailed, joins here with the POS communicators.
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
    if ((flags & kFirmwareBit) && (m_changes & kRealTimePortBit)) {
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
    Log().info("Start using TSS1.");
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
    Log().info("Stop using TSS1.");
    emit ParserReady(nullptr);
    m_connection.insDataConnected = false;
    m_connection.tss1Active = 0;
    m_connection.tss1Port = 0;
    m_connection.tss1BaudRate = 0;
    m_tss1.reset();
    OnINSSystemChanged();
}

// ---- POS operations: each needs the communicator, which joins with the POS communicators;
// until then there is none and each does nothing.

void INSVeduru::StartLogging() {}
void INSVeduru::StopLogging() {}
void INSVeduru::PreparePOSServer() {}
void INSVeduru::StopPOSData() {}
std::shared_ptr<INSSetup> INSVeduru::GetINSSetup() { return nullptr; }
DeviceOperationProgress* INSVeduru::Load(QByteArray, QByteArray) { return nullptr; }
DeviceOperationProgress* INSVeduru::Update(const INSSetup&) { return nullptr; }
DeviceOperationProgress* INSVeduru::RestoreFactorySettings() { return nullptr; }
DeviceOperationProgress* INSVeduru::PersistCurrentSettings() { return nullptr; }
DeviceOperationProgress* INSVeduru::ConfigureDefaultNmeaSettings() { return nullptr; }
DeviceOperationProgress* INSVeduru::ConfigureDefaultPPSOutputSettings() { return nullptr; }
bool INSVeduru::ConnectAlignment(AliCaliMan*) { return false; }
DeviceOperationProgress* INSVeduru::EnsureRtkViaEthernet() { return nullptr; }

// ---- NTRIP

void INSVeduru::SetNtripSettings(const NtripSettings& settings)
{
    m_ntrip = settings;
    _WriteNtrip();
    _EmitNTRIP(ntrip_hint::kSettingsStored);
}

void INSVeduru::ResetNtripClient()
{
    _ResetNtripTxTimer(false);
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
    m_ntrip = fresh;
    _EmitNTRIP(ntrip_hint::kReset);
    _InitializeNTRIPClient();
}

void INSVeduru::FetchSources()
{
    _WriteNtrip();
}

void INSVeduru::Connect()
{
    m_ntrip.autoStart = true;
    _WriteNtrip();
}

void INSVeduru::QuickConnect()
{
    m_ntrip.autoStart = true;
    _WriteNtrip();
}

void INSVeduru::Disconnect()
{
    m_ntrip.autoStart = false;
    _WriteNtrip();
}

void INSVeduru::_InitializeNTRIPClient()
{
    // The NTRIP client joins here: created only with integrated control.
}

void INSVeduru::_CheckAutoStartNtripClient()
{
    if (!m_ntrip.idle || !m_ntrip.autoStart)
        return;
    _InitializeNTRIPClient();
}

void INSVeduru::_OnBytesWritten(uint64_t totalBytesWritten)
{
    m_ntrip.bytesWritten = totalBytesWritten;
    _EmitNTRIP(ntrip_hint::kBytesWritten);
}

void INSVeduru::_ResetNtripTxTimer(bool start)
{
    if (start)
        m_txTimer->start();
    else
        m_txTimer->stop();
}

void INSVeduru::_OnNtripTxTimeout() {}

}  // namespace zelk_gui_facade
