#pragma once
// A sonar head as the system knows it: the fields of its discovery reply, a nick name,
// its reachability, and the role and flags with which it is to be connected.
// Shared by std::shared_ptr between the sonar list, connection requests and data machines.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

// A flag that one thread writes while others read it; copies take its value.
class AtomicFlag
{
public:
    AtomicFlag(bool value = false) : m_value(value) {}
    AtomicFlag(const AtomicFlag& other) : m_value(other) {}
    AtomicFlag& operator=(const AtomicFlag& other)
    {
        m_value.store(other, std::memory_order_relaxed);
        return *this;
    }
    AtomicFlag& operator=(bool value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_value;
};

// A broken-down local time whose year field holds the full year (2021, not 121).
std::tm ZeroTime();
std::tm CurrentLocalTime();

class SonarInfo
{
public:
    // Positions in the fixed key list ("ip_address" ... "nick_name").
    enum ValueIndex { IpAddress = 0, Type = 1, PartNumber = 2, Serial = 3, FwDsp = 4, FwFpga = 5, NickName = 6 };
    static QString KeyName(int index);

    SonarInfo();
    explicit SonarInfo(const QString& ipAddress);

    void SetValue(int index, const QString& value);
    QString GetValue(int index) const;
    QString GetIpAddress() const { return GetValue(IpAddress); }
    QString GetPartNumber() const { return GetValue(PartNumber); }
    QString GetNickName() const { return GetValue(NickName); }
    void SetNickName(const QString& name) { SetValue(NickName, name); }
    // Takes the firmware versions a head reported at its connection (empty ones leave the key).
    void SetReportedFirmware(const QString& dsp, const QString& fpga);
    bool HasIpAddress() const { return !GetIpAddress().isEmpty(); }

    // Part number "_" serial when both are set, else the IP address (maybe empty).
    QString GetSonarId() const;
    bool IsSameSonar(const SonarInfo& other) const;
    // The number after the last "#" of the sonar id; 0 when there is none or it does not convert.
    int GetIdNumber() const;

    // Refreshes the reported part from a new reply: raw reply, values, online, lastSeen.
    void CopyFrom(const SonarInfo& other);
    QByteArray GetFirmwareString() const;
    QByteArray GetRawReply() const { return rawReply; }

    // Model-dependent queries through the sonar model catalogue, keyed by the part number.
    int GetModelKind() const;
    std::vector<int> GetFrequencyPresets() const;
    std::vector<int> GetFrequencyLimits() const;
    double GetModelValueA() const;
    double GetModelValueB() const;
    bool IsModelFeatureA() const;
    bool IsModelFeatureB() const;
    double GetMaxSweepTime() const;

    int GetPrivilege() const { return privilege; }
    void SetPrivilege(int p) { privilege = p; }
    bool IsPassiveConnection() const { return passiveConnection; }
    void SetPassiveConnection(bool p) { passiveConnection = p; }
    bool IsDualHead() const { return dualHead; }
    void SetDualHead(bool d) { dualHead = d; }

    QByteArray ToString() const;

    bool dualHead = false;
    QByteArray rawReply;
    std::map<QString, QString> values;  // reported fields by key text
    std::tm connectionTime;             // all zero until a request places the head
    int privilege = 0;                  // 0 primary, 1 secondary, 2 unlinked
    bool online = false;
    bool passiveConnection = false;
    int64_t lastSeen = 0;               // ms since the Unix epoch (UTC)
    // Written on the rotator's thread while other threads read the description.
    AtomicFlag rotatorFlag;
    // The part number of the stored record of this head that this record replaced, the head now
    // reporting another model; empty when it replaced none. Not stored, not copied by CopyFrom.
    QString replacedPartNumber;
};

// Two part numbers name the same model: the same model number, the digits before the first "-"
// ("62810-x" and "62810-1-acdbca" do, "62801-1-b" does not). Revision and option letters are not
// compared: a head's welcome fills in option letters that its discovery reply leaves out.
bool SameSonarModel(const QString& a, const QString& b);
// A head's part number without the option letters 'x' it pads with ("62801-1-bxxxxx" gives
// "62801-1-b").
QString ShortSonarPartNumber(const QString& part);

// The heads chosen for one connection action.
class ConnectionRequest
{
public:
    // The 7k port counter starts at the stored 7k server port.
    ConnectionRequest();
    explicit ConnectionRequest(bool autoConnect);

    void SetPrimary(std::shared_ptr<SonarInfo> head);
    void SetSecondary(std::shared_ptr<SonarInfo> head);
    void AddUnlinked(std::shared_ptr<SonarInfo> head);
    std::shared_ptr<SonarInfo> GetPrimary() const { return primary; }
    std::shared_ptr<SonarInfo> GetSecondary() const { return secondary; }
    size_t UnlinkedCount() const { return unlinked.size(); }
    std::shared_ptr<SonarInfo> GetFirstSonar() const;
    std::vector<std::shared_ptr<SonarInfo>> GetAllSonars() const;

    bool IsPair(int kind) const;
    std::shared_ptr<ConnectionRequest> PairOnly(int kind) const;
    std::shared_ptr<ConnectionRequest> PrimaryOnly() const;
    std::shared_ptr<ConnectionRequest> SecondaryOnly() const;
    std::shared_ptr<ConnectionRequest> UnlinkedOnly(unsigned i) const;

    int GetModelKind() const;  // of the first sonar; 2 without heads
    void SetPassiveConnection(bool passive);
    void SetRotatorFlag(bool flag);
    uint16_t NextS7kServerPort();
    QByteArray ToString() const;

    std::shared_ptr<uint16_t> s7kPortCounter;
    bool autoConnect = false;
    std::shared_ptr<SonarInfo> primary;
    std::shared_ptr<SonarInfo> secondary;
    std::vector<std::shared_ptr<SonarInfo>> unlinked;
    std::tm time;

private:
    std::shared_ptr<ConnectionRequest> _Create() const;
};

Q_DECLARE_METATYPE(std::shared_ptr<SonarInfo>)
Q_DECLARE_METATYPE(std::shared_ptr<ConnectionRequest>)
Q_DECLARE_METATYPE(ConnectionRequest)

// Registers the registry metatypes under their exact names (also done before main).
void RegisterSonarInfoMetaTypes();
