// The rotator's pan-angle sentence arrives as one broadcast datagram on the configured port.

#include "nodes/RollChangeRateMonitor.h"

#include "../StatusTestSupport.h"
#include "HeadsSupport.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

TEST(RotatorBroadcast, SentenceIsReceivedOnThePort) {
    REQUIRE_PRIVATE_NETWORK();
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::AnyIPv4, 45455));
    RotatorDataOutputForQinsyNode node(45455);
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(status_test::Pan(0.5236));
    node.ProcessPacket(status_test::Attitude(0.1, 1.0));  // not a rotator record: nothing sent
    ASSERT_TRUE(status_test::RunUntil([&] { return receiver.hasPendingDatagrams(); }, 10000));
    QByteArray d(int(receiver.pendingDatagramSize()), 0);
    receiver.readDatagram(d.data(), d.size());
    EXPECT_EQ(d, QByteArray("$KVD, +0.52\n"));
    EXPECT_TRUE(sink.Packets().empty());  // position packets end here
}

TEST(RotatorBroadcast, FailedSendIsReported) {
    REQUIRE_PRIVATE_NETWORK();
    // Port 0 is no destination: the send fails and says why.
    RotatorDataOutputForQinsyNode node(0);
    EXPECT_FALSE(node.SendAngle(1.0));
}
