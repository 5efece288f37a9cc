#include "services/SettingsKeys.h"

#include "services/CredentialStore.h"
#include "services/SettingRange.h"
#include "services/SettingsStore.h"
#include "services/SonarModelCatalogue.h"


#include <cmath>

const char* const kDefaultNavigationAddress = "192.168.53.100";
const char* const kDefaultCommandPeerAddress = "192.168.53.10";
const char* const kDefaultNetworkRotatorAddress = "192.168.53.145";

namespace {
// The most records the arrays of the stores may hold; a larger size is refused (logged).
constexpr int kMaxLastUsedSonars = 256;
constexpr int kMaxPitchBounds = 64;
}  // namespace

namespace {

const QString kNtripSecretKey = QStringLiteral("ntrip");

// One key of the GUI store's general section or of a group.
QVariant Gui(const QString& group, const QString& key, const QVariant& defaultValue)
{
    return ReadSetting(group, key, defaultValue);
}

QVariant GuiTop(const QString& key, const QVariant& defaultValue)
{
    return OpenGuiSettings()->value(key, defaultValue);
}

QVariant Leakage(const QString& group, const QString& key, const QVariant& defaultValue)
{
    SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
    s->beginGroup(group);
    return s->value(key, defaultValue);
}

QVariant Factory(const QString& group, const QString& key, const QVariant& defaultValue)
{
    SettingsPtr s = OpenFactorySettings();
    s->beginGroup(group);
    return s->value(key, defaultValue);
}

QVariant Rotator(const QString& group, const QString& key, const QVariant& defaultValue)
{
    SettingsPtr s = OpenRotatorSettings();
    s->beginGroup(group);
    return s->value(key, defaultValue);
}

QString PresetButtonsKey(int sonarKind) { return SonarKindName(sonarKind) + QStringLiteral("_visible_buttons"); }

}  // namespace

uint32_t Ipv4ToNumber(const QString& address)
{
    const QStringList parts = address.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    uint32_t n = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const unsigned byte = part.toUInt(&ok, 10);
        if (!ok || byte > 255)
            return 0;
        n = (n << 8) | byte;
    }
    return n;
}

// ---------------------------------------------------------------- GUI store

bool ReadSingleToggledPanelItem() { return GuiTop(QStringLiteral("single_toggled_panel_item"), false).toBool(); }
bool ReadEnableEmulatorMode() { return GuiTop(QStringLiteral("enable_emulator_mode"), false).toBool(); }
int ReadEquiangularToEquidistantPoints()
{
    return GuiTop(QStringLiteral("equiangular_to_equidistant_no_points"), -1).toInt();
}
int ReadApertureNarrowBeamSize() { return GuiTop(QStringLiteral("aperture_narrow_beam_size"), 3).toInt(); }
double ReadBeamPatternCorrectionParam() { return GuiTop(QStringLiteral("beam_pattern_correction_param"), 5).toDouble(); }
double ReadTvgPivot() { return GuiTop(QStringLiteral("tvg_pivot"), 15).toDouble(); }
bool ReadUserManualBandwidthSweepTime()
{
    return GuiTop(QStringLiteral("user_manual_bandwidth_sweep_time"), false).toBool();
}

bool ReadStartPlayingOnConnection(const QString& partNumber)
{
    const QString key = QStringLiteral("start_playing_on_connection");
    {
        SettingsPtr s = OpenGuiSettings();
        if (s->contains(key))
            return s->value(key).toBool();
    }
    return GetSixthOption(partNumber) != QLatin1Char('C');
}

bool ReadAllowAdaptiveWedge() { return Gui(QStringLiteral("Gui"), QStringLiteral("allow_adaptive_wedge"), true).toBool(); }
bool ReadWedgeShowTimestamp() { return Gui(QStringLiteral("Wedge"), QStringLiteral("show_timestamp"), true).toBool(); }

int ReadS7kServerPort() { return Gui(QStringLiteral("s7k_server"), QStringLiteral("port"), 7000).toInt(); }
void WriteS7kServerPort(int port) { WriteSetting(QStringLiteral("s7k_server"), QStringLiteral("port"), port); }
QString ReadS7kServerListenAddress()
{
    return Gui(QStringLiteral("s7k_server"), QStringLiteral("listen_address"), QStringLiteral("127.0.0.1")).toString();
}
void WriteS7kServerListenAddress(const QString& address)
{
    WriteSetting(QStringLiteral("s7k_server"), QStringLiteral("listen_address"), address);
}
int ReadS7kServerMaxClients()
{
    bool ok = false;
    const int n = Gui(QStringLiteral("s7k_server"), QStringLiteral("max_clients"), 32).toInt(&ok);
    return ok && n >= 1 ? n : 32;
}
void WriteS7kServerMaxClients(int clients)
{
    WriteSetting(QStringLiteral("s7k_server"), QStringLiteral("max_clients"), clients);
}

QString ReadRemoteServicesListenAddress()
{
    return Gui(QStringLiteral("remote_services"), QStringLiteral("listen_address"), QStringLiteral("127.0.0.1")).toString();
}
int64_t ReadRemoteServicesMaxMessageBytes()
{
    bool ok = false;
    const qlonglong v = Gui(QStringLiteral("remote_services"), QStringLiteral("max_message_bytes"), 1 << 20).toLongLong(&ok);
    return ok && v > 0 ? int64_t(v) : int64_t(1) << 20;
}
int ReadRemoteServicesMaxClients()
{
    bool ok = false;
    const int v = Gui(QStringLiteral("remote_services"), QStringLiteral("max_clients"), 64).toInt(&ok);
    return ok && v > 0 ? v : 64;
}
int64_t ReadRemoteServicesMaxQueuedBytes()
{
    return ReadBoundedGuiInteger(QStringLiteral("remote_services"), QStringLiteral("max_queued_bytes"),
                                 int64_t(8) << 20, 1024, int64_t(1) << 40);
}
int64_t ReadRemoteServicesStalledClientCloseMs()
{
    return ReadBoundedGuiInteger(QStringLiteral("remote_services"), QStringLiteral("stalled_client_close_ms"), 10000,
                                 100, 24 * 3600 * 1000);
}

DestackerSettings ReadDestackerSettings()
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("destacker"));
    DestackerSettings d;
    d.enabled = s->value(QStringLiteral("enabled"), false).toBool();
    d.flen = s->value(QStringLiteral("flen"), 23).toInt();
    d.power = s->value(QStringLiteral("power"), 0.0008f).toFloat();
    return d;
}

PositionProviderSettings ReadPositionProviderSettings()
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("PositionProvider"));
    PositionProviderSettings p;
    p.name = s->value(QStringLiteral("name"), QString()).toString();
    p.address = s->value(QStringLiteral("ip_address"), Ipv4ToNumber(QLatin1String(kDefaultNavigationAddress))).toUInt();
    return p;
}

void WritePositionProviderSettings(const PositionProviderSettings& p)
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("PositionProvider"));
    s->setValue(QStringLiteral("name"), p.name);
    s->setValue(QStringLiteral("ip_address"), p.address);
}

Tss1Settings ReadTss1Settings()
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("TSS1"));
    Tss1Settings t;
    t.overrideEnabled = s->value(QStringLiteral("override"), false).toBool();
    t.port = int(s->value(QStringLiteral("port"), 0).toUInt());
    t.baudRate = s->value(QStringLiteral("baud_rate"), 0).toInt();
    t.device = s->value(QStringLiteral("device")).toString().toStdString();
    return t;
}

void WriteTss1Settings(bool overrideEnabled, int port, int baudRate)
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("TSS1"));
    s->setValue(QStringLiteral("override"), overrideEnabled);
    s->setValue(QStringLiteral("port"), unsigned(port));
    s->setValue(QStringLiteral("baud_rate"), baudRate);
}

void ReadDeveloperTools(DeveloperTools& t)
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("developer_tools"));
    t.onlyFileActivity = s->value(QStringLiteral("onlyFileActivity"), t.onlyFileActivity).toBool();
    t.stopWedgeGUI = s->value(QStringLiteral("stopWedgeGUI"), t.stopWedgeGUI).toBool();
    t.stabilize_pitch = s->value(QStringLiteral("stabilize_pitch"), t.stabilize_pitch).toBool();
    t.reverse_pitch = s->value(QStringLiteral("reverse_pitch"), t.reverse_pitch).toBool();
}

void WriteDeveloperTools(const DeveloperTools& t)
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("developer_tools"));
    s->setValue(QStringLiteral("onlyFileActivity"), t.onlyFileActivity);
    s->setValue(QStringLiteral("stopWedgeGUI"), t.stopWedgeGUI);
    s->setValue(QStringLiteral("stabilize_pitch"), t.stabilize_pitch);
    s->setValue(QStringLiteral("reverse_pitch"), t.reverse_pitch);
}

QStringList ReadPresetVisibleButtons(int sonarKind)
{
    return Gui(QStringLiteral("presets"), PresetButtonsKey(sonarKind), QStringList()).toStringList();
}

void WritePresetVisibleButtons(const QStringList& buttons, int sonarKind)
{
    WriteSetting(QStringLiteral("presets"), PresetButtonsKey(sonarKind), buttons);
}

std::vector<LastUsedSonar> ReadLastUsedSonars()
{
    SettingsPtr s = OpenGuiSettings();
    std::vector<LastUsedSonar> sonars;
    const int n = BeginBoundedReadArray(*s, QStringLiteral("last_used_sonars"), kMaxLastUsedSonars);
    for (int i = 0; i < n; ++i) {
        s->setArrayIndex(i);
        // A privilege outside primary, secondary and unlinked leaves the head out of an
        // automatic connection.
        const QString privilege = QStringLiteral("privilege");
        sonars.push_back({s->value(QStringLiteral("sonar_id"), QString()).toString(),
                          s->contains(privilege) ? int(BoundedInteger(*s, privilege, kNoPrivilege, 0, 2)) : 0});
    }
    s->endArray();
    return sonars;
}

void WriteLastUsedSonars(const std::vector<LastUsedSonar>& sonars)
{
    SettingsPtr s = OpenGuiSettings();
    s->remove(QStringLiteral("last_used_sonars"));  // no stale records beyond the new size
    s->beginWriteArray(QStringLiteral("last_used_sonars"));
    for (size_t i = 0; i < sonars.size(); ++i) {
        s->setArrayIndex(int(i));
        s->setValue(QStringLiteral("sonar_id"), sonars[i].sonarId);
        s->setValue(QStringLiteral("privilege"), sonars[i].privilege);
    }
    s->endArray();
}

// ---------------------------------------------------------------- Leakage store

namespace {
const QString kMessengerGroup = QStringLiteral("leakage_detection_messenger");
}

bool ReadLeakageDrawContour() { return Leakage(kMessengerGroup, QStringLiteral("draw_contour"), true).toBool(); }
int ReadLeakageInterval() { return Leakage(kMessengerGroup, QStringLiteral("leakage_interval"), 1000).toInt(); }
int ReadMdSleepInterval() { return Leakage(kMessengerGroup, QStringLiteral("md_sleep_interval"), 10000).toInt(); }

void ReadLeakageMessengerSettings(LeakageEthernetMessengerParameters& ethernet,
                                  LeakageSerialMessengerParameters& serial)
{
    SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
    s->beginGroup(kMessengerGroup);
    ethernet.address = s->value(QStringLiteral("ethernet_ip"), ethernet.address).toUInt();
    ethernet.port = s->value(QStringLiteral("ethernet_port"), ethernet.port).toInt();
    serial.port_name = s->value(QStringLiteral("serial_port"), QString::fromStdString(serial.port_name))
                           .toString()
                           .toStdString();
    serial.baud_rate = s->value(QStringLiteral("serial_baud_rate"), serial.baud_rate).toInt();
    // Both outputs start disabled at every start of the program.
    ethernet.enabled = false;
    serial.enabled = false;
}

void WriteLeakageMessengerSettings(const LeakageEthernetMessengerParameters& ethernet,
                                   const LeakageSerialMessengerParameters& serial)
{
    SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
    s->beginGroup(kMessengerGroup);
    s->setValue(QStringLiteral("ethernet_ip"), ethernet.address);
    s->setValue(QStringLiteral("ethernet_port"), ethernet.port);
    s->setValue(QStringLiteral("serial_port"), QString::fromStdString(serial.port_name));
    s->setValue(QStringLiteral("serial_baud_rate"), serial.baud_rate);
}

void ReadLeakageDetectionSettings(LeakageDetectionParameters& p)
{
    SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
    s->beginGroup(QStringLiteral("detection"));
    p.kernel_size = s->value(QStringLiteral("kernel_size"), p.kernel_size).toInt();
    p.heat_thresh = s->value(QStringLiteral("heat_thresh"), p.heat_thresh).toDouble();
    p.size_thresh = s->value(QStringLiteral("size_thresh"), p.size_thresh).toDouble();
    p.heating_factor = s->value(QStringLiteral("heating_factor"), p.heating_factor).toDouble();
    p.cooling_factor = s->value(QStringLiteral("cooling_factor"), p.cooling_factor).toDouble();
}

void WriteLeakageDetectionSettings(const LeakageDetectionParameters& p)
{
    SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
    s->beginGroup(QStringLiteral("detection"));
    s->setValue(QStringLiteral("kernel_size"), p.kernel_size);
    s->setValue(QStringLiteral("heat_thresh"), p.heat_thresh);
    s->setValue(QStringLiteral("size_thresh"), p.size_thresh);
    s->setValue(QStringLiteral("heating_factor"), p.heating_factor);
    s->setValue(QStringLiteral("cooling_factor"), p.cooling_factor);
}

std::vector<double> ReadLeakagePitchIntervals()
{
    std::vector<double> bounds;
    {
        SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
        const int n = BeginBoundedReadArray(*s, QStringLiteral("pitch_intervals"), kMaxPitchBounds);
        bool valid = true;
        for (int i = 0; i < n && valid; ++i) {
            s->setArrayIndex(i);
            // A bound outside -90..90 degrees is refused (logged), and with it the whole list.
            const double pitch = BoundedReal(*s, QStringLiteral("pitch"), std::nan(""), -90.0, 90.0);
            valid = !std::isnan(pitch);
            bounds.push_back(pitch);
        }
        s->endArray();
        if (!valid)
            return {-90, -20, -10, 0, 10, 20, 90};
    }
    if (bounds.empty()) {
        bounds = {-90, -20, -10, 0, 10, 20, 90};
        WriteLeakagePitchIntervals(bounds);
    }
    return bounds;
}

void WriteLeakagePitchIntervals(const std::vector<double>& bounds)
{
    SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
    s->remove(QStringLiteral("pitch_intervals"));
    s->beginWriteArray(QStringLiteral("pitch_intervals"));
    for (size_t i = 0; i < bounds.size(); ++i) {
        s->setArrayIndex(int(i));
        s->setValue(QStringLiteral("pitch"), bounds[i]);
    }
    s->endArray();
}

QString ReadLeakageImageHost()
{
    return Leakage(QStringLiteral("ImageHost"), QStringLiteral("host"), QLatin1String(kDefaultCommandPeerAddress))
        .toString();
}
uint16_t ReadLeakageImageHostPort()
{
    return uint16_t(Leakage(QStringLiteral("ImageHost"), QStringLiteral("port"), 9202).toUInt());
}
QString ReadLeakageListenAddress()
{
    return Leakage(kMessengerGroup, QStringLiteral("listen_address"), QStringLiteral("127.0.0.1")).toString();
}
QString ReadCommandListenerHost()
{
    return Leakage(QStringLiteral("CommandListener"), QStringLiteral("host"),
                   QLatin1String(kDefaultCommandPeerAddress))
        .toString();
}
uint16_t ReadCommandListenerPort()
{
    return uint16_t(Leakage(QStringLiteral("CommandListener"), QStringLiteral("port"), 9201).toUInt());
}

// ---------------------------------------------------------------- ntrip store

namespace {

QString EncodeNtripUser(const QString& userName)
{
    return QString::fromLatin1((userName + QLatin1Char(':')).toLocal8Bit().toBase64());
}

}  // namespace

void ReadNtripSettings(NtripSettings& n, bool withSecret)
{
    QString legacyPassword;
    {
        SettingsPtr s = OpenNtripSettings();
        s->beginGroup(QStringLiteral("ntrip"));
        n.autoStart = s->value(QStringLiteral("autoStart"), false).toBool();
        n.server = s->value(QStringLiteral("server"), QString()).toString();
        n.port = s->value(QStringLiteral("port"), 2101).toUInt();
        const QString encoded = s->value(QStringLiteral("user"), EncodeNtripUser(QString())).toString();
        const QString user = QString::fromLocal8Bit(QByteArray::fromBase64(encoded.toLatin1()));
        const int colon = user.indexOf(QLatin1Char(':'));
        n.userName = colon < 0 ? user : user.left(colon);
        // An old entry may still carry the password after the colon.
        legacyPassword = colon < 0 ? QString() : user.mid(colon + 1);
        n.positionFromPOS = s->value(QStringLiteral("positionFromPOS"), true).toBool();
        if (!n.positionFromPOS) {
            n.latitude = s->value(QStringLiteral("latitude"), 0.0).toDouble();
            n.longitude = s->value(QStringLiteral("longitude"), 0.0).toDouble();
        }
        n.mountPoint = s->value(QStringLiteral("mountPoint"), QString()).toString();
        n.source = s->value(QStringLiteral("source"), QString()).toString();
        n.inputType = s->value(QStringLiteral("inputType"), 0).toUInt();
        n.showHistory = s->value(QStringLiteral("showHistory"), true).toBool();
        n.rtkServerListenAddress = s->value(QStringLiteral("rtkServerListenAddress"), QString()).toString();
    }
    if (!withSecret) {
        n.password = legacyPassword;
        n.passwordRead = !legacyPassword.isEmpty();
        n.passwordOnlyInOldEntry = !legacyPassword.isEmpty();
        return;
    }
    const std::shared_ptr<ICredentialStore> store = GetCredentialStore();
    if (!legacyPassword.isEmpty()) {
        n.password = legacyPassword;
        n.passwordRead = true;
        // Move it into the credential store; only when that worked is the entry rewritten
        // without it, so the password is never lost.
        if (store->WriteSecret(kNtripSecretKey, legacyPassword)) {
            SettingsPtr s = OpenNtripSettings();
            s->beginGroup(QStringLiteral("ntrip"));
            s->setValue(QStringLiteral("user"), EncodeNtripUser(n.userName));
        } else {
            n.passwordOnlyInOldEntry = true;
        }
        return;
    }
    // No entry and an unreachable store (a locked keyring) look the same: either way the
    // password counts as not read, and nothing removes it later.
    const std::optional<QString> secret = store->ReadSecret(kNtripSecretKey);
    n.password = secret.value_or(QString());
    n.passwordRead = secret.has_value();
}

bool SameNtripSettings(const NtripSettings& a, const NtripSettings& b)
{
    return a.autoStart == b.autoStart && a.server == b.server && a.port == b.port && a.userName == b.userName &&
           a.password == b.password && a.positionFromPOS == b.positionFromPOS &&
           (a.positionFromPOS || (a.latitude == b.latitude && a.longitude == b.longitude)) &&
           a.mountPoint == b.mountPoint && a.source == b.source && a.inputType == b.inputType &&
           a.showHistory == b.showHistory && a.rtkServerListenAddress == b.rtkServerListenAddress;
}

void WriteNtripSettings(const NtripSettings& n, NtripSettings* previous)
{
    const std::shared_ptr<ICredentialStore> store = GetCredentialStore();
    bool keepOldEntry = false;
    // An unchanged password keeps what was found out about it.
    QString notStored = previous && n.password == previous->password ? previous->passwordNotStored : QString();
    if (!previous) {
        if (n.password.isEmpty())
            store->DeleteSecret(kNtripSecretKey);
        else if (!store->StoreSecret(kNtripSecretKey, n.password, &notStored) && notStored.isEmpty())
            notStored = QStringLiteral("the credential store refused it");
    } else if (n.password != previous->password || previous->passwordOnlyInOldEntry) {
        bool stored = false;
        QString reason;
        if (!n.password.isEmpty())
            stored = store->StoreSecret(kNtripSecretKey, n.password, &reason);
        else if (previous->passwordRead)
            store->DeleteSecret(kNtripSecretKey);  // the user cleared a password that was read
        // An unchanged password the store still refuses stays where it was.
        keepOldEntry = previous->passwordOnlyInOldEntry && !stored && n.password == previous->password;
        if (stored || n.password.isEmpty() || keepOldEntry)
            notStored.clear();
        else
            notStored = reason.isEmpty() ? QStringLiteral("the credential store refused it") : reason;
    }
    SettingsPtr s = OpenNtripSettings();
    s->beginGroup(QStringLiteral("ntrip"));
    s->setValue(QStringLiteral("autoStart"), n.autoStart);
    s->setValue(QStringLiteral("server"), n.server);
    s->setValue(QStringLiteral("port"), int(n.port));
    s->setValue(QStringLiteral("user"),
                keepOldEntry ? QString::fromLatin1((n.userName + QLatin1Char(':') + n.password).toLocal8Bit().toBase64())
                             : EncodeNtripUser(n.userName));
    s->setValue(QStringLiteral("positionFromPOS"), n.positionFromPOS);
    if (!n.positionFromPOS) {
        s->setValue(QStringLiteral("latitude"), n.latitude);
        s->setValue(QStringLiteral("longitude"), n.longitude);
    }
    s->setValue(QStringLiteral("mountpoint"), n.mountPoint);
    s->setValue(QStringLiteral("source"), n.source);
    s->setValue(QStringLiteral("inputType"), int(n.inputType));
    s->setValue(QStringLiteral("showHistory"), n.showHistory);
    s->setValue(QStringLiteral("rtkServerListenAddress"), n.rtkServerListenAddress);
    if (previous) {
        const bool wasRead = previous->passwordRead;
        *previous = n;
        previous->passwordRead = wasRead || !n.password.isEmpty();
        previous->passwordOnlyInOldEntry = keepOldEntry;
        previous->passwordNotStored = notStored;
    }
}

// ---------------------------------------------------------------- factory store

std::shared_ptr<GeoreferencingSettings> ReadGeoreferencingSettings()
{
    auto g = std::make_shared<GeoreferencingSettings>();
    SettingsPtr s = OpenFactorySettings();
    s->beginGroup(QStringLiteral("Georeferencing"));
    const double toRadians = M_PI / 180.0;
    g->rollOffset = s->value(QStringLiteral("roll_offset"), 0).toDouble() * toRadians;
    g->pitchOffset = s->value(QStringLiteral("pitch_offset"), 0).toDouble() * toRadians;
    g->headingOffset = s->value(QStringLiteral("heading_offset"), 0).toDouble() * toRadians;
    g->debugDump = s->value(QStringLiteral("debug_dump"), false).toBool();
    g->sonarDraft = std::fabs(s->value(QStringLiteral("sonar_draft"), 0.0).toDouble());
    return g;
}

BucketSettings ReadBucketSettings()
{
    SettingsPtr s = OpenFactorySettings();
    s->beginGroup(QStringLiteral("Bucket"));
    BucketSettings b;
    b.enabled = s->value(QStringLiteral("enabled"), false).toBool();
    b.port = s->value(QStringLiteral("port"), QStringLiteral("COM1")).toString();
    b.baudRate = s->value(QStringLiteral("baudRate"), 115200).toInt();
    return b;
}

double ReadSvWarningThreshold()
{
    return Factory(QStringLiteral("SoundVelocity"), QStringLiteral("sv_warning_threshold"), -1.0).toDouble();
}

int ReadSoundVelocitySource()
{
    const QString source =
        Factory(QStringLiteral("SoundVelocity"), QStringLiteral("source"), QStringLiteral("normal")).toString().toLower();
    if (source == QLatin1String("primary"))
        return 1;
    if (source == QLatin1String("secondary"))
        return 2;
    return 0;
}

int64_t ReadS7kFileSizeLimit()
{
    return int64_t(Factory(QStringLiteral("S7kFiles"), QStringLiteral("size_limit_MB"), QStringLiteral("0")).toInt()) *
           1048576;
}

// ---------------------------------------------------------------- rotator store

RotatorConfig ReadRotatorConfig()
{
    RotatorConfig c;
    SettingsPtr s = OpenRotatorSettings();
    s->beginGroup(QStringLiteral("rotator_config"));
    s->beginGroup(QStringLiteral("speed_map"));
    const QString names[] = {QStringLiteral("slow"), QStringLiteral("normal"), QStringLiteral("fast")};
    for (int speedClass = 0; speedClass < 3; ++speedClass)
        c.speedMap[speedClass] = s->value(names[speedClass], c.speedMap[speedClass]).toDouble();
    s->endGroup();
    c.defaultAddress =
        s->value(QStringLiteral("default_ip_address"), QLatin1String(kDefaultNetworkRotatorAddress)).toString();
    c.defaultPort = s->value(QStringLiteral("default_port"), 10001).toInt();
    c.defaultMotorSpeed = s->value(QStringLiteral("default_motor_speed"), 25.0).toDouble();
    c.scanningSectionOverlap = s->value(QStringLiteral("scanning_section_overlap"), 0.05).toDouble();
    return c;
}

bool ReadRotatorUdpOutput() { return Rotator(QStringLiteral("rotator_data_output"), QStringLiteral("UDP_output"), false).toBool(); }

uint16_t ReadRotatorUdpOutputPort()
{
    return uint16_t(Rotator(QStringLiteral("rotator_data_output"), QStringLiteral("UDP_output_port"), 45455).toUInt());
}
