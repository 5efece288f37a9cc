// Dumps of recorded records: raw data-link packets, setups per segment and text tables.
#include "zqm_tool/Commands.h"

#include "RecordedSession/ZelkFileDecorator.h"
#include "zqm_tool/Recording.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace zqm {
namespace {

// Exports records of one recording, either as binary packets or fixed-size setup records to a
// stream the caller supplies, or as tab-separated text tables in files with fixed names. The four
// packet dumps share DumpPackets, which turns each record into a byte body and hands it to
// WritePacket. Three of the text tables run inside WriteTable, while DumpVexaAngles writes four
// files in one pass. Each dump opens its own ZelkFileDecorator and closes it on success and
// failure alike. Failed writes travel as OutputError and go to ReportOutputFailure, other
// exceptions go to ReportException, and both end in a false result.
constexpr std::uint32_t kPacketMagic = 0xDEADBEEF;
// Equals the six 32-bit words that WritePacket puts in front of a body, so the two must change
// together.
constexpr std::size_t kPacketHeader = 24;
// Only this many leading bytes of a ping header go into a packet. DumpPitch reads a field at
// offset 172, which therefore never appears in the packets.
constexpr std::size_t kPingHeaderBytes = 168;
constexpr std::size_t kBathyHeaderBytes = 88;
constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

// Reads a value at a raw byte offset. The memcpy makes unaligned offsets legal and avoids aliasing
// trouble, but nothing checks the range: offset plus sizeof(T) must lie inside the object behind
// the pointer.
template <typename T>
T FieldAt(const void* record, std::size_t offset)
{
    T v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, sizeof(T));
    return v;
}

void Append(std::vector<std::uint8_t>& body, const void* bytes, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    body.insert(body.end(), p, p + n);
}

// Copies the elements as they lie in memory, so T must be trivially copyable. No element count is
// written: an empty vector leaves no trace in the body, and a reader has to derive array lengths
// from elsewhere.
template <typename T>
void AppendVector(std::vector<std::uint8_t>& body, const std::vector<T>& v)
{
    if (!v.empty()) Append(body, v.data(), v.size() * sizeof(T));
}

// Header (magic, type, size, version, 0, CRC of the body) and body, written in one go.
void WritePacket(std::FILE* out, std::uint32_t type, const std::vector<std::uint8_t>& body)
{
    // The size field counts the header too, so a 100-byte body is announced as 124. It is computed
    // in 64 bits so that the limit check sees the true sum before it is narrowed to 32 bits.
    const std::uint64_t size = kPacketHeader + std::uint64_t(body.size());
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::runtime_error("record too large for a packet");
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as a uInt, so the body is fed in pieces of at most 1 GiB with the
    // running CRC carried along. A body of 2.5 GiB takes three calls: 1, 1 and 0.5 GiB.
    for (std::size_t at = 0; at < body.size();) {
        const uInt n = uInt(std::min<std::size_t>(body.size() - at, 1u << 30));
        crc = crc32(crc, body.data() + at, n);
        at += n;
    }
    // The words are written in the byte order of the host, as are the bodies, which are plain
    // memory copies.
    const std::uint32_t header[6] = {kPacketMagic, type, std::uint32_t(size), 1u, 0u, std::uint32_t(crc)};
    // The empty-body test skips a pointless write. ferror stays set once a stream has failed, so
    // an earlier error on the same stream also stops the dump here. Success means stdio accepted
    // the bytes; buffered data can still fail at a later flush.
    if (std::fwrite(header, 1, sizeof(header), out) != sizeof(header) ||
        (!body.empty() && std::fwrite(body.data(), 1, body.size(), out) != body.size()) || std::ferror(out))
        throw OutputError(std::strerror(errno));
}

// The Body overloads fix the packet layout: header first, then the arrays in exactly this order.
// Since the arrays carry no separators or lengths, reordering the calls changes the format for
// whoever reads the packets.
std::vector<std::uint8_t> Body(const SonarScan& s)
{
    std::vector<std::uint8_t> b;
    Append(b, &s.GetHeader(), kPingHeaderBytes);
    AppendVector(b, s.GetSamples());
    AppendVector(b, s.GetBeamAngles());
    return b;
}

std::vector<std::uint8_t> Body(const BathyPoints& s)
{
    std::vector<std::uint8_t> b;
    Append(b, &s.GetHeader(), kBathyHeaderBytes);
    AppendVector(b, s.GetAllPoints());
    return b;
}

std::vector<std::uint8_t> Body(const SnippetScan& s)
{
    std::vector<std::uint8_t> b;
    Append(b, &s.GetHeader(), kPingHeaderBytes);
    AppendVector(b, s.GetSamples());
    AppendVector(b, s.GetBeamAngles());
    AppendVector(b, s.GetWindowStart());
    AppendVector(b, s.GetBottomSample());
    return b;
}

std::vector<std::uint8_t> Body(const SideScan& s)
{
    std::vector<std::uint8_t> b;
    Append(b, &s.GetHeader(), kPingHeaderBytes);
    AppendVector(b, s.GetSamples());
    return b;
}

// What sets one packet dump apart from another: the text before the frame range, the type word in
// the packet header, and the member function that counts the records for the chosen head.
struct PacketKind {
    const char* progress;
    std::uint32_t type;
    std::int64_t (IZelkFile::*count)(bool);
};

// The shared frame-range loop of the four packet dumps.
template <typename Read>
bool DumpPackets(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream,
                 const PacketKind& kind, Read read)
{
    ZelkFileDecorator f;
    const bool secondary = stream != 0;
    try {
        if (!OpenRecording(f, file)) {
            CloseQuietly(f);
            std::cout << std::endl;
            return false;
        }
        bool unreadable = false;
        // Capped at INT_MAX because the readers take the record index as an int.
        const std::int64_t count = std::min<std::int64_t>((f.*kind.count)(secondary), INT_MAX);
        // Frame numbers are 1-based and both ends are clamped into 1..count. With 3 records, a
        // request for 0 to 5 dumps 1 to 3, and 7 to 9 dumps record 3 alone. With no records both
        // ends become 0 and the loop is skipped. A reversed request such as 5 to 2 of 10 writes
        // nothing and still succeeds.
        const std::int64_t first = std::min<std::int64_t>(std::max<std::int64_t>(n1, 1), count);
        const std::int64_t last = std::min<std::int64_t>(std::max<std::int64_t>(n2, 1), count);
        std::cout << kind.progress << first << "-" << last << ":" << std::endl;
        if (count > 0) {
            for (std::int64_t i = first; i <= last; ++i) {
                // The loop counts from 1 as the user does, while the readers count from 0.
                const auto body = read(f, int(i - 1), secondary);
                if (body.empty()) {
                    // Pushes out the pending progress dots first, so that the error message
                    // appears after them when both streams share a terminal.
                    std::cout.flush();
                    std::cerr << "Unable to read record " << i << " of " << file << std::endl;
                    // One unreadable record does not stop the dump: the remaining frames are still
                    // written, and the flag turns the final result into false.
                    unreadable = true;
                    continue;
                }
                WritePacket(out, kind.type, body);
                std::cout << "." << std::flush;
            }
        }
        CloseQuietly(f);
        if (count > 0) std::cout << std::endl;
        return !unreadable;
    } catch (const OutputError& e) {
        // OutputError derives from std::runtime_error, so its handler has to stand before the
        // std::exception one, or write failures would be reported as problems with the recording.
        CloseQuietly(f);
        std::cout << std::endl;
        ReportOutputFailure(e.what());
    } catch (const std::exception& e) {
        ReportException(file, e.what());
        CloseQuietly(f);
    }
    return false;
}

// Maps a record that could not be read to an empty body. That is unambiguous, because the body of
// a record that was read holds at least its header bytes. The Body overload is picked by the
// record type.
template <typename Record>
std::vector<std::uint8_t> BodyOf(const std::unique_ptr<Record>& r)
{
    return r ? Body(*r) : std::vector<std::uint8_t>();
}

// Opens the recording for a text table; on failure reports it and ends the console line.
bool OpenForTable(ZelkFileDecorator& f, const std::string& file)
{
    if (OpenRecording(f, file)) return true;
    CloseQuietly(f);
    std::cout << std::endl;
    return false;
}

bool CreateText(std::ofstream& out, const char* name)
{
    out.open(name, std::ios::out | std::ios::trunc);
    if (out) return true;
    std::cerr << "Unable to create " << name << ": " << std::strerror(errno) << std::endl;
    return false;
}

// Stream state is sticky, so this also catches a failure from any earlier write to the same file.
// Because the stream buffers, a full disk may show only after close.
void CheckWritten(const std::ofstream& out, const char* name)
{
    if (!out) throw OutputError(std::string(name) + ": " + std::strerror(errno));
}

}  // namespace

bool DumpWaterColumn(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream)
{
    return DumpPackets(file, n1, n2, out, stream, {"Dumping Water Column Data ", 2, &IZelkFile::GetScanCount},
                [](IZelkFile& f, int i, bool sec) { return BodyOf(f.ReadScan(i, sec)); });
}

bool DumpBathymetry(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream)
{
    return DumpPackets(file, n1, n2, out, stream, {"Dumping Bathymetric Data ", 1, &IZelkFile::GetBathyCount},
                [](IZelkFile& f, int i, bool sec) { return BodyOf(f.ReadBathy(i, sec)); });
}

bool DumpSnippets(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream)
{
    return DumpPackets(file, n1, n2, out, stream, {"Dumping snippets ", 4, &IZelkFile::GetSnippetCount},
                [](IZelkFile& f, int i, bool sec) { return BodyOf(f.ReadSnippet(i, sec)); });
}

bool DumpSideScans(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream)
{
    return DumpPackets(file, n1, n2, out, stream, {"Dumping side scans ", 5, &IZelkFile::GetSideScanCount},
                [](IZelkFile& f, int i, bool sec) { return BodyOf(f.ReadSideScan(i, sec)); });
}

// Writes one 64-byte record per segment and prints the same values on the console. Records written
// before a failure stay in the output; a recording without segments writes nothing and succeeds.
bool DumpConfig(const std::string& file, std::FILE* out)
{
    ZelkFileDecorator f;
    bool ok = false;
    try {
        if (!OpenRecording(f, file)) {
            CloseQuietly(f);
            return false;
        }
        const auto segments = f.ReadSegments(false);
        // Read once, at index 0, so the rate and the six setup values are the same in the record
        // of each segment; only the ping numbers differ.
        const auto setup = f.ReadSonarSetup(0, false);
        if (!setup) std::cerr << "No sonar setup in " << file << "; its values are written as 0" << std::endl;
        const std::int64_t scans = f.GetScanCount(false);
        // Ping number of a water-column record; 0xFFFFFFFF when the segment names none or it is unreadable.
        auto pingAt = [&](std::int32_t index) -> std::uint32_t {
            if (index < 0 || index >= scans) return kNoIndex;
            const auto scan = f.ReadScan(index, false);
            return scan ? std::uint32_t(scan->GetPingNumber()) : kNoIndex;
        };
        auto pingText = [](std::uint32_t ping) { return ping == kNoIndex ? std::string("none") : std::to_string(ping); };
        auto range = [](std::int32_t a, std::int32_t b) {
            // The cast shows indices as unsigned, so -1 is printed as 4294967295.
            return "[" + std::to_string(std::uint32_t(a)) + " --- " + std::to_string(std::uint32_t(b)) + "]";
        };
        for (const SegmentInfo& s : segments) {
            std::cout << "Segment[" << 0 << "][" << s.begin << " --- " << s.end << "]\n";
            std::cout << "\twater column" << range(s.absoluteStartScan, s.absoluteStopScan) << "\n";
            std::cout << "\tbathy       " << range(s.absoluteStartBathy, s.absoluteStopBathy) << "\n";
            std::cout << "\tside scan   " << range(s.absoluteStartSideScan, s.absoluteStopSideScan) << "\n";
            std::cout << "\tsnippet     " << range(s.absoluteStartSnippet, s.absoluteStopSnippet) << "\n";

            // Layout: first ping at 0, last ping at 4, rate at 8, six doubles from 16 to 63. Bytes
            // 12 to 15 are never assigned, and the zero initialisation keeps stack contents out of
            // the output.
            std::uint8_t record[64] = {};
            const std::uint32_t firstPing = pingAt(s.absoluteStartScan), lastPing = pingAt(s.absoluteStopScan);
            const float rate = setup ? setup->GetPingRate() : 0.0f;
            const double values[6] = {setup ? setup->GetDirection() : 0.0,  setup ? double(setup->GetViewingSector()) : 0.0,
                                      setup ? setup->GetStartRange() : 0.0, setup ? setup->GetStopRange() : 0.0,
                                      setup ? setup->GetStartDepth() : 0.0, setup ? setup->GetStopDepth() : 0.0};
            std::cout << "setup: \n";
            std::cout << "first_ping     :" << pingText(firstPing) << "\n";
            std::cout << "last_ping      :" << pingText(lastPing) << "\n";
            std::cout << "ping_rate      :" << rate << "\n";
            const char* names[6] = {"wedge_dir_deg  :", "wedge_angle_deg:", "range_start    :",
                                    "range_stop     :", "depth_start    :", "depth_stop     :"};
            for (int i = 0; i < 6; ++i) std::cout << names[i] << values[i] << "\n";
            std::cout << "\n";

            std::memcpy(record + 0, &firstPing, 4);
            std::memcpy(record + 4, &lastPing, 4);
            std::memcpy(record + 8, &rate, 4);
            std::memcpy(record + 16, values, sizeof(values));
            if (std::fwrite(record, 1, sizeof(record), out) != sizeof(record) || std::ferror(out))
                throw OutputError(std::strerror(errno));
        }
        std::cout.flush();
        ok = true;
    } catch (const OutputError& e) {
        ReportOutputFailure(e.what());
    } catch (const std::exception& e) {
        ReportException(file, e.what());
    }
    CloseQuietly(f);
    return ok;
}

// The frame of the text tables: creates the output, opens the recording for reading, prints the title
// and lets `rows` write the lines. `rows` returns false when the recording has nothing to dump; the
// progress line is then not ended.
template <typename Rows>
bool WriteTable(const std::string& file, const char* name, const char* title, Rows rows)
{
    // The output is created before the recording is opened, so a recording that cannot be opened
    // still leaves an empty file and the previous contents are gone.
    std::ofstream text;
    if (!CreateText(text, name)) return false;
    ZelkFileDecorator f;
    try {
        if (!OpenForTable(f, file)) return false;
        std::cout << title << std::endl;
        const bool wrote = rows(f, text);
        CloseQuietly(f);
        // Closing comes before the check because it flushes the buffer; without it, a failure on
        // the last block would go unnoticed.
        text.close();
        CheckWritten(text, name);
        // An empty recording is not a failure: `wrote` decides only about the line break, and the
        // result is true either way.
        if (wrote) std::cout << std::endl;
        return true;
    } catch (const OutputError& e) {
        CloseQuietly(f);
        std::cout << std::endl;
        ReportOutputFailure(e.what());
    } catch (const std::exception& e) {
        ReportException(file, e.what());
        CloseQuietly(f);
    }
    return false;
}

bool DumpBathyTimes(const std::string& file, std::int32_t stream)
{
    const char* name = "bathy_times";
    return WriteTable(file, name, "Dumping Bathy Time Stamps:", [&](ZelkFileDecorator& f, std::ofstream& text) {
        const std::int64_t count = std::min<std::int64_t>(f.GetBathyCount(stream != 0), INT_MAX);
        if (count == 0) return false;
        text << std::setprecision(15);
        for (std::int64_t i = 0; i < count; ++i) {
            const auto b = f.ReadBathy(int(i), stream != 0);
            // Unlike the packet dumps, a text table stops at the first unreadable record. The rows
            // before it remain in the file.
            if (!b) throw std::runtime_error("bathymetry record " + std::to_string(i + 1) + " cannot be read");
            // Offset 88 is the first byte after the part of the header that the bathymetry packets
            // carry, so this second time is found only in the table.
            text << b->GetHeader().ping_time << "\t" << FieldAt<double>(&b->GetHeader(), 88) << "\n";
            CheckWritten(text, name);
            // One dot per 100 records, starting with the first: 250 records give three dots, at i
            // = 0, 100 and 200.
            if (i % 100 == 0) std::cout << "." << std::flush;
        }
        return true;
    });
}

bool DumpPitch(const std::string& file, std::int32_t stream)
{
    const char* name = "pitch";
    return WriteTable(file, name, "Dumping Pitch Values:", [&](ZelkFileDecorator& f, std::ofstream& text) {
        const std::int64_t count = std::min<std::int64_t>(f.GetScanCount(stream != 0), INT_MAX);
        if (count == 0) return false;
        for (std::int64_t i = 0; i < count; ++i) {
            const auto s = f.ReadScan(int(i), stream != 0);
            if (!s) throw std::runtime_error("water-column record " + std::to_string(i + 1) + " cannot be read");
            const auto& h = s->GetHeader();
            // Fifteen digits are more than a float holds, so the rounding of the stored value
            // becomes visible: 0.1 comes out as 0.100000001490116.
            text << FieldAt<std::uint32_t>(&h, 84) << "\t" << std::setprecision(15) << FieldAt<float>(&h, 172) << "\n";
            CheckWritten(text, name);
            if (i % 10 == 0) std::cout << "." << std::flush;
        }
        return true;
    });
}

bool DumpRoll(const std::string& file)
{
    const char* name = "roll";
    return WriteTable(file, name, "Dumping Roll Values:", [&](ZelkFileDecorator& f, std::ofstream& text) {
        // Written before the check for position data, so a recording without any still yields a
        // file with the heading row.
        text << "UnixTime\tSystemTime\tRoll\tPitch\tAltitude\n";
        CheckWritten(text, name);
        if (!f.HasPositionData()) return false;
        text << std::setprecision(15);
        std::int64_t lines = 0;
        for (const auto& p : f.ReadPositionData(0.0, std::numeric_limits<double>::max())) {
            if (!p) continue;
            const auto attitude = p->GetAttitude();
            if (!attitude) continue;
            text << p->GetTime() << "\t" << p->GetTime2() << "\t" << attitude->GetRoll() << "\t" << attitude->GetPitch();
            // Only Applanix entries that have a position get the fifth column. Other rows end
            // after the pitch, so a reader must accept four or five fields.
            if (p->GetProvider() == IPosData::PosDataProvider::Applanix) {
                const auto position = p->GetPosition();
                if (position) text << "\t" << position->GetAltitude();
            }
            text << "\n";
            CheckWritten(text, name);
            // Counts rows written, not entries visited, so entries skipped for lack of attitude do
            // not affect the dots.
            if (lines++ % 100 == 0) std::cout << "." << std::flush;
        }
        return true;
    });
}

bool DumpVexaAngles(const std::string& file)
{
    ZelkFileDecorator f;
    bool ok = true;
    try {
        if (!OpenForTable(f, file)) return false;
        auto line = [](std::ostringstream& s, std::uint32_t ping, double time, float angle) {
            s << ping << "\t" << std::setprecision(16) << time << "\t" << angle << "\n";
        };
        // Collects a whole section in memory and creates its file only after each record was read.
        // A read failure thus leaves an existing file of that section untouched, while files of
        // earlier sections are already written.
        auto section = [&](const char* message, std::int64_t count, const char* name, auto readLine) {
            count = std::min<std::int64_t>(count, INT_MAX);
            std::cout << message << count << "\n" << std::flush;
            std::ostringstream s;
            for (std::int64_t i = 0; i < count; ++i) readLine(s, int(i));
            std::ofstream out;
            if (!CreateText(out, name)) {
                // A file that cannot be created costs only its own section; the next ones still
                // run and the command returns false at the end. A failed write, by contrast,
                // throws and ends the command.
                ok = false;
                return;
            }
            out << s.str();
            out.close();
            CheckWritten(out, name);
        };
        // WC, snippet and sidescan records share the ping header layout.
        auto pingLine = [&](std::ostringstream& s, const void* header) {
            line(s, FieldAt<std::uint32_t>(header, 84), FieldAt<double>(header, 16), FieldAt<float>(header, 120));
        };
        auto unreadable = [](const char* kind, int i) {
            return std::runtime_error(std::string(kind) + " record " + std::to_string(i + 1) + " cannot be read");
        };
        section("Dumping VEXA Value: WC Count:", f.GetScanCount(false), "WC VEXA", [&](std::ostringstream& s, int i) {
            const auto r = f.ReadScan(i, false);
            if (!r) throw unreadable("water-column", i);
            pingLine(s, &r->GetHeader());
        });
        section("\nDumping VEXA Value: Bathy Count: ", f.GetBathyCount(false), "Bathy VEXA",
                [&](std::ostringstream& s, int i) {
                    const auto r = f.ReadBathy(i, false);
                    if (!r) throw unreadable("bathymetry", i);
                    const void* h = &r->GetHeader();
                    // The bathymetry header has its own layout: ping number at 12 and angle at 48,
                    // instead of 84 and 120 in the ping header. Only the time sits at 16 in both,
                    // so pingLine cannot be used here.
                    line(s, FieldAt<std::uint32_t>(h, 12), FieldAt<double>(h, 16), FieldAt<float>(h, 48));
                });
        section("\nDumping VEXA Value: Snippet Count: ", f.GetSnippetCount(false), "Snippet VEXA",
                [&](std::ostringstream& s, int i) {
                    const auto r = f.ReadSnippet(i, false);
                    if (!r) throw unreadable("snippet", i);
                    pingLine(s, &r->GetHeader());
                });
        section("\nDumping VEXA Value: Sidescan Count: ", f.GetSideScanCount(false), "Sidescan VEXA",
                [&](std::ostringstream& s, int i) {
                    const auto r = f.ReadSideScan(i, false);
                    if (!r) throw unreadable("sidescan", i);
                    pingLine(s, &r->GetHeader());
                });
        CloseQuietly(f);
        std::cout << std::endl;
        return ok;
    } catch (const OutputError& e) {
        CloseQuietly(f);
        ReportOutputFailure(e.what());
    } catch (const std::exception& e) {
        ReportException(file, e.what());
        CloseQuietly(f);
    }
    return false;
}

}  // namespace zqm
