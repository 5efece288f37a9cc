/*
 * Turns the sonar's packets into 7k records and writes them to a file, split into parts when a
 * size limit is set. Ping packets add their records to m_bundle, and sets go to the file when the
 * bundle reports a ping complete or the file is closed; navigation, pan/tilt and installation
 * records are written directly. The first ping or navigation time makes the 7200 header, and
 * records that came too early wait for it. A sonar setup builds the 7000 template that later pings
 * use. File, bundle and header state share one recursive mutex, as the methods call each other
 * while holding it. After a failed write nothing more is written until the next OpenFile.
 */
#include "Export/S7kExportNode.h"

#include "Export/S7kCalibrator.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/S7kPacketHints.h"
#include "Export/S7kRecord.h"
#include "Export/S7kSettingsRecords.h"
#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SystemState.h"
#include "navigation/records/IPosData.h"
#include "navigation/records/S7kINS_Data.h"
#include "services/SettingsKeys.h"
#include "services/SonarModelCatalogue.h"

#include <chrono>
#include <QString>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

using namespace S7kDataDefinitions;
using namespace s7k_hints;

namespace {

log4cpp::Category& s_s7kExportNodeLog = log4cpp::Category::getInstance("S7kExportNode");

constexpr float kExportDegToRad = 0.017453292f;

// Takes bits 4 and 5 of the flags as a number from 0 to 3 and turns it into a tiny time shift:
// flags 0x20 give 2, so 0.00002 s is added to the ping time.
double BandOffset(uint8_t flags) { return 0.00001 * double((flags >> 4) & 3); }

// Formats for which _ProcessScan exports the water column; a scan in another format is dropped
// there with a notice.
bool HasWideSamples(int format)
{
    switch (format) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 21: case 23: case 35:
        return true;
    default:
        return false;
    }
}

// Angles are unusable when their number differs from the beam count or when they are all equal. A
// single beam always equals itself, so a scan with one beam has its angle made anew. With no beams
// there is nothing to make.
bool AnglesNeedRegenerating(const SonarScan& scan)
{
    const auto& a = scan.GetBeamAngles();
    const int n = scan.header.ping.beam_count;
    if (n <= 0)
        return false;
    if (int64_t(a.size()) != int64_t(n))
        return true;
    return std::all_of(a.begin(), a.end(), [&](float v) { return v == a.front(); });
}

// Streams do not have to set errno, so 0 gets a general text. Callers clear errno before the
// stream call, or an old code would be reported.
const char* ErrorText(int err) { return err ? std::strerror(err) : "stream failed"; }

// Collects the bytes of records in memory.
class ByteSink : public S7kDataDefinitions::AbstractS7kStream {
public:
    // Holds only a reference: the string must outlive the sink.
    explicit ByteSink(std::string& out) : m_out(out) {}
    unsigned Write(const char* data, unsigned size) override
    {
        m_out.append(data, size);
        return size;
    }
    void Flush() override {}

private:
    std::string& m_out;
};

// Records that may come before the first ping or navigation record: readers expect the 7200 file
// header at offset 0, so these wait for it.
bool WaitsForFileHeader(uint32_t type) { return type == 7030 || type == 1009; }

}  // namespace

// A negative limit from the settings becomes 0, which _CheckSize takes as no limit.
S7kExportNode::S7kExportNode() : S7kExportNode(uint64_t(std::max<int64_t>(0, ReadS7kFileSizeLimit()))) {}

S7kExportNode::S7kExportNode(uint64_t sizeLimit, S7kBundle::Clock clock)
    : m_sizeLimit(sizeLimit), m_bundle(std::move(clock))
{
    for (auto& c : m_calibrators)
        c = std::make_shared<S7kCalibrator>();
    // The bundle receives the same calibrator objects on which this node later selects
    // calibrations.
    m_bundle.SetCalibrators(m_calibrators[0], m_calibrators[1], m_calibrators[2]);
}

S7kExportNode::~S7kExportNode() = default;

// Puts the part number before the last extension: "/data/run.s7k" and 2 give "/data/run_2.s7k",
// and "a.b.s7k" and 1 give "a.b_1.s7k".
std::string S7kExportNode::PartName(const std::string& path, int part)
{
    const std::filesystem::path p(path);
    const std::string name = p.stem().string() + "_" + std::to_string(part) + p.extension().string();
    return p.has_parent_path() ? (p.parent_path() / name).string() : name;
}

// Runs one step so that an exception costs only that record and not the rest of the packet. The
// text in step is also the key for logging once, so calls that share a text share one log entry.
// The lock is taken again here even when the caller holds it, which needs the recursive mutex.
template <typename F>
void S7kExportNode::_Guarded(const char* step, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_loggedFailures.insert(step).second)
            s_s7kExportNodeLog.error("Could not make the 7k %s: %s (further failures of it are not logged)", step, e.what());
    } catch (...) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_loggedFailures.insert(step).second)
            s_s7kExportNodeLog.error("Could not make the 7k %s: unknown error (further failures of it are not logged)", step);
    }
}

bool S7kExportNode::OpenFile(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The open file, its path, part and counts stay as they are.
    if (m_file.is_open()) {
        s_s7kExportNodeLog.error("Can't open file %s: the file %s is still open", path.c_str(), m_path.c_str());
        // Gives a caller that reads errno a reason for the refusal.
        errno = EBUSY;
        return false;
    }
    // What the last file left behind is reset before opening: the part number, the byte count, the
    // failure flag, held records and the stream's error bits. A failbit from an earlier failed
    // write would otherwise keep _IsOpen false.
    m_path = path;
    m_part = 1;
    m_sink.ResetByteCount();
    m_writeFailed = false;
    m_headerWritten = false;
    m_beforeHeader.clear();
    m_file.clear();
    errno = 0;
    m_file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!m_file.is_open()) {
        s_s7kExportNodeLog.error("Can't open file %s: %s", path.c_str(), ErrorText(errno));
        return false;
    }
    return true;
}

bool S7kExportNode::CloseFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The bundle is drained before the check for an open file, so sets left over from this file
    // don't end up in the next one.
    S7kPingRecords set;
    while (m_bundle.TryTakeFront(set))
        _WriteSet(set);
    if (!m_file.is_open())
        return false;
    // No ping or navigation record came: the held records follow a file header of their own,
    // since readers require the 7200 first.
    if (!m_headerWritten && !m_beforeHeader.empty())
        _WriteHeaderOnce(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    _WriteHeldRecords();
    // Taken before close so the code below can tell a new failure from one already known. Closing
    // flushes the last buffered bytes, so a full disk may show only there; the handler is called
    // for that case alone.
    bool ok = !m_writeFailed && !m_file.fail();
    errno = 0;
    m_file.close();
    if (m_file.fail()) {
        if (ok) {
            const int err = errno;
            s_s7kExportNodeLog.error("Closing file %s failed: %s", m_path.c_str(), ErrorText(err));
            if (m_writeFailureHandler)
                m_writeFailureHandler(_CurrentFile(), ErrorText(err));
        }
        ok = false;
    }
    return ok;
}

void S7kExportNode::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // After enabling again, the next ping or navigation record writes a new 7200, and until
        // then records such as 7030 are held back again.
        m_headerWritten = false;
    }
}

bool S7kExportNode::WriteRecord(const DataRecordFrame& record)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return _Write(record);
}

void S7kExportNode::SetInstallationInfo(const S7kInstallationInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_installation = info;
    // Before the first sonar setup there is no template and nothing is written; the stored values
    // then go out with the 7030 that the first setup causes.
    _Guarded("installation record 7030", [&] { _Write7030(); });
}

// With TVG off, 0 and 120 take the place of the given values. They are stored here for the
// template that the next sonar setup builds.
void S7kExportNode::SetTvg(bool applied, float spreading, float absorption)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_spreading = applied ? spreading : 0.0f;
    m_absorption = applied ? absorption : 120.0f;
}

void S7kExportNode::SetBundleSettings(const S7kSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_bundle.SetSettings(settings);
}

void S7kExportNode::SetWriteFailureHandler(WriteFailureHandler handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_writeFailureHandler = std::move(handler);
}

bool S7kExportNode::_IsOpen() const { return m_file.is_open() && !m_file.fail(); }

// The first part keeps the plain path as long as it is being written; it gets its "_1" only when
// part 2 begins.
std::string S7kExportNode::_CurrentFile() const { return m_part == 1 ? m_path : PartName(m_path, m_part); }

// Ends writing to this file for good. recordStart is the offset within the current part, which
// holds because the byte count restarts with each part. err is handed in because closing and
// logging may change errno. Callers hold m_mutex, so the failure handler runs under it too and
// must not wait for another thread that needs this node.
void S7kExportNode::_WriteFailed(const std::string& file, uint32_t type, int err, uint64_t recordStart)
{
    m_writeFailed = true;
    s_s7kExportNodeLog.error("Writing record %u to file %s failed: %s; nothing more is written to this file", type, file.c_str(),
                 ErrorText(err));
    // The file ends with its last whole record: what of the failed one reached the disk goes.
    m_file.close();
    // Closing comes before the cut, since bytes still in the stream's buffer would otherwise land
    // behind it. The failbit stays until OpenFile clears it.
    m_file.setstate(std::ios::failbit);
    if (::truncate(file.c_str(), off_t(recordStart)) != 0)
        s_s7kExportNodeLog.error("Could not cut file %s back to its last whole record (%llu bytes): %s", file.c_str(),
                     static_cast<unsigned long long>(recordStart), std::strerror(errno));
    if (m_writeFailureHandler)
        m_writeFailureHandler(file, ErrorText(err));
}

void S7kExportNode::_LogNotOpen()
{
    s_s7kExportNodeLog.error("Can't write to file %s, file stream not open", m_path.c_str());
}

// Starts the next part once the current one has passed the limit. The test comes before a write,
// so a part may end above the limit: with a limit of 1000, a count of 1000 still takes another
// record, and 1001 starts a new part.
void S7kExportNode::_CheckSize()
{
    if (m_sizeLimit == 0 || m_sink.GetByteCount() <= m_sizeLimit)
        return;
    m_file.close();
    // Only the first change of part renames: "run.s7k" becomes "run_1.s7k", and a file that never
    // splits keeps its name.
    if (m_part == 1) {
        std::error_code ec;
        const std::string first = PartName(m_path, 1);
        std::filesystem::rename(m_path, first, ec);
        if (ec)
            s_s7kExportNodeLog.error("Could not rename %s to %s: %s; writing goes on in part 2", m_path.c_str(), first.c_str(),
                         ec.message().c_str());
    }
    ++m_part;
    const std::string next = PartName(m_path, m_part);
    m_file.clear();
    errno = 0;
    m_file.open(next, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!m_file.is_open()) {
        const int err = errno;
        s_s7kExportNodeLog.error("Can't open file %s: %s", next.c_str(), ErrorText(err));
        if (m_writeFailureHandler)
            m_writeFailureHandler(next, ErrorText(err));
    }
    // Counting restarts at 0 so that the size test and the offsets for cutting back refer to the
    // new part.
    m_sink.ResetByteCount();
    // Every part is a 7k file of its own and begins with a file header.
    if (m_headerWritten && m_file.is_open()) {
        _Guarded("file header 7200", [&] {
            // Uses the time of the first header, so all parts begin with the same one. It is the
            // first record of the part, so a failed write cuts the file back to 0 bytes.
            const FileHeader header(ToS7kTime(m_headerTime), m_device);
            errno = 0;
            if (S7kDataDefinitions::WriteRecord(m_sink, header) < header.GetRecordSize())
                _WriteFailed(next, 7200, errno, 0);
        });
    }
}

// Writes one record, starting a new part first if needed. For a record that is only held back,
// true means accepted, not yet on disk. Callers hold m_mutex.
bool S7kExportNode::_Write(const DataRecordFrame& record)
{
    if (m_writeFailed)
        return false;
    if (!_IsOpen()) {
        _LogNotOpen();
        return false;
    }
    if (!m_headerWritten && WaitsForFileHeader(record.GetRecordType())) {
        // The record is turned into bytes now, because callers pass local objects that are gone by
        // the time the header is written.
        std::string bytes;
        ByteSink sink(bytes);
        if (S7kDataDefinitions::WriteRecord(sink, record) < record.GetRecordSize())
            return false;
        m_beforeHeader.push_back(std::move(bytes));
        return true;
    }
    _CheckSize();
    // Asked again because _CheckSize may have closed the old part and failed to open the next.
    if (!_IsOpen()) {
        _LogNotOpen();
        return false;
    }
    // Read after _CheckSize, which may have set the count back to 0.
    const uint64_t start = m_sink.GetByteCount();
    errno = 0;
    const uint64_t written = S7kDataDefinitions::WriteRecord(m_sink, record);
    if (written < record.GetRecordSize()) {
        _WriteFailed(_CurrentFile(), record.GetRecordType(), errno, start);
        return false;
    }
    return true;
}

void S7kExportNode::_WriteHeaderOnce(double time)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_headerWritten)
        return;
    if (m_writeFailed)
        return;
    if (!_IsOpen()) {
        _LogNotOpen();
        return;
    }
    _Guarded("file header 7200", [&] {
        const FileHeader header(ToS7kTime(time), m_device);
        // The flag is set after the write: if this write itself starts a new part, _CheckSize
        // finds it false and adds no header, so the part gets this one only. An exception leaves
        // it false, and the next ping tries again.
        _Write(header);
        m_headerWritten = true;
        m_headerTime = time;
    });
    if (m_headerWritten)
        _WriteHeldRecords();
}

void S7kExportNode::_WriteHeldRecords()
{
    std::vector<std::string> held;
    // The list is emptied before writing, so a failure drops the remaining records instead of
    // keeping them for a later header.
    held.swap(m_beforeHeader);
    for (const std::string& bytes : held) {
        if (m_writeFailed || !_IsOpen())
            return;
        const uint64_t start = m_sink.GetByteCount();
        errno = 0;
        if (m_sink.Write(bytes.data(), unsigned(bytes.size())) < bytes.size()) {
            const int err = errno;
            uint32_t type = 0;
            // The record type lies at bytes 32 to 35 of the record frame, hence the minimum of 36
            // bytes. It is needed only for the error message.
            if (bytes.size() >= 36)
                std::memcpy(&type, bytes.data() + 32, sizeof(type));
            _WriteFailed(_CurrentFile(), type, err, start);
        }
    }
}

void S7kExportNode::_WriteSet(const S7kPingRecords& set)
{
    if (m_writeFailed)
        return;
    if (!_IsOpen()) {
        _LogNotOpen();
        return;
    }
    // One size check per set, so a set never straddles two parts.
    _CheckSize();
    // A failure in the middle of a set leaves the records before it in the file and skips the
    // rest.
    for (const DataRecordFrame* r : set.FileRecords()) {
        if (m_writeFailed || !_IsOpen())
            break;
        const uint64_t start = m_sink.GetByteCount();
        errno = 0;
        const uint64_t written = S7kDataDefinitions::WriteRecord(m_sink, *r);
        if (written < r->GetRecordSize())
            _WriteFailed(_CurrentFile(), r->GetRecordType(), errno, start);
    }
    // Reached without a write failure when _CheckSize could not open the next part.
    if (!_IsOpen() && !m_writeFailed)
        _LogNotOpen();
}

// Called at the end of each ping packet handler, after its records have been added, with m_mutex
// held.
void S7kExportNode::_WriteCompletePings()
{
    S7kPingRecords set;
    while (m_bundle.HasCompletePing()) {
        m_bundle.TakeFront(set);
        _WriteSet(set);
    }
}

void S7kExportNode::_Write7030()
{
    // A disabled node leaves its file unchanged.
    if (!m_template || !m_enabled)
        return;
    // The frequency comes from the template, so a 7030 can be made only after a sonar setup.
    const SonarInstallationParameters r(m_template->GetFrequency(), m_installation, m_device);
    _Write(r);
}

void S7kExportNode::_SetTemplateTvg()
{
    if (!m_template)
        return;
    m_template->SetSpreading(m_spreading);
    m_template->SetAbsorption(m_absorption);
}

void S7kExportNode::_ProcessBathy(const BATHY_PACKET& packet)
{
    if (!m_enabled)
        return;
    std::shared_ptr<const BathyPoints> bathy = packet->GetData();
    if (!bathy)
        return;
    // The header goes out before the bundle is filled, because complete pings are written further
    // down and must follow it.
    _WriteHeaderOnce(bathy->GetTime() + BandOffset(bathy->header.flags));
    // Kept for _ProcessSideScan, whose 7007 record uses the depth of the latest bathymetry.
    m_lastNadirDepth = bathy->GetNadirDepth();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Each record has its own guard: when one can't be made, the others of this ping are still
    // added.
    _Guarded("bathymetry records 7006 and 7027", [&] { m_bundle.AddBathymetry(bathy, m_device); });
    _Guarded("sonar settings 7000", [&] { m_bundle.AddSonarSettings(*bathy, m_template); });
    _Guarded("sound velocity 7610", [&] { m_bundle.AddSoundVelocity(*bathy, m_device); });
    _Guarded("beam geometry 7004", [&] { m_bundle.AddBeamGeometry(*bathy, m_device); });
    _WriteCompletePings();
}

void S7kExportNode::_ProcessScan(const SCAN_PACKET& packet)
{
    if (!m_enabled)
        return;
    std::shared_ptr<const SonarScan> scan = packet->GetData();
    if (!scan)
        return;
    if (!HasWideSamples(scan->header.ping.sample_format)) {
        s_s7kExportNodeLog.notice("SCAN_PACKET has BytesPerPizel == 1, generated background image");
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Done before the header and the bundle are touched, so a dropped scan leaves no trace in the
    // file.
    if (AnglesNeedRegenerating(*scan)) {
        if (!m_setup) {
            s_s7kExportNodeLog.warn("Water-column scan of ping %d dropped: its beam angles need the sonar setup, which has not "
                        "come yet",
                        scan->GetPingNumber());
            return;
        }
        // Other branches share the scan: the angles go into a copy.
        const SonarSetupData& d = m_setup->GetSetupData();
        const int n = scan->header.ping.beam_count;
        const double e = d.end_angle, s = d.start_angle;
        std::vector<float> angles(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Spreads the beams evenly from the end angle to the start angle and moves 90 degrees
            // to 0. With start 30, end 150 and five beams the result is 60, 30, 0, -30 and -60
            // degrees. A single beam takes the end angle, as n - 1 would divide by zero.
            const double deg = n == 1 ? e - 90.0 : e + i * (s - e) / (n - 1) - 90.0;
            angles[size_t(i)] = float(deg) * kExportDegToRad;
        }
        auto copy = std::make_shared<SonarScan>(*scan);
        copy->SetBeamAngles(angles);
        scan = copy;
    }
    _WriteHeaderOnce(scan->GetTime() + BandOffset(scan->header.ping.flags));
    // Without a setup both depths are -1.0; the stop depth is also -1.0 unless the gate mode is 1.
    const double startDepth = m_setup ? m_setup->GetStartDepth() : -1.0;
    const double stopDepth = m_setup && m_setup->GetGuiGateMode() == 1 ? m_setup->GetStopDepth() : -1.0;
    _Guarded("sonar settings 7000", [&] { m_bundle.AddSonarSettings(*scan, m_template); });
    _Guarded("beam geometry 7004", [&] { m_bundle.AddBeamGeometry(*scan, m_device); });
    _Guarded("water column 7042", [&] { m_bundle.AddWaterColumn(*scan, m_device, startDepth, stopDepth); });
    _Guarded("sound velocity 7610", [&] { m_bundle.AddSoundVelocity(*scan, m_device); });
    _Guarded("pan/tilt 1017", [&] { m_bundle.AddPanTilt(*scan, m_device); });
    _WriteCompletePings();
}

void S7kExportNode::_ProcessSideScan(const SIDESCAN_PACKET& packet)
{
    if (!m_enabled)
        return;
    std::shared_ptr<const SideScan> side = packet->GetData();
    if (!side)
        return;
    _WriteHeaderOnce(side->GetTime() + BandOffset(side->header.ping.flags));
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Set before the 7000 is added, so this ping's settings already carry the side-scan range. It
    // stays in the template for later pings until it is reset.
    if (m_template)
        m_template->SetRangeSelection(float(side->MaxRange()));
    _Guarded("sonar settings 7000", [&] { m_bundle.AddSonarSettings(*side, m_template); });
    _Guarded("side-scan 7007", [&] { m_bundle.AddSideScan(*side, m_device, m_lastNadirDepth); });
    _WriteCompletePings();
}

void S7kExportNode::_ProcessSnippet(const SNIPPET_PACKET& packet)
{
    if (!m_enabled)
        return;
    std::shared_ptr<const SnippetScan> snip = packet->GetData();
    if (!snip)
        return;
    _WriteHeaderOnce(snip->GetTime() + BandOffset(snip->header.ping.flags));
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    _Guarded("sonar settings 7000", [&] { m_bundle.AddSonarSettings(*snip, m_template); });
    _Guarded("beam geometry 7004", [&] { m_bundle.AddBeamGeometry(*snip, m_device); });
    _Guarded("snippets 7028", [&] { m_bundle.AddSnippets(*snip, m_device); });
    _WriteCompletePings();
}

void S7kExportNode::_ProcessSnippetBS(const SNIPPETBS_PACKET& packet)
{
    if (!m_enabled)
        return;
    std::shared_ptr<const SnippetScanBS> bs = packet->GetData();
    if (!bs || !bs->GetScan())
        return;
    const SnippetScan& scan = *bs->GetScan();
    const PingHeader& p = scan.header.ping;
    // Without a setup the matched filter counts as on.
    const bool matched = m_setup ? m_setup->GetSetupData().toggle_matchfilter : true;
    _Guarded("backscatter calibration", [&] {
        // Chosen from this ping's own values before AddBackscatter makes its 7058.
        m_calibrators[0]->SelectCalibration(p.bandwidth, p.tx_frequency, matched, p.pulse_length);
    });
    _WriteHeaderOnce(scan.GetTime() + BandOffset(p.flags));
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    _Guarded("sonar settings 7000", [&] { m_bundle.AddSonarSettings(*bs, m_template); });
    _Guarded("beam geometry 7004", [&] { m_bundle.AddBeamGeometry(scan, m_device); });
    _Guarded("backscatter 7058", [&] { m_bundle.AddBackscatter(*bs, m_device); });
    _WriteCompletePings();
}

void S7kExportNode::_ProcessPosData(const POSDATA_PACKET& packet)
{
    if (!m_enabled)
        return;
    const std::shared_ptr<IPosData>& record = packet->GetData();
    std::shared_ptr<IPanTilt> pan;
    // Reading the pan/tilt is guarded too: if it throws, pan stays null, nothing is written and
    // the packet still goes on to the outputs.
    if (record)
        _Guarded("pan/tilt 1017", [&] { pan = record->GetPanTilt(); });
    if (pan) {
        _WriteHeaderOnce(record->GetTime());
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        _Guarded("pan/tilt 1017", [&] {
            const PanTilt r(*pan, m_device);
            _Write(r);
        });
    }
    SendToOutputs(packet);
}

void S7kExportNode::_ProcessS7kINSData(const S7K_INS_PACKET& packet)
{
    // A disabled node also stops passing these packets on; while enabled they are forwarded even
    // when the file is closed.
    if (!m_enabled) {
        s_s7kExportNodeLog.debug("Some remaining INS data coming in");
        return;
    }
    const std::shared_ptr<S7kINS_Data>& data = packet->GetData();
    if (data) {
        _WriteHeaderOnce(data->time);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!_IsOpen()) {
            s_s7kExportNodeLog.debug("File closed, no INS data written");
        } else {
            // One packet may carry several kinds of data. Each set bit gives a record of its own,
            // so a packet with Position and Heading writes a 1003 and a 1013.
            const uint32_t flags = packet->GetRecordFlags();
            const S7kINS_Data& d = *data;
            if (flags & S7kINSDataPacket::Position)
                _Guarded("position 1003", [&] { _Write(Position(d, m_device)); });
            if (flags & S7kINSDataPacket::RollPitchHeave)
                _Guarded("roll, pitch and heave 1012", [&] { _Write(RollPitchHeave(d, m_device)); });
            if (flags & S7kINSDataPacket::Heading)
                _Guarded("heading 1013", [&] { _Write(Heading(d, m_device)); });
            if (flags & S7kINSDataPacket::Navigation)
                _Guarded("navigation 1015", [&] { _Write(Navigation(d, m_device)); });
            if (flags & S7kINSDataPacket::Attitude)
                _Guarded("attitude 1016", [&] { _Write(Attitude(d, m_device)); });
        }
    }
    SendToOutputs(packet);
}

// Also runs while the node is disabled, so the template and device data are current when it is
// enabled. Only the 7030 is held back, by _Write7030 itself.
void S7kExportNode::_ProcessSonarSetup(const SETUP_PACKET& packet)
{
    const std::shared_ptr<ISonarSetup>& setup = packet->GetData();
    if (setup) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const uint64_t hint = packet->GetHint();
        // The hint holds two sets of change bits: the whole-setup bit is tested in the lower 32
        // bits, the multi-frequency bit in the upper 32.
        const uint32_t low = uint32_t(hint), high = uint32_t(hint >> 32);
        const std::string partNumber = GetSonarId(setup->GetSetupData());
        if (low & kWholeSetupAnnounced) {
            // Comes before the template and the 7030, since both are built with m_device.
            m_device.DeviceInfoFromPartNumber(partNumber);
            SetCalibratorBeamGeometry(m_calibrators, partNumber);
        }
        if ((high & kMultiFrequencyChanged) && setup->HasMsb()) {
            MsbSettings msb;
            setup->GetMsbSettings(msb);
            _Guarded("backscatter calibration", [&] { SelectMsbCalibrations(m_calibrators, msb); });
        }
        // Must be worked out before m_setup is replaced below, or the setup would be compared with
        // itself. The first setup counts as a new frequency.
        const bool newFrequency = !m_setup || m_setup->GetSetupData().frequency != setup->GetSetupData().frequency;
        _Guarded("sonar settings template 7000", [&] {
            auto t = std::make_shared<SonarSettings>(*setup, m_device);
            t->SetRangeSelection(-1.0f);
            t->SetTxPulseModeSingle();
            t->SetSpreading(m_spreading);
            t->SetAbsorption(m_absorption);
            // Put in place only when fully prepared: if building it throws, the previous template
            // stays in use.
            m_template = std::move(t);
        });
        m_setup = setup;
        // After the template, because the 7030 takes its frequency from there.
        if (newFrequency)
            _Guarded("installation record 7030", [&] { _Write7030(); });
    }
    SendToOutputs(packet);
}

S7kRealTimeExportNode::S7kRealTimeExportNode()
    : S7kRealTimeExportNode(uint64_t(std::max<int64_t>(0, ReadS7kFileSizeLimit())))
{
}

S7kRealTimeExportNode::S7kRealTimeExportNode(uint64_t sizeLimit, S7kBundle::Clock clock)
    : S7kExportNode(sizeLimit, std::move(clock))
{
    // Starts without writing: packets before SetEnabled(true) make no records, though setups and
    // state changes are still taken in.
    m_enabled = false;
    m_settings.values[0] = 1;
}

// Takes over only the settings whose bits are set in the hint and passes them to the bundle once
// at the end. The packet is forwarded in any case.
void S7kRealTimeExportNode::_ProcessSystemState(const STATE_PACKET& packet)
{
    const std::shared_ptr<SystemState>& state = packet->GetData();
    if (state) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const uint32_t low = uint32_t(packet->GetHint());
        bool changed = false;
        if (low & kS7kSettingsChanged) {
            m_settings.limit_7042 = state->GetS7kSettings().limit_7042;
            changed = true;
        }
        if (low & kSideScanStreamingChanged) {
            m_settings.values[2] = state->GetSideScanStreaming() ? 1 : 0;
            // With side-scan off, no side-scan ping renews the range, so the template returns to
            // the value that a new setup gives it.
            if (!state->GetSideScanStreaming() && m_template)
                m_template->SetRangeSelection(-1.0f);
            changed = true;
        }
        if (low & kSnippetStreamingChanged) {
            m_settings.values[3] = state->GetSnippetStreaming() ? 1 : 0;
            changed = true;
        }
        if (low & kWaterColumnStreamingChanged) {
            m_settings.values[1] = state->GetWaterColumnStreaming() ? 1 : 0;
            changed = true;
        }
        if (low & kTvgChanged) {
            const bool applied = state->GetTvgData();
            m_spreading = applied ? state->GetTvgSpreading() : 0.0f;
            m_absorption = applied ? state->GetTvgAbsorption() : 120.0f;
            // Changes the existing template, so the new values apply without waiting for another
            // setup. They are not part of m_settings, so changed stays as it is.
            _SetTemplateTvg();
        }
        if (changed)
            m_bundle.SetSettings(m_settings);
    }
    SendToOutputs(packet);
}
