#pragma once
// Node packets: small polymorphic holders of one shared record, tagged with a type id.
// Packets are shared, never copied, while they travel; Clone makes an independent copy.

#include <cstdint>
#include <memory>
#include <string>

// Type ids of the node packets; each enumerator bears its display name.
enum PacketType : int {
    SonarScanType = 0,
    SonarSetupType = 1,
    WaterColImageType = 2,
    SystemStateType = 3,
    BathyPointsType = 4,
    SnippetScanType = 5,
    SnippetScan32fType = 6,
    SnippetScanBSType = 7,
    SideScanType = 8,
    MassSideScan16uType = 9,
    SideScan32fType = 10,
    MassSideScan32fType = 11,
    SonarScan32fType = 12,
    SonarStatusType = 13,
    PosDataType = 14,
    NavigationAccuracyType = 15,
    GNSSType = 16,
    GeneralStatusType = 17,
    ApplanixInfoType = 18,
    S7kINSDataType = 19,
    LogTextType = 20,
};

// Display name of a type id; ids outside 0-19 give "Unknown ZELK type: <id>".
std::string PacketTypeName(int id);

class ZELKPacket {
public:
    virtual ~ZELKPacket() = default;
    virtual std::shared_ptr<ZELKPacket> Clone() const = 0;
    virtual int GetType() const = 0;
};

template <typename P, int id>
class NodePacketBase;

// A packet over a shared record of type T.
template <typename T, int id>
class NodePacketBase<std::shared_ptr<T>, id> : public ZELKPacket {
public:
    using DataType = T;
    explicit NodePacketBase(std::shared_ptr<T> data) : m_data(std::move(data)) {}
    int GetType() const override { return id; }
    const std::shared_ptr<T>& GetData() const { return m_data; }

protected:
    std::shared_ptr<T> m_data;
};

template <typename P, int id>
class NodePacket;

// Plain packet; Clone copy-constructs the record (the record's copy rule applies).
template <typename T, int id>
class NodePacket<std::shared_ptr<T>, id> : public NodePacketBase<std::shared_ptr<T>, id> {
public:
    using NodePacketBase<std::shared_ptr<T>, id>::NodePacketBase;
    std::shared_ptr<ZELKPacket> Clone() const override {
        return std::make_shared<NodePacket>(std::make_shared<T>(*this->m_data));
    }
};

template <typename P, int id>
class HintPacket;

// Packet with a 64-bit change mask; every bit names one changed item, all bits: all new.
template <typename T, int id>
class HintPacket<std::shared_ptr<T>, id> : public NodePacketBase<std::shared_ptr<T>, id> {
public:
    static constexpr uint64_t kAllChanged = ~uint64_t(0);
    HintPacket(std::shared_ptr<T> data, uint64_t hint)
        : NodePacketBase<std::shared_ptr<T>, id>(std::move(data)), m_hint(hint) {}
    uint64_t GetHint() const { return m_hint; }

protected:
    uint64_t m_hint;
};
