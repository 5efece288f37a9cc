// One record of every kind in one file, read back by the python reader, and the same records
// as network frames across a loopback socket.

#include "S7kTestSupport.h"

#include "Export/S7kBathyRecords.h"
#include "Export/S7kCalibrator.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/S7kSampleRecords.h"
#include "Export/S7kSettingsRecords.h"
#include "model/SonarSetup.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "navigation/records/S7kINS_Data.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace S7kDataDefinitions;

namespace {

// Builds 23 records of different types in a fixed order. The reader test looks some up by position
// (7 pan/tilt, 9 sonar settings, 17 raw detections, 22 snippet backscatter), so add new kinds at
// the end or adjust those indexes. The callers serialise the records after the locals here are
// gone, so a record added to the list must not depend on them when it is written.
std::vector<std::unique_ptr<DataRecordFrame>> EveryKind()
{
    S7kDeviceInfo device;
    // The number after '#' comes back as sonar_id 555 in the sonar settings record, and the part
    // number is expected to give device id 13007.
    device.DeviceInfoFromPartNumber("62820-1-ABC_#555");
    auto setup = std::make_unique<SonarSetup>();
    std::strcpy(setup->GetSetupData().sonar_id, "62820-1-ABC_#555");
    S7kINS_Data ins;
    ins.time = 1700000000.0;
    ins.latitude = 1.0;
    const auto rotator = PanRotationNoTilt::FromPanAngle(1700000000.5, 0.3f);
    SonarScan scan = TestScan(8, 16);
    SideScan side;
    side.header.ping = TestPing(1, 32);
    side.samples.assign(32 * 4, 7);
    SnippetScan snip;
    snip.header.ping = TestPing(4, 6);
    // 4 beams of 6 samples at 2 bytes each. The three per-beam vectors below need one entry per
    // beam, and the backscatter vector one float per sample, 4 * 6 = 24.
    snip.samples.assign(4 * 6 * 2, 3);
    snip.beam_angles = {-0.3f, -0.1f, 0.1f, 0.3f};
    snip.window_start = {10, 11, 12, 13};
    snip.bottom_sample = {13, 14, 15, 16};
    const SnippetScanBS bs(std::make_shared<SnippetScan>(snip), std::vector<float>(24, 100.0f));
    // Three points of kind 0 and one of kind 1; all four are expected in the raw detection record.
    const BathyPoints bathy = TestBathy({TestPoint(800, -0.3f), TestPoint(700, 0.0f), TestPoint(800, 0.3f),
                                         TestPoint(750, 0.0f, 1)});
    std::istringstream svp("a\nb\nc\n0 1500\n5 1490\n");
    RemoteControlRequest request;
    request.ticket = 4;
    const std::string sgt = "<SGT><Setting BW=\"80000\" FREQ=\"400000\" MF=\"1\" PL=\"0.0001\"><Fs>78125</Fs>"
                            "<sgt>B64(1,2,3)</sgt></Setting></SGT>";
    const std::string sga = "<SGA><Setting FREQ=\"400000\"><sga>B64(3)</sga><tet>B64(0)</tet></Setting></SGA>";
    S7kCalibrator calibrator(CalibrationFile("all.xml", "<calib>" + sga + sgt + "</calib>"));
    // Bandwidth, frequency, matched filter and pulse length repeat the BW, FREQ, MF and PL
    // attributes of the only SGT entry, so change both together.
    calibrator.SelectCalibration(80000, 400000, true, 0.0001f);
    std::vector<uint16_t> scratch;

    // Settings built from the setup and the device serve as templates; the records put in the list
    // combine them with the data of a ping. The templates themselves are not listed.
    SonarSettings tmpl(*setup, device);
    RemoteControlSonarSettings rtmpl(*setup, device);
    std::vector<std::unique_ptr<DataRecordFrame>> r;
    r.push_back(std::make_unique<FileHeader>(ToS7kTime(1700000000.0), device));
    r.push_back(std::make_unique<Position>(ins, device));
    // The one record built without any device information, which is why the reader test expects
    // device 0 for type 1009.
    r.push_back(std::make_unique<SoundVelocityProfile>(svp));
    r.push_back(std::make_unique<RollPitchHeave>(ins, device));
    r.push_back(std::make_unique<Heading>(ins, device));
    r.push_back(std::make_unique<Navigation>(ins, device));
    r.push_back(std::make_unique<Attitude>(ins, device));
    r.push_back(std::make_unique<PanTilt>(*rotator, device));
    r.push_back(std::make_unique<SoundVelocity>(scan, device));
    r.push_back(std::make_unique<SonarSettings>(scan, tmpl));
    r.push_back(std::make_unique<Configuration>(device));
    r.push_back(std::make_unique<SonarInstallationParameters>(400000.0f, S7kInstallationInfo(), device));
    r.push_back(std::make_unique<RemoteControlAcknowledge>(request, device));
    r.push_back(std::make_unique<RemoteControlNotAcknowledge>(request, device));
    r.push_back(std::make_unique<RemoteControlSonarSettings>(bathy, rtmpl));
    r.push_back(std::make_unique<BeamGeometry>(scan, device));
    r.push_back(std::make_unique<BathymetricData>(bathy, device));
    r.push_back(std::make_unique<RAW_DetectionData>(bathy, device));
    r.push_back(std::make_unique<SideScanData>(side, device, 40));
    r.push_back(std::make_unique<BeamformedData>(scan, device));
    r.push_back(std::make_unique<SnippetData>(snip, device));
    r.push_back(std::make_unique<CompressedWatercolumnData>(scan, device, scratch, 78125.0f, &bathy, -1, -1));
    r.push_back(std::make_unique<SnippetBackscatteringStrength>(bs, calibrator, device));
    return r;
}

}  // namespace

TEST(S7kRecords, EveryKindThroughTheReader)
{
    const auto records = EveryKind();
    // Borrowed pointers: records keeps ownership and must outlive the read.
    std::vector<const DataRecordFrame*> ptrs;
    for (const auto& r : records) ptrs.push_back(r.get());
    const QJsonArray read = ReadRecords(ptrs, "every.s7k");
    // An assertion that stops the test, since the checks below index the array directly.
    ASSERT_EQ(read.size(), 23);
    // Expected size of the type header for each record type. A type missing here makes at() throw,
    // so a new kind needs an entry as well as a higher count.
    const std::map<int, int> typeHeader = {{1003, 37}, {1009, 24}, {1012, 12}, {1013, 4}, {1015, 41}, {1016, 1},
                                           {1017, 8}, {7610, 4}, {7000, 156}, {7001, 12}, {7030, 616}, {7200, 316},
                                           {7501, 20}, {7502, 24}, {7503, 260}, {7004, 12}, {7006, 24}, {7027, 99},
                                           {7007, 64}, {7018, 52}, {7028, 46}, {7042, 44}, {7058, 49}};
    std::set<int> types;
    for (int i = 0; i < read.size(); ++i) {
        const QJsonObject o = read[i].toObject();
        const DataRecordFrame& r = *records[size_t(i)];
        EXPECT_EQ(o["type"].toInt(), int(r.GetRecordType()));
        EXPECT_EQ(o["size"].toInt(), int(r.GetRecordSize())) << r.GetRecordType();
        EXPECT_EQ(o["size"].toInt(), int(r.GetFrame().size)) << r.GetRecordType();
        // 68 is the 64-byte frame header plus the 4 bytes that end a record. A sound velocity
        // profile, for example, has 68 + 24 bytes plus its payload.
        EXPECT_EQ(o["size"].toInt(), 68 + typeHeader.at(o["type"].toInt()) + o["payload"].toInt());
        EXPECT_EQ(o["device"].toInt(), r.GetRecordType() == 1009 ? 0 : 13007);  // the Fennel row
        types.insert(o["type"].toInt());
    }
    // Fails if two records in the list share a type number.
    EXPECT_EQ(types.size(), 23u);
    EXPECT_NEAR(Num(read[7].toObject(), "pan"), 0.3, 1e-3);
    EXPECT_EQ(Num(read[9].toObject(), "sonar_id"), 555);
    EXPECT_EQ(Num(read[17].toObject(), "count"), 4);
    EXPECT_EQ(read[22].toObject()["backscatter"].toArray().size(), 24);
}

TEST(S7kRecords, NetworkFramesAcrossALoopbackSocketEqualTheFile)
{
    const auto records = EveryKind();
    std::string file;
    // The reference is the plain serialisation of the same objects, so writing a record twice must
    // give the same bytes.
    for (const auto& r : records) file += Serialise(*r);
    std::string packets;
    const std::string back = SendOverTcp(
        [&](QTcpS7kStream& s) {
            uint16_t id = 1;
            // Every record gets its own id, counting from 1.
            for (const auto& r : records) EXPECT_TRUE(r->WriteFragmented(s, id++));
        },
        &packets);
    EXPECT_EQ(back.size(), file.size()) << packets;
    // Compared as a bool, so a mismatch does not print the binary contents; the size check above
    // adds the reader's summary.
    EXPECT_TRUE(back == file);
}

// Writes chosen byte ranges of each record through WriteRange and compares them with the same part
// of the full serialisation, so a range may start or end inside any section.
TEST(S7kRecords, WindowsOfEveryKindAreSlicesOfTheWholeRecord)
{
    for (const auto& r : EveryKind()) {
        const std::string whole = Serialise(*r);
        const uint64_t n = whole.size();
        const uint64_t header = 64 + r->RecordTypeHeaderSize();
        // The windows aim at the seams: 63 spans frame header and type header, header - 1 spans
        // type header and what follows, n - 5 spans the last byte before the trailer and its first
        // two bytes, and n - 4 is the trailer alone. {header, n} asks for more than is left and
        // must be cut at the end; {n, 1} starts at the end and must write nothing.
        const std::pair<uint64_t, uint64_t> windows[] = {{0, n},          {1, n - 2},      {63, 2},
                                                         {header - 1, 3}, {header, n},     {n - 5, 3},
                                                         {n - 4, 4},      {header + 7, 29}, {n, 1}};
        for (auto [offset, count] : windows) {
            BufferStream s;
            const uint64_t written = r->WriteRange(s, offset, count);
            // The test on offset also protects substr, which throws when the start lies past the
            // end. A record without payload has n = header + 4, so the window at header + 7 is
            // such a case.
            const std::string expect = offset < n ? whole.substr(offset, count) : std::string();
            EXPECT_TRUE(s.bytes == expect) << r->GetRecordType() << " " << offset << "+" << count;
            EXPECT_EQ(written, expect.size());
        }
    }
}
