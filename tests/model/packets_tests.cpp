/*
 * Checks what a packet clone shares with its source and what it owns. Each test builds a record,
 * wraps it in a packet, clones it and compares pointers and contents, in places writing to one
 * side to see whether the other changes. The depth differs by packet: scans, bathymetry, text and
 * navigation records are copied, snippet floats are copied over a shared scan, the mosaic image is
 * shared, and two float forms come back empty. Code that edits a clone has to know which case it
 * holds.
 */
#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <gtest/gtest.h>

#include <array>

TEST(PacketTypeName, NamesAndUnknownIds) {
    EXPECT_EQ(PacketTypeName(0), "SonarScanType");
    EXPECT_EQ(PacketTypeName(2), "WaterColImageType");
    EXPECT_EQ(PacketTypeName(19), "S7kINSDataType");
    // An id without a name gives a text holding the number, not an exception. Id 20 falls in this
    // group although LogTextPacket uses it.
    EXPECT_EQ(PacketTypeName(20), "Unknown ZELK type: 20");
    EXPECT_EQ(PacketTypeName(21), "Unknown ZELK type: 21");
    EXPECT_EQ(PacketTypeName(-1), "Unknown ZELK type: -1");
}

TEST(PacketClone, FullCopyRecordsAreIndependent) {
    auto scan = std::make_shared<SonarScan>();
    scan->header.ping.ping_number = 42;
    scan->samples = {1, 2, 3};
    // Cloned through the base pointer, so the virtual Clone has to return the concrete class for
    // the cast to hold.
    std::shared_ptr<ZELKPacket> p = std::make_shared<SonarScanPacket>(scan);
    auto c = std::static_pointer_cast<SonarScanPacket>(p->Clone());
    EXPECT_EQ(c->GetType(), SonarScanType);
    EXPECT_NE(c->GetData(), scan);
    EXPECT_EQ(c->GetData()->samples, scan->samples);
    // Writes to a sample and to the header, since sharing either would change the source as well.
    c->GetData()->samples[0] = 9;
    c->GetData()->header.ping.ping_number = 7;
    EXPECT_EQ(scan->samples[0], 1);
    EXPECT_EQ(scan->header.ping.ping_number, 42);

    auto bathy = std::make_shared<BathyPoints>();
    BathyPoint pt{100, 0.1f, 0, 5.0f, 0, 3, 0};
    bathy->AddPoint(pt);
    auto bc = std::static_pointer_cast<BathyPointsPacket>(BathyPointsPacket(bathy).Clone());
    ASSERT_EQ(bc->GetData()->points[0].size(), 1u);
    // Clearing the clone's list must leave the source with its one point.
    bc->GetData()->points[0].clear();
    EXPECT_EQ(bathy->points[0].size(), 1u);
    // The supplementary detections are copied like the lists and stand in for the main ones.
    EXPECT_EQ(&bathy->GetSupplementaryOrMainPoints(), &bathy->points[0]);
    BathyPoint extra{200, 0.2f, 0, 6.0f, 0, 2, 0};
    bathy->supplementary_points = {extra};
    auto sc = std::static_pointer_cast<BathyPointsPacket>(BathyPointsPacket(bathy).Clone());
    ASSERT_EQ(sc->GetData()->supplementary_points.size(), 1u);
    EXPECT_EQ(sc->GetData()->supplementary_points[0].sample, 200u);
    // Compares addresses: the clone must hand out its own list, not one that belongs to the
    // source.
    EXPECT_EQ(&sc->GetData()->GetSupplementaryOrMainPoints(), &sc->GetData()->supplementary_points);
    sc->GetData()->supplementary_points.clear();
    EXPECT_EQ(bathy->supplementary_points.size(), 1u);

    auto text = std::make_shared<std::string>("line");
    auto tc = std::static_pointer_cast<LogTextPacket>(LogTextPacket(text).Clone());
    EXPECT_EQ(tc->GetType(), 20);
    EXPECT_EQ(*tc->GetData(), "line");
    EXPECT_NE(tc->GetData(), text);
}

TEST(PacketClone, FloatScanFormsCloneEmpty) {
    auto scan = std::make_shared<SonarScan>();
    auto f = std::make_shared<SonarScan32f>(scan, std::vector<float>{1.f, 2.f});
    // The clone keeps its type id but has a null scan and no samples, so a receiver of such a
    // clone must check scan before using it.
    auto c = std::static_pointer_cast<SonarScan32fPacket>(SonarScan32fPacket(f).Clone());
    EXPECT_EQ(c->GetType(), SonarScan32fType);
    EXPECT_FALSE(c->GetData()->scan);
    EXPECT_TRUE(c->GetData()->GetSamples().empty());

    auto ss = std::make_shared<SideScan32f>(std::make_shared<SideScan>(), std::vector<float>{1.f});
    auto sc = std::static_pointer_cast<SideScan32fPacket>(SideScan32fPacket(ss).Clone());
    EXPECT_EQ(sc->GetType(), SideScan32fType);
    EXPECT_FALSE(sc->GetData()->scan);
    EXPECT_TRUE(sc->GetData()->samples.empty());
}

TEST(PacketClone, SnippetFloatFormsShareScanAndCopyFloats) {
    auto sn = std::make_shared<SnippetScan>();
    auto f = std::make_shared<SnippetScan32f>(sn, std::vector<float>{1.f, 2.f});
    auto c = std::static_pointer_cast<SnippetScan32fPacket>(SnippetScan32fPacket(f).Clone());
    // The scan pointer is the same object while the floats are a separate vector.
    EXPECT_EQ(c->GetData()->scan, sn);
    EXPECT_EQ(c->GetData()->samples, f->samples);
    c->GetData()->samples[0] = 5.f;
    EXPECT_EQ(f->samples[0], 1.f);

    // A header change through one float record is seen through every record sharing the scan.
    SnippetScanHeader h = sn->header;
    // h is a local copy of the header, so nothing changes until SetHeader writes it into the scan
    // that c and f share.
    h.ping.ping_number = 77;
    c->GetData()->SetHeader(h);
    EXPECT_EQ(f->GetPingNumber(), 77);

    // The backscatter record owns a full copy of the scan.
    SnippetScanBS bs(*f);
    EXPECT_NE(bs.scan, sn);
    // bs took its copy while the ping number was 77, so setting the old scan to 1 does not reach
    // it.
    sn->header.ping.ping_number = 1;
    EXPECT_EQ(bs.GetPingNumber(), 77);
    auto bsc = std::static_pointer_cast<SnippetScanBSPacket>(
        SnippetScanBSPacket(std::make_shared<SnippetScanBS>(bs)).Clone());
    EXPECT_EQ(bsc->GetType(), SnippetScanBSType);
    // Neither copying the record nor cloning its packet copies the scan again; both keep the
    // pointer that bs made.
    EXPECT_EQ(bsc->GetData()->scan, bs.scan);
}

TEST(PacketClone, MassSideScanSharesImage) {
    MassSideScan32fPacket p;
    // The image holds 1,280,000 floats, about 5 MB, which a clone passes on by pointer. Writing
    // pixels through a clone would change the source.
    p.image = std::make_shared<std::vector<float>>(1600 * 800, 1.f);
    p.width = 1600;
    p.height = 800;
    p.max_range = 50.0;
    p.sonar_id_number = -1;
    auto c = std::static_pointer_cast<MassSideScan32fPacket>(p.Clone());
    EXPECT_EQ(c->GetType(), MassSideScan32fType);
    EXPECT_EQ(c->image, p.image);
    EXPECT_EQ(c->width, 1600);
    EXPECT_EQ(c->max_range, 50.0);
    EXPECT_EQ(c->sonar_id_number, -1);
    EXPECT_EQ(MassSideScan16uPacket().GetType(), 9);
}

#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/S7kINS_Data.h"
#include "navigation/records/SpanPosition.h"

TEST(PacketClone, NavigationRecordsKeepClassAndMask) {
    auto ins = std::make_shared<S7kINS_Data>();
    ins->latitude = 1.0;
    S7kINSDataPacket p(ins, S7kINSDataPacket::Position | S7kINSDataPacket::Heading, 0u);
    auto c = std::static_pointer_cast<S7kINSDataPacket>(p.Clone());
    EXPECT_EQ(c->GetType(), S7kINSDataType);
    // The two flags are the bits 1 and 8, so together they read back as 9.
    EXPECT_EQ(c->GetRecordFlags(), 9u);
    EXPECT_EQ(c->GetSecondValue(), 0u);
    EXPECT_NE(c->GetData(), ins);
    EXPECT_EQ(c->GetData()->latitude, 1.0);
    S7kINSDataPacket all(ins, HintPacket<std::shared_ptr<S7kINS_Data>, 19>::kAllChanged);
    // A hint with every bit set must survive the clone in its full 64 bits.
    EXPECT_EQ(std::static_pointer_cast<S7kINSDataPacket>(all.Clone())->GetHint(), ~uint64_t(0));

    auto gnss = std::make_shared<ApplanixDataDefinitions::PrimaryGNSS_Status>();
    auto g = std::static_pointer_cast<GNSSPacket>(GNSSPacket(gnss).Clone());
    EXPECT_EQ(g->GetType(), GNSSType);
    EXPECT_NE(g->GetData(), gnss);
}

TEST(PacketClone, PositionRecordKeepsConcreteClass) {
    std::array<uint8_t, SpanPosition::kHeaderSize> header{};
    std::array<uint8_t, SpanPosition::kBodySize> body{};
    // A marker byte that shows the clone carries the body's contents and not just a fresh record
    // of the right class.
    body[0] = 7;
    auto pos = std::make_shared<SpanPosition>(header.data(), body.data());
    auto c = std::static_pointer_cast<PosDataPacket>(PosDataPacket(pos).Clone());
    EXPECT_EQ(c->GetType(), PosDataType);
    // The cast gives null if cloning reduced the record to a base class, and the assertion below
    // stops the test before span is dereferenced.
    auto span = std::dynamic_pointer_cast<SpanPosition>(c->GetData());
    ASSERT_TRUE(span);
    EXPECT_NE(span, pos);
    EXPECT_EQ(span->GetBody()[0], 7);
}
