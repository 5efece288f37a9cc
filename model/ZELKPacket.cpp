/*
 * Maps a packet type id to its display name through a fixed table.
 */
#include "model/ZELKPacket.h"

std::string PacketTypeName(int id) {
    // Indexed by the PacketType value, so the order must follow the enumerators.
    static const char* const names[] = {
        "SonarScanType",       "SonarSetupType",         "WaterColImageType",  "SystemStateType",
        "BathyPointsType",     "SnippetScanType",        "SnippetScan32fType", "SnippetScanBSType",
        "SideScanType",        "MassSideScan16uType",    "SideScan32fType",    "MassSideScan32fType",
        "SonarScan32fType",    "SonarStatusType",        "PosDataType",        "NavigationAccuracyType",
        "GNSSType",            "GeneralStatusType",      "ApplanixInfoType",   "S7kINSDataType",
    };
    // Negative ids and ids past the table, such as LogTextType (20), fall through to the text with
    // the number.
    if (id >= 0 && id < int(sizeof(names) / sizeof(names[0]))) return names[id];
    return "Unknown ZELK type: " + std::to_string(id);
}
