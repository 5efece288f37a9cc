/*
 * Turns the output of two optional byte parsers into graph packets and Qt signals. Data-port bytes
 * are collected by m_dataParser, and each finished packet is dispatched at once by its type
 * number. Status bytes go through m_statusParser, whose change hints are merged into one mask per
 * kind before a signal carries them with a copy of the state. Notify and the SendConfig calls
 * bypass both parsers and build a status packet directly. Exceptions raised while handling bytes
 * end in the log.
 */
#include "navigation/PositionDataParser.h"

#include "model/SonarStatus.h"

#include <log4cpp/Category.hh>

namespace {

log4cpp::Category& s_positionDataParserLog = log4cpp::Category::getInstance("PositionDataParser");

using namespace ApplanixDataDefinitions;
using PositionDataParsing::IPosPacket;
using PositionDataParsing::SharedPosPacket;
using PositionDataParsing::UniquePosPacket;

// The graph packet of a status record, by its dynamic type; null for other records.
std::shared_ptr<ZELKPacket> WrapStatusRecord(std::unique_ptr<ProviderSpecificPositionData> owned) {
    // Shared ownership lets the casts below hand the same record on to its packet without copying
    // it. A null record, or one that matches none of the four types, gives a null result and is
    // freed on return.
    std::shared_ptr<ProviderSpecificPositionData> record(std::move(owned));
    if (auto gnss = std::dynamic_pointer_cast<PrimaryGNSS_Status>(record)) return std::make_shared<GNSSPacket>(gnss);
    if (auto accuracy = std::dynamic_pointer_cast<NavigationAccuracy>(record))
        return std::make_shared<NavigationAccuracyPacket>(accuracy);
    if (auto general = std::dynamic_pointer_cast<ApplanixGroup10>(record))
        return std::make_shared<GeneralStatusPacket>(general);
    if (auto info = std::dynamic_pointer_cast<ApplanixInfo>(record)) return std::make_shared<ApplanixInfoPacket>(info);
    return {};
}

}  // namespace

PositionDataParser::PositionDataParser(std::unique_ptr<PositionDataParserUtil> dataParser,
                                       std::unique_ptr<PositionStatusParserUtil> statusParser)
    : QObject(nullptr), m_dataParser(std::move(dataParser)), m_statusParser(std::move(statusParser)) {
    // The signals carry shared_ptr arguments, which Qt can queue to another thread only when their
    // types are known to it, so this runs before a receiver can connect.
    RegisterNavigationMetaTypes();
}

PositionDataParser::~PositionDataParser() = default;

// One call may complete several packets or none, since a packet can be spread over datagrams and
// the parser keeps the unfinished rest. An exception abandons the packets of this call that were
// not yet sent.
void PositionDataParser::AddData(const QByteArray& datagram) {
    if (!m_dataParser) return;
    try {
        m_dataParser->AddData(datagram.constData(), datagram.size());
        PositionDataParserUtil::PacketList packets = m_dataParser->ExtractPackets();
        for (auto& packet : packets) {
            const int type = packet->GetType();
            switch (type) {
            case IPosPacket::Position:
                // The static_cast relies on the type number alone: Position must be reported only
                // by a SharedPosPacket of IPosData, otherwise the cast is undefined. The two cases
                // below depend on the same pairing.
                SendToOutputs(std::make_shared<PosDataPacket>(static_cast<SharedPosPacket<IPosData>&>(*packet).GetData()));
                break;
            case IPosPacket::ProviderSpecific:
                // TakeData moves the record out and leaves the packet empty, so it is called once
                // per packet. A record without a wrapper is dropped silently.
                if (auto wrapped =
                        WrapStatusRecord(static_cast<UniquePosPacket<ProviderSpecificPositionData>&>(*packet).TakeData()))
                    SendToOutputs(wrapped);
                break;
            case IPosPacket::Nmea:
                emit NmeaGGAReceived(std::shared_ptr<NmeaGGA>(static_cast<UniquePosPacket<NmeaGGA>&>(*packet).TakeData()));
                break;
            case -1:
                break;
            default:
                s_positionDataParserLog.error("Got packet of unknown type, type: %d This should definitely not happen", type);
                break;
            }
        }
    } catch (const std::exception& e) {
        s_positionDataParserLog.error("Exception while handling position data: %s", e.what());
    } catch (...) {
        s_positionDataParserLog.error("Unknown exception while handling position data");
    }
}

void PositionDataParser::AddStatusData(const QByteArray& bytes) {
    if (!m_statusParser) return;
    try {
        m_statusParser->AddData(bytes.constData(), bytes.size());
        std::uint32_t statusMask = 0;
        std::uint32_t setupMask = 0;
        // Hints of one kind are ORed together, so a chunk raises at most one signal per kind:
        // set-up hints 0x1 and 0x4 leave as a single 0x5.
        for (const StatusInfo& info : m_statusParser->ExtractStatusInfos()) {
            switch (info.kind) {
            case StatusInfo::StatusChanged:
                statusMask |= static_cast<std::uint32_t>(info.hint);
                break;
            case StatusInfo::SetupChanged:
                setupMask |= static_cast<std::uint32_t>(info.hint);
                break;
            case StatusInfo::Nothing:
                break;
            default:
                s_positionDataParserLog.error("Got status info of unknown type, type: %d This should definitely not happen", info.kind);
                break;
            }
        }
        // Read as signed: a mask with only bit 31 set reports nothing.
        if (static_cast<std::int32_t>(statusMask) > 0) emit INSStatusChanged(GetINSStatus(), uint64_t(statusMask));
        if (static_cast<std::int32_t>(setupMask) > 0) {
            // Recorded before the emit, so that a directly connected slot reading
            // GetAnnouncedSetupHints() already finds these bits.
            m_announcedSetupHints.fetch_or(setupMask);
            emit INSSetupChanged(GetINSSetup(), uint64_t(setupMask));
        }
    } catch (const std::exception& e) {
        s_positionDataParserLog.error("Exception while handling status data: %s", e.what());
    } catch (...) {
        s_positionDataParserLog.error("Unknown exception while handling status data");
    }
}

// Without a status parser the result is a default-constructed object, not null.
std::shared_ptr<INSStatus> PositionDataParser::GetINSStatus() const {
    return m_statusParser ? m_statusParser->CopyINSStatus() : std::make_shared<INSStatus>();
}

std::shared_ptr<INSSetup> PositionDataParser::GetINSSetup() const {
    return m_statusParser ? m_statusParser->CopyINSSetup() : std::make_shared<INSSetup>();
}

void PositionDataParser::Notify(std::uint8_t code) {
    _SendStatus("PositionDataParser::Notify", SonarStatus::NavigationData, SonarStatus::kNavigationDataBit, code);
}

void PositionDataParser::SendConfigStatus(std::uint8_t status) {
    _SendStatus("PositionDataParser::SendConfigStatus", SonarStatus::NavigationConfigStatus,
                SonarStatus::kNavigationConfigStatusBit, status);
}

void PositionDataParser::SendConfigWarning(std::uint8_t flags) {
    _SendStatus("PositionDataParser::SendConfigWarning", SonarStatus::NavigationConfigWarning,
                SonarStatus::kNavigationConfigWarningBit, flags);
}

// Each report is a new SonarStatus in which only codes[index] is filled in here. The hint tells
// receivers which entry that is, so index and hint must be passed as a matching pair.
void PositionDataParser::_SendStatus(const char* operation, int index, std::uint64_t hint, std::uint8_t value) {
    s_positionDataParserLog.info("%s: %u", operation, unsigned(value));
    auto status = std::make_shared<SonarStatus>();
    status->codes[index] = value;
    SendToOutputs(std::make_shared<SonarStatusPacket>(status, hint));
}

#include "moc_PositionDataParser.cpp"
