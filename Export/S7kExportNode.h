#pragma once
// Graph node that writes 7k record files: ping sets in a fixed record order as they complete,
// navigation records as they come, the 7200 file header with the first ping or navigation
// record, the 7030 installation record and sound velocity profiles (right after the 7200 when
// they come before it), and numbered parts, each headed by a 7200, when a size limit is set.
// Log category "S7kExportNode".

#include "Export/S7kBundle.h"
#include "Export/S7kDeviceInfo.h"
#include "Export/S7kStreams.h"
#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ISonarSetup;
class S7kCalibrator;

namespace S7kDataDefinitions {
class DataRecordFrame;
class SonarSettings;
}  // namespace S7kDataDefinitions

class S7kExportNode : public ProcessPacketNodeNoChange {
public:
    // Size limit from the factory settings.
    S7kExportNode();
    // sizeLimit: bytes per part file, 0 = one file; clock: ping ageing time (system clock when empty).
    explicit S7kExportNode(uint64_t sizeLimit, S7kBundle::Clock clock = {});
    ~S7kExportNode() override;

    // Truncates and opens the file as part 1; false (logged) when it cannot be opened.
    virtual bool OpenFile(const std::string& path);
    // Writes every pending ping, lowest key first, then closes; false when the file was not
    // open, a write failed or the close failed.
    virtual bool CloseFile();

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Writes one ready-made record (sound velocity profiles); false when it was not written.
    bool WriteRecord(const S7kDataDefinitions::DataRecordFrame& record);
    void SetInstallationInfo(const S7kInstallationInfo& info);
    void SetTvg(bool applied, float spreading, float absorption);
    void SetBundleSettings(const S7kSettings& settings);
    // Called once per file when writing into it fails and nothing more goes into it: the file and
    // the cause. It runs on the writing thread under the node's lock and must not call the node.
    using WriteFailureHandler = std::function<void(const std::string& file, const std::string& cause)>;
    void SetWriteFailureHandler(WriteFailureHandler handler);

    // Name of part n of a path: stem + "_" + n + extension.
    static std::string PartName(const std::string& path, int part);
    int GetPartNumber() const { return m_part; }
    const S7kDeviceInfo& GetDeviceInfo() const { return m_device; }

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessSnippetBS(const SNIPPETBS_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessPosData(const POSDATA_PACKET& packet) override;
    void _ProcessS7kINSData(const S7K_INS_PACKET& packet) override;

    // Runs one record-building step; an exception is logged once per step name and swallowed.
    template <typename F>
    void _Guarded(const char* step, F&& f);
    void _WriteHeaderOnce(double time);
    void _WriteCompletePings();
    void _WriteSet(const S7kPingRecords& set);
    // Size check, then the record; false when not written.
    bool _Write(const S7kDataDefinitions::DataRecordFrame& record);
    void _CheckSize();
    void _Write7030();
    // Writes the records that came before the file header, in their order.
    void _WriteHeldRecords();
    bool _IsOpen() const;
    void _LogNotOpen();
    // A write of a record (type 0: not known) into a file failed with errno err: nothing more
    // goes into the file, which is closed and cut back to recordStart (where the record began);
    // logged and handed to the failure handler.
    void _WriteFailed(const std::string& file, uint32_t type, int err, uint64_t recordStart);
    // The current part's file name.
    std::string _CurrentFile() const;
    void _SetTemplateTvg();

    std::atomic<bool> m_enabled{true};
    std::recursive_mutex m_mutex;
    std::ofstream m_file;
    S7kDataDefinitions::StdS7kStream m_sink{m_file};
    std::string m_path;
    int m_part = 1;
    uint64_t m_sizeLimit = 0;
    bool m_headerWritten = false;
    double m_headerTime = 0.0;  // of the file's 7200, repeated at the head of every part
    std::vector<std::string> m_beforeHeader;  // 7030 and 1009 records made before the 7200
    bool m_writeFailed = false;  // a short write: nothing more goes into this file
    WriteFailureHandler m_writeFailureHandler;
    std::shared_ptr<ISonarSetup> m_setup;
    S7kDeviceInfo m_device;
    float m_spreading = 0.0f;
    float m_absorption = 0.0f;
    uint32_t m_lastNadirDepth = 0;
    S7kBundle m_bundle;
    std::shared_ptr<S7kCalibrator> m_calibrators[3];
    std::shared_ptr<S7kDataDefinitions::SonarSettings> m_template;
    S7kInstallationInfo m_installation;
    std::set<std::string> m_loggedFailures;
};

// Node of the recording-export graph; behaves as S7kExportNode.
class S7kFromZqmExportNode : public S7kExportNode {
public:
    using S7kExportNode::S7kExportNode;
};

// Node of the live graph: disabled at start, bathymetry required, following the system
// state's stream switches and TVG values.
class S7kRealTimeExportNode : public S7kExportNode {
public:
    S7kRealTimeExportNode();
    explicit S7kRealTimeExportNode(uint64_t sizeLimit, S7kBundle::Clock clock = {});

    const S7kSettings& GetSettings() const { return m_settings; }

protected:
    void _ProcessSystemState(const STATE_PACKET& packet) override;

private:
    S7kSettings m_settings;
};
