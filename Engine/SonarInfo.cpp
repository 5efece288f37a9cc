/*
 * Keeps what is known of a sonar head as a map from key text to value, and groups heads into
 * connection requests. The head's id, id number and model properties are not stored but worked out
 * from that map at each call, so they follow any change of part number, serial or address. A
 * request holds shared pointers to its heads, and the narrower requests cut from it refer to the
 * same heads and the same port counter. Placing a head in a request stamps it with the request's
 * time.
 */
#include "Engine/SonarInfo.h"

#include "services/SettingsKeys.h"
#include "services/SonarModelCatalogue.h"
#include "services/static/StaticData.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

std::tm ZeroTime()
{
    // All zero is the mark for a time not yet set.
    std::tm t;
    std::memset(&t, 0, sizeof t);
    return t;
}

std::tm CurrentLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm t = ZeroTime();
    // localtime_r fills our own struct, whereas localtime would return a static buffer shared
    // between threads.
    localtime_r(&now, &t);
    // The C library counts years from 1900, so 121 becomes 2021. Do not pass the result to mktime
    // or strftime as it is: they would add 1900 once more.
    if (t.tm_year < 1900)
        t.tm_year += 1900;
    return t;
}

// ---------------------------------------------------------------- SonarInfo

QString SonarInfo::KeyName(int index) { return static_data::SonarInfoKeys().value(index); }

SonarInfo::SonarInfo() : connectionTime(ZeroTime()) {}

SonarInfo::SonarInfo(const QString& ipAddress) : SonarInfo() { SetValue(IpAddress, ipAddress); }

void SonarInfo::SetValue(int index, const QString& value) { values[KeyName(index)] = value; }

void SonarInfo::SetReportedFirmware(const QString& dsp, const QString& fpga)
{
    if (!dsp.isEmpty())
        SetValue(FwDsp, dsp);
    if (!fpga.isEmpty())
        SetValue(FwFpga, fpga);
}

QString SonarInfo::GetValue(int index) const
{
    // Looks the key up without operator[], which would add an empty entry; entries of this map are
    // what gets written to the settings.
    const auto it = values.find(KeyName(index));
    return it == values.end() ? QString() : it->second;
}

namespace {
// The model number of a part number: its leading digits (after any "#").
QString SonarModelNumberOf(const QString& part)
{
    // For " #62810-1" the blank and the "#" are skipped, the digits are collected and the "-" ends
    // them, giving "62810". Text without a digit gives an empty string.
    const QString text = part.trimmed();
    int i = 0;
    while (i < text.size() && !text[i].isDigit())
        ++i;
    QString number;
    while (i < text.size() && text[i].isDigit())
        number += text[i++];
    return number;
}
}  // namespace

bool SameSonarModel(const QString& a, const QString& b)
{
    const QString ma = SonarModelNumberOf(a), mb = SonarModelNumberOf(b);
    // A part number without digits matches every model, so an unknown part number does not count
    // as a change of model. Comparing as numbers ignores leading zeros.
    return ma.isEmpty() || mb.isEmpty() || ma.toLongLong() == mb.toLongLong();
}

QString ShortSonarPartNumber(const QString& part)
{
    QString text = part.trimmed();
    const int lastDash = text.lastIndexOf(QLatin1Char('-'));
    if (lastDash < 0)
        return text;
    // Only the part after the last dash loses its trailing 'x' letters. In "62810-x" nothing
    // remains there, so the dash goes too and "62810" is returned.
    while (text.size() > lastDash + 1 && text.endsWith(QLatin1Char('x')))
        text.chop(1);
    if (text.size() == lastDash + 1)
        text.chop(1);
    return text;
}

// The id of a head changes from its address to part number and serial as soon as both are known;
// anything filed under the earlier id is not found under the new one.
QString SonarInfo::GetSonarId() const
{
    const QString part = GetValue(PartNumber);
    const QString serial = GetValue(Serial);
    if (!part.isEmpty() && !serial.isEmpty())
        return part + QLatin1Char('_') + serial;
    return GetIpAddress();
}

bool SonarInfo::IsSameSonar(const SonarInfo& other) const
{
    // Both must agree: the same head at a new address does not count as the same sonar here.
    return GetSonarId() == other.GetSonarId() && GetIpAddress() == other.GetIpAddress();
}

int SonarInfo::GetIdNumber() const
{
    const QString id = GetSonarId();
    const int hash = id.lastIndexOf(QLatin1Char('#'));
    if (hash < 0)
        return 0;
    // With part number "62801-1-b" and serial "#12" the id is "62801-1-b_#12" and the result 12.
    // Text after the digits is ignored, so "#12a" gives 12 as well.
    const QByteArray tail = id.mid(hash + 1).toLatin1();
    // Read as a standard text-to-int conversion does: blanks, a sign, digits.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(tail.constData(), &end, 10);
    // No digits, a value beyond long, or one beyond int where long is wider all end as 0, which
    // callers cannot tell from a real "#0".
    if (end == tail.constData() || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return 0;
    return int(n);
}

// The values are replaced as a whole, so a key missing in the other record, such as the nick name,
// is gone afterwards. Privilege, the connection flags and the connection time stay as they were.
void SonarInfo::CopyFrom(const SonarInfo& other)
{
    rawReply = other.rawReply;
    values = other.values;
    online = other.online;
    lastSeen = other.lastSeen;
}

QByteArray SonarInfo::GetFirmwareString() const
{
    return "fw_dsp=" + GetValue(FwDsp).toLatin1() + ";" + "fw_fpga=" + GetValue(FwFpga).toLatin1();
}

// The leading "::" selects the catalogue's free function; without it the name would mean this
// member, which takes no argument. The same holds for the queries below.
int SonarInfo::GetModelKind() const { return ::GetModelKind(GetPartNumber()); }

std::vector<int> SonarInfo::GetFrequencyPresets() const
{
    const QVector<int> v = ::GetFrequencyPresets(GetPartNumber());
    return std::vector<int>(v.begin(), v.end());
}

std::vector<int> SonarInfo::GetFrequencyLimits() const
{
    const QVector<int> v = ::GetFrequencyLimits(GetPartNumber());
    return std::vector<int>(v.begin(), v.end());
}

double SonarInfo::GetModelValueA() const { return ::GetModelValueA(GetPartNumber()); }
double SonarInfo::GetModelValueB() const { return ::GetModelValueB(GetPartNumber()); }
bool SonarInfo::IsModelFeatureA() const { return ::IsModelFeatureA(GetPartNumber()); }
bool SonarInfo::IsModelFeatureB() const { return ::IsModelFeatureB(GetPartNumber()); }
double SonarInfo::GetMaxSweepTime() const { return ::GetMaxSweepTime(GetPartNumber()); }

QByteArray SonarInfo::ToString() const
{
    QByteArray s;
    const QString nick = GetNickName();
    // For a head without part number or serial this is the address, which then appears twice in
    // the text.
    const QString id = GetSonarId();
    const QString ip = GetIpAddress();
    if (!nick.isEmpty())
        s += "Nick Name: " + nick.toUtf8() + " ";
    if (!id.isEmpty())
        s += "Sonar Id: " + id.toUtf8() + " ";
    if (!ip.isEmpty())
        s += "Ip Address: " + ip.toUtf8();
    return s;
}

// ---------------------------------------------------------------- ConnectionRequest

ConnectionRequest::ConnectionRequest()
    : s7kPortCounter(std::make_shared<uint16_t>(uint16_t(ReadS7kServerPort()))), time(ZeroTime())
{
}

ConnectionRequest::ConnectionRequest(bool autoConnectFlag) : ConnectionRequest()
{
    autoConnect = autoConnectFlag;
    // Only this constructor takes the current time; a request made without the flag keeps the
    // all-zero time and stamps that on its heads.
    time = CurrentLocalTime();
}

// Starts a narrower request as a copy without heads but with a fresh time. The port counter stays
// shared, so requests cut from one original do not hand out the same port twice. Heads placed in
// the result are the original's own objects, and their connection time changes there too.
std::shared_ptr<ConnectionRequest> ConnectionRequest::_Create() const
{
    auto sub = std::shared_ptr<ConnectionRequest>(new ConnectionRequest(*this));
    sub->primary.reset();
    sub->secondary.reset();
    sub->unlinked.clear();
    sub->s7kPortCounter = s7kPortCounter;
    sub->autoConnect = autoConnect;
    sub->time = CurrentLocalTime();
    return sub;
}

void ConnectionRequest::SetPrimary(std::shared_ptr<SonarInfo> head)
{
    primary = std::move(head);
    // Null is allowed and empties the place.
    if (primary)
        primary->connectionTime = time;
}

void ConnectionRequest::SetSecondary(std::shared_ptr<SonarInfo> head)
{
    secondary = std::move(head);
    if (secondary)
        secondary->connectionTime = time;
}

void ConnectionRequest::AddUnlinked(std::shared_ptr<SonarInfo> head)
{
    if (head)
        head->connectionTime = time;
    // A null head is added as well and takes an index, so whoever walks the unlinked heads has to
    // test each one.
    unlinked.push_back(std::move(head));
}

std::shared_ptr<SonarInfo> ConnectionRequest::GetFirstSonar() const
{
    if (primary)
        return primary;
    if (secondary)
        return secondary;
    return unlinked.empty() ? nullptr : unlinked.front();
}

std::vector<std::shared_ptr<SonarInfo>> ConnectionRequest::GetAllSonars() const
{
    std::vector<std::shared_ptr<SonarInfo>> all;
    if (primary)
        all.push_back(primary);
    if (secondary)
        all.push_back(secondary);
    all.insert(all.end(), unlinked.begin(), unlinked.end());
    return all;
}

// True only when both places are filled and both heads are of the given kind; PairOnly returns
// null otherwise.
bool ConnectionRequest::IsPair(int kind) const
{
    return primary && secondary && primary->GetModelKind() == kind && secondary->GetModelKind() == kind;
}

std::shared_ptr<ConnectionRequest> ConnectionRequest::PairOnly(int kind) const
{
    if (!IsPair(kind))
        return nullptr;
    auto sub = _Create();
    sub->SetPrimary(primary);
    sub->SetSecondary(secondary);
    return sub;
}

std::shared_ptr<ConnectionRequest> ConnectionRequest::PrimaryOnly() const
{
    if (!primary)
        return nullptr;
    auto sub = _Create();
    sub->SetPrimary(primary);
    return sub;
}

std::shared_ptr<ConnectionRequest> ConnectionRequest::SecondaryOnly() const
{
    if (!secondary)
        return nullptr;
    auto sub = _Create();
    sub->SetSecondary(secondary);
    return sub;
}

std::shared_ptr<ConnectionRequest> ConnectionRequest::UnlinkedOnly(unsigned i) const
{
    if (i >= unlinked.size())
        return nullptr;
    auto sub = _Create();
    sub->AddUnlinked(unlinked[i]);
    return sub;
}

int ConnectionRequest::GetModelKind() const
{
    const std::shared_ptr<SonarInfo> first = GetFirstSonar();
    // Where the heads differ in kind, the first one decides: primary, then secondary, then the
    // first unlinked head.
    return first ? first->GetModelKind() : 2;
}

void ConnectionRequest::SetPassiveConnection(bool passive)
{
    // The heads are shared, so every other holder of them sees the new setting too.
    for (const auto& head : GetAllSonars())
        if (head)
            head->SetPassiveConnection(passive);
}

void ConnectionRequest::SetRotatorFlag(bool flag)
{
    if (primary)
        primary->rotatorFlag = flag;
}

uint16_t ConnectionRequest::NextS7kServerPort()
{
    // Returns the current port and moves the counter on: from a stored 7000, the first call gives
    // 7000 and the next 7001, even if a narrower request makes it.
    const uint16_t port = *s7kPortCounter;
    *s7kPortCounter = uint16_t(port + 1);
    return port;
}

QByteArray ConnectionRequest::ToString() const
{
    QByteArray s;
    if (primary)
        s += "Primary: " + primary->GetSonarId().toUtf8() + " ";
    if (secondary)
        s += "Secondary: " + secondary->GetSonarId().toUtf8() + " ";
    for (const auto& head : unlinked)
        if (head)
            s += "Unlinked: " + head->GetSonarId().toUtf8() + " ";
    return s;
}

// ---------------------------------------------------------------- metatypes

void RegisterSonarInfoMetaTypes()
{
    // Queued calls look their argument types up by this text, so each string must spell the type
    // as signals and slots do.
    qRegisterMetaType<std::shared_ptr<SonarInfo>>("std::shared_ptr<SonarInfo>");
    // The vector has no Q_DECLARE_METATYPE of its own, because Qt provides it for a std::vector of
    // a declared element type.
    qRegisterMetaType<std::vector<std::shared_ptr<SonarInfo>>>("std::vector<std::shared_ptr<SonarInfo>>");
    qRegisterMetaType<std::shared_ptr<ConnectionRequest>>("std::shared_ptr<ConnectionRequest>");
    qRegisterMetaType<ConnectionRequest>("ConnectionRequest");
}

namespace {
// Before main, so queued connections can carry the records from the start.
[[maybe_unused]] const bool kRegistered = (RegisterSonarInfoMetaTypes(), true);
}  // namespace
