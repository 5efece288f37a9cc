#pragma once
// One reader (and, where the program changes it, one writer) per settings key or small
// group of keys. Each opens its store, reads or writes, and closes it again; a missing key
// gives its default.

#include "model/SystemStateRecords.h"
#include "services/GeoreferencingSettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// ---- default device addresses on the sonar network (settings of the installation)
extern const char* const kDefaultNavigationAddress;     // "192.168.53.100"
extern const char* const kDefaultCommandPeerAddress;    // "192.168.53.10"
extern const char* const kDefaultNetworkRotatorAddress; // "192.168.53.145"
uint32_t Ipv4ToNumber(const QString& address);          // a.b.c.d -> a*2^24 + b*2^16 + c*2^8 + d

// ---- GUI store, general section
bool ReadSingleToggledPanelItem();
bool ReadEnableEmulatorMode();
int ReadEquiangularToEquidistantPoints();
int ReadApertureNarrowBeamSize();
double ReadBeamPatternCorrectionParam();
double ReadTvgPivot();
bool ReadUserManualBandwidthSweepTime();
bool ReadStartPlayingOnConnection(const QString& partNumber);

// ---- GUI store, groups
bool ReadAllowAdaptiveWedge();
bool ReadWedgeShowTimestamp();
int ReadS7kServerPort();
void WriteS7kServerPort(int port);
// Address the 7k server listens on ("s7k_server"/"listen_address"); loopback by default.
QString ReadS7kServerListenAddress();
void WriteS7kServerListenAddress(const QString& address);
// Most 7k clients served at once ("s7k_server"/"max_clients"); 32 by default, and for a value below 1.
int ReadS7kServerMaxClients();
void WriteS7kServerMaxClients(int clients);
// The WebSocket control and status services ("remote_services"): the address they listen on
// (loopback by default), the largest frame or message a client may send (bytes, 1 MiB by
// default) and the most clients one service keeps (64 by default).
QString ReadRemoteServicesListenAddress();
int64_t ReadRemoteServicesMaxMessageBytes();
int ReadRemoteServicesMaxClients();
// The most bytes a client of these services may have queued unread ("max_queued_bytes", 8 MiB by
// default) and how long it may stay above that before it is closed ("stalled_client_close_ms", 10 s).
int64_t ReadRemoteServicesMaxQueuedBytes();
int64_t ReadRemoteServicesStalledClientCloseMs();

struct DestackerSettings
{
    float power = 0.0008f;
    int flen = 23;
    bool enabled = false;
};
DestackerSettings ReadDestackerSettings();

struct PositionProviderSettings
{
    QString name;
    uint32_t address = 0;  // IPv4 as a number
};
PositionProviderSettings ReadPositionProviderSettings();
void WritePositionProviderSettings(const PositionProviderSettings& settings);

struct Tss1Settings
{
    int baudRate = 0;
    int port = 0;
    bool overrideEnabled = false;
    std::string device;  // serial device path; empty: /dev/ttyS<port>
};
Tss1Settings ReadTss1Settings();
void WriteTss1Settings(bool overrideEnabled, int port, int baudRate);

struct DeveloperTools
{
    bool onlyFileActivity = false;
    bool stopWedgeGUI = false;
    bool stabilize_pitch = false;
    bool reverse_pitch = false;
};
void ReadDeveloperTools(DeveloperTools& tools);
void WriteDeveloperTools(const DeveloperTools& tools);

QStringList ReadPresetVisibleButtons(int sonarKind);
void WritePresetVisibleButtons(const QStringList& buttons, int sonarKind);

struct LastUsedSonar
{
    QString sonarId;
    int privilege = 0;  // 0 primary, 1 secondary, 2 unlinked
};
// The privilege of a record whose stored one is out of range or not a number.
constexpr int kNoPrivilege = -1;
std::vector<LastUsedSonar> ReadLastUsedSonars();
void WriteLastUsedSonars(const std::vector<LastUsedSonar>& sonars);

// ---- Leakage store
bool ReadLeakageDrawContour();
int ReadLeakageInterval();
int ReadMdSleepInterval();
void ReadLeakageMessengerSettings(LeakageEthernetMessengerParameters& ethernet,
                                  LeakageSerialMessengerParameters& serial);
void WriteLeakageMessengerSettings(const LeakageEthernetMessengerParameters& ethernet,
                                   const LeakageSerialMessengerParameters& serial);
void ReadLeakageDetectionSettings(LeakageDetectionParameters& parameters);
void WriteLeakageDetectionSettings(const LeakageDetectionParameters& parameters);
std::vector<double> ReadLeakagePitchIntervals();
void WriteLeakagePitchIntervals(const std::vector<double>& bounds);
QString ReadLeakageImageHost();
uint16_t ReadLeakageImageHostPort();
// Address the alarm port (9200) listens on; loopback by default.
QString ReadLeakageListenAddress();
QString ReadCommandListenerHost();
uint16_t ReadCommandListenerPort();

// ---- ntrip store
struct NtripSettings
{
    bool autoStart = false;
    QString server;
    unsigned port = 2101;
    QString userName;
    QString password;  // kept in the credential store only
    bool positionFromPOS = true;
    double latitude = 0.0;
    double longitude = 0.0;
    QString mountPoint;
    QString source;
    unsigned inputType = 0;
    bool showHistory = true;
    // Address the local RTK relay listens on; empty: the local address of the route to the POS.
    QString rtkServerListenAddress;
    // Set by the reader: the password was read (from the credential store, or from an old
    // entry); and it is still only in that old entry (the store refused it).
    bool passwordRead = false;
    bool passwordOnlyInOldEntry = false;
    // Set by the writer: why the password is kept for this run only (the credential store
    // refused it); empty when it is stored or there is none.
    QString passwordNotStored;
};
// Fills the record; latitude and longitude are read only while positionFromPOS is false.
// An old entry whose `user` still carries a password has it moved into the credential
// store and is rewritten without it. Without the store (withSecret false) only the settings
// file is read: the password is only an old entry's (then still only in that entry).
void ReadNtripSettings(NtripSettings& settings, bool withSecret = true);
// Writes the record; the password goes to the credential store (an empty one removes it).
// With what was read or written before (`previous`, updated to what is now stored), a secret
// that was not read is never removed, an unchanged one is not written again, and a password
// still only in an old entry stays there until the credential store takes it.
void WriteNtripSettings(const NtripSettings& settings, NtripSettings* previous = nullptr);
// Whether two records hold the same settings (the reader's flags aside).
bool SameNtripSettings(const NtripSettings& a, const NtripSettings& b);

// ---- factory store
std::shared_ptr<GeoreferencingSettings> ReadGeoreferencingSettings();
struct BucketSettings
{
    bool enabled = false;
    QString port = QStringLiteral("COM1");
    int baudRate = 115200;
};
BucketSettings ReadBucketSettings();
double ReadSvWarningThreshold();
int ReadSoundVelocitySource();  // 1 primary, 2 secondary, 0 otherwise
int64_t ReadS7kFileSizeLimit();  // bytes

// ---- rotator store
struct RotatorConfig
{
    QString defaultAddress;
    int defaultPort = 10001;
    double defaultMotorSpeed = 25.0;
    double scanningSectionOverlap = 0.05;
    std::map<int, double> speedMap{{0, 10.0}, {1, 4.0}, {2, 2.0}};
};
RotatorConfig ReadRotatorConfig();
bool ReadRotatorUdpOutput();
uint16_t ReadRotatorUdpOutputPort();
