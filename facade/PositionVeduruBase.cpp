/*
 * Keeps the description of a sonar's INS current from two sources: the part number rebuilds it
 * from catalogue values, and the parser's set-up notices adjust it to the reported IMU. Either way
 * the derived class hears of it through OnINSSystemChanged. Parser signals pass through a separate
 * receiver object, because this base is not a QObject.
 */
#include "facade/PositionVeduruBase.h"

#include "navigation/INSSetup.h"
#include "navigation/NavigationMetaTypes.h"
#include "navigation/PositionDataParser.h"
#include "services/SonarModelCatalogue.h"

namespace zelk_gui_facade {
namespace ins {

void INSChangeReceiver::OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags)
{
    m_handler->OnINSSetupChanged(std::move(setup), flags);
}

void INSChangeReceiver::OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags)
{
    m_handler->OnINSStatusChanged(std::move(status), flags);
}

}  // namespace ins

namespace {
INSSystem::Vector3 ToVector(const CatalogueVector& v) { return {v.x, v.y, v.z}; }
constexpr uint64_t kSystemTypeBit = 0x100000;
}  // namespace

PositionVeduruBase::PositionVeduruBase() : m_receiver(new ins::INSChangeReceiver(this))
{
    RegisterNavigationMetaTypes();
}

PositionVeduruBase::~PositionVeduruBase()
{
    // Deleting the receiver also drops its connections and queued calls, so no later notice
    // reaches this object through it.
    delete m_receiver;
}

void PositionVeduruBase::OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags)
{
    if (!(flags & kSystemTypeBit) || !setup)
        return;
    const int16_t code = static_cast<int16_t>(setup->GetSystemType());
    // The defaults are loaded only for a new code: a second notice with the held code keeps the
    // lever arms but still announces below.
    if (code != m_system.GetImuCode()) {
        const QString part = QString::fromStdString(m_system.GetPartNumber());
        m_system.SetImuCode(code);
        m_system.SetLeverArm1(ToVector(GetDefaultImuLeverArm(part, code)));
        m_system.SetModelName(INSSystem::ImuName(code));
        m_system.SetLeverArm2(ToVector(GetDefaultMountAngles(code)));
    }
    OnINSSystemChanged();
}

void PositionVeduruBase::OnINSStatusChanged(std::shared_ptr<INSStatus>, uint64_t) {}

void PositionVeduruBase::SetParser(PositionDataParser* parser)
{
    _BeforeParserChange();
    if (!parser)
        return;
    QObject::connect(parser, &PositionDataParser::INSSetupChanged, m_receiver,
                     &ins::INSChangeReceiver::OnINSSetupChanged);
    QObject::connect(parser, &PositionDataParser::INSStatusChanged, m_receiver,
                     &ins::INSChangeReceiver::OnINSStatusChanged);
    // The parser runs on its own thread and may have announced its set-up (the firmware from the
    // first display datagrams) before this connection existed: that announcement is taken now.
    if (const uint64_t announced = parser->GetAnnouncedSetupHints())
        OnINSSetupChanged(parser->GetINSSetup(), announced);
}

void PositionVeduruBase::SetPartNumber(QString partNumber)
{
    // No IMU code is given here, so the mount angles are looked up with 0 until a notice brings a
    // different code.
    m_system = INSSystem(partNumber.toStdString(), IsForeignPartNumber(partNumber) != 0,
                         GetDefaultInsType(partNumber), ToVector(GetDefaultMountAngles(0)),
                         ToVector(GetDefaultReferenceOffset(partNumber)));
    OnINSSystemChanged();
}

}  // namespace zelk_gui_facade

#include "moc_PositionVeduruBase.cpp"
