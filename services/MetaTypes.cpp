#include "services/MetaTypes.h"

#include "model/NodePackets.h"
#include "model/SonarSetupData.h"
#include "model/SystemStateRecords.h"

#include <QMetaType>

#include <string>
#include <vector>

// Types of the table that are not built yet (their registrations join here when they exist):
// "TriggerMode::Mode", "UnitSystem", "WedgeDisplayPreference", "TriggerEdge", "PingMode",
// "BathyPresetColors", "ApertureWidth", "StreamingMode", "BeamDistribution",
// "INSDataConnection::Status", "std::shared_ptr<NtripStatus>", "NtripStatusHint::Hint",
// "NtripSource", "NtripSourceList", "SonarDataPacketsToProcess",
// "zelk_gui_facade::BathyHint", "zelk_gui_facade::TXHint", "MsbMode", "MsbDisplayedFrequency", "RecordingInfo".

// Registered where their types live: "std::shared_ptr<TimeTraceData>" (views/timetrace),
// "std::shared_ptr<BoatPosition>", "GridGeneratorParams", "std::shared_ptr<Grid>",
// "std::function<void ()>", "std::function<void (std::string)>" (remote/nodes);
// "Rotator::ScanningParams", "Rotator::Callback", "std::map<std::string,bool>",
// "QPointer<QWebSocket>" and "websocketptr" (remote, the control service).

namespace {

template <typename T>
void Register(const char* name, std::vector<QByteArray>* names)
{
    if (names) {
        names->push_back(QMetaObject::normalizedType(name));
        return;
    }
    // qRegisterMetaType normalises the name and keeps the id of a name already known.
    qRegisterMetaType<T>(name);
}

void Table(std::vector<QByteArray>* names)
{
    Register<SubWedgeParams>("SubWedgeParams", names);
    Register<MotionParameters>("MotionParameters", names);
    Register<LeakageDetectionParameters>("LeakageDetectionParameters", names);
    Register<CommandServiceParams>("CommandServiceParams", names);
    Register<BathyPointsColor>("BathyPointsColor", names);
    Register<TxSettings>("TxSettings", names);
    Register<std::string>("std::string", names);
    Register<std::vector<double>>("std::vector<double>", names);
    Register<std::vector<int>>("std::vector<int>", names);
    Register<POSDATA_PACKET>("POSDATA_PACKET", names);
    Register<SONAR_STATUS_PACKET>("SONAR_STATUS_PACKET", names);
    Register<GNSS_PACKET>("GNSS_PACKET", names);
    Register<NAVIGATION_ACC_PACKET>("NAVIGATION_ACC_PACKET", names);
    Register<GENERAL_STATUS_PACKET>("GENERAL_STATUS_PACKET", names);
    Register<APPLANIX_INFO_PACKET>("APPLANIX_INFO_PACKET", names);
    Register<MsbSettings>("MsbSettings", names);
}

}  // namespace

void RegisterMetaTypes()
{
    Table(nullptr);
}

std::vector<QByteArray> RegisteredMetaTypeNames()
{
    std::vector<QByteArray> names;
    Table(&names);
    return names;
}
