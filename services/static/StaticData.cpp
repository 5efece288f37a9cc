/*
 * Holds constants shared across the program and creates a fixed list of log4cpp categories during
 * static initialisation. The strings are namespace objects, while the two lists are built inside
 * functions on first use. That lets the initialiser at the end of the file walk the category names
 * without depending on the order in which globals are set up.
 */
#include "services/static/StaticData.h"

#include <log4cpp/Category.hh>

namespace static_data {

// Initialised before main in the order written here. The language sets no such order between
// source files, so another file's static initialiser must not rely on these strings being ready.
const QString kEquiangular = QStringLiteral("Equiangular");
const QString kEquidistant = QStringLiteral("Equidistant");
const QString kMetreLabel = QStringLiteral("m");
const QString kFeetLabel = QStringLiteral("ft");
// Written as "#RRGGBB": FF, 63, 47 is red 255, green 99, blue 71, and the normal colour has 170 in
// each channel.
const QString kErrorTextColour = QStringLiteral("#FF6347");
const QString kNormalTextColour = QStringLiteral("#AAAAAA");

const QStringList& SonarInfoKeys() {
    // Built once on the first call, which C++ makes thread-safe, and returned by reference without
    // a copy. Position matters: a key inserted before "serial", now index 3, shifts it and all
    // keys after it.
    static const QStringList keys{"ip_address", "type", "partno", "serial", "fw_dsp", "fw_fpga", "nick_name"};
    return keys;
}

// Refers to one of the constants above rather than to a temporary, so the caller may keep the
// reference while the program runs.
const QString& LengthUnitLabel(bool metric) { return metric ? kMetreLabel : kFeetLabel; }

const std::vector<std::string>& StaticLogCategoryNames() {
    // log4cpp matches whole, case-sensitive names, so an entry has to be spelled exactly as in the
    // getInstance call of the code that logs; "Serial" and "Serial2" are separate categories. A
    // dot in a name would make it a child of another category. None has one here, so all sit
    // directly under the root and their order has no effect.
    static const std::vector<std::string> names{
        // Sonar data model and node framework
        "GaussMotionDetector", "INSSystem",
        // Application services
        "CrashLogger", "FilePath", "LogfileReadupAppender", "PerformanceReporter",
        // Sonar link
        "BandwidthSweeptimeProvider", "Communicator", "SonarCommunication", "SonarDataParser", "SonarInfoManager",
        "SonarStateManager", "StateManager", "ZELKDataParser",
        // Processing nodes
        "AdaptRangeNode", "AdaptRangeNodeSingleHead", "AdaptWCNode", "BathyQualityFilterNode", "BathyScalerNode",
        "BeamGeometryNode", "BeamPatternCorrectionNode", "BottomFollowerNode", "DestackingNode",
        "EquiangularToEquidistantResamplingNode", "GainCompensationNode", "MsbDisplayedDataNode",
        "RollChangeRateMonitor", "SideScanFromSnippetNode", "SideScanNode", "SonarDisplaySetupNode",
        "SonarStatusNode", "ThreadSwitcherNode", "TrafficNode", "TVGNode", "ZELKFlux",
        // Image products and detection
        "CoordinateConverter", "ImagePresenter", "ImageProcessor", "ImageRemapper",
        "LeakageDetectionEithernetMessenger", "LeakageDetectionNode", "LeakageDetectionSerialMessenger",
        "MotionDetectProcessor", "PacketLossMonitor", "Serial2",
        // Recording files and sessions
        "FileAccessor", "FrameTagDialog", "ImageRecorder", "RecordedSession", "ZelkFile", "ZelkFile_V7",
        "ZelkFileAdaptor", "ZelkFileDecorator", "ZelkFileThread", "ZelkFileThreadManager",
        // Data machines and graph assembly
        "Builder", "MultiMachine", "RecordedDataMachine", "RecordedImageProducer", "SonarDataMachine",
        "VexaReprogrammer",
        // GUI facade
        "ApplanixVeduru", "BathyVeduru", "FWDVeduru", "INSVeduru", "Veduru", "VeduruCommon", "PlaybackVeduru",
        "TXVeduru",
        // Sonar views
        "AcousticZoomTool", "ImageAndInfoView", "ScalingGraphicsView", "StatusBarWidget", "SubWedgeSelector",
        // Settings panels and custom controls
        "AdvancedSettingsView", "AlgorithmView", "BackscatterControls", "CancellableComboBox", "DeveloperToolPanel",
        "EditableDoubleSlider", "FrequencyComboBox", "SidePanel",
        // Main window, dialogs and start-up
        "BottomPanel", "ColorMapLegendDisplay", "ColourMap", "LoadConfigDialog", "main", "MainWindow",
        "MultiSonarView", "OpenRecordingDialog", "OptionsDialog", "PardoProcessingMode", "PoppedOutSonarItem",
        "SaveConfigDialog", "SonarLayoutItem", "Stylist",
        // Sonar discovery and connection GUI
        "AutoConnector", "AvailableSonarsModel", "ConnectionDialog", "ConnectionManagementView",
        "ConnectionStateLines", "ConnectManuallyDialog", "FirmwareUpdater", "SonarDetector", "VersionWidget",
        // Navigation
        "ApplanixCommunicator", "ApplanixConfigImportExport", "ApplanixConfigReader", "ApplanixConfigurator",
        "ApplanixController", "ApplanixDataParserUtil", "ApplanixLogger", "ApplanixSettings",
        "ApplanixStatusParserUtil", "DeviceOperation", "GeoReferencingNode", "INSSetup", "NMEA::Parser", "NmeaGGA",
        "NovatelCommunicator", "NtripClient", "PositionCommunicator", "PositionCompensationNode",
        "PositionDataParser", "PositionDataParserUtil", "PositionLogger", "PositionStatusParserUtil", "S7kINSNode",
        "SpanDataParserUtil", "Tss1SerialDataProvider",
        // Navigation configuration GUI
        "GNSSCorrectionsPanel", "ToolsPanel",
        // Export and 7k server
        "QS7kStream", "RecordedSessionExporter", "S7kBundle", "S7kCalibrator", "S7kExportNode", "S7kListener",
        "S7kRecordData", "S7kServerNode", "S7kServerPanel",
        // Rotator control
        "Rotator", "RotatorCommunicator", "Serial",
        // Remote services
        "BoatPositionCollectorNode", "BucketPositionReader", "DesignTemplateReader/FileParser", "GridGeneratorNode",
        "PardoProcessor", "PostgresWriter", "WebService", "ZELKControlService", "ZELKStatusService",
    };
    return names;
}

// Runs before main through the initialiser of s_categoriesCreated, where the comma operator calls
// it and then yields true for the constant.
void CreateStaticLogCategories() {
    // getInstance creates a category on the first request and returns the existing one later, so a
    // repeated call adds nothing. The result can be dropped because log4cpp keeps the category
    // itself.
    for (const std::string& name : StaticLogCategoryNames()) log4cpp::Category::getInstance(name);
}

namespace {
// Made before main so that logger.conf, read later, applies to every category.
const bool s_categoriesCreated = (CreateStaticLogCategories(), true);
}  // namespace

}  // namespace static_data
