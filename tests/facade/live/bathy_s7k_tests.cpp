// 7k clients on the head's 7k port: what they subscribe to switches the displays and the
// streaming mode through the sub-facade, and the 7k record follows.

#include "BathyFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace zelk_gui_facade;

namespace {

class S7kClientOnKestro : public BathyOnKestro {
protected:
    void TearDown() override
    {
        Stop();
        BathyOnKestro::TearDown();
    }
    // A client that subscribes to the record types and stays until stopped.
    void Subscribe(const QString& types)
    {
        Stop();
        client = std::make_unique<QProcess>();
        client->start("python3", {QStringLiteral(ZELK_SOURCE_DIR "/tests/Export/server/s7k_client.py"), "127.0.0.1",
                                  QString::number(port), "1000000", "sub:" + types});
        ASSERT_TRUE(client->waitForStarted());
    }
    void Stop()
    {
        if (client && client->state() != QProcess::NotRunning) {
            client->kill();
            client->waitForFinished();
        }
    }
    std::unique_ptr<QProcess> client;
    uint16_t port = 0;
};

TEST_F(S7kClientOnKestro, SubscriptionsSwitchTheDisplaysAndTheStreamingMode)
{
    ConnectSingle();
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetS7kInfo().settings.values[5] == 1; }, 20000))
        << "the 7k server does not listen";
    port = veduru->GetS7kInfo().settings.port;
    int s7kChanges = 0;
    QObject::connect(veduru.get(), &IVeduruSignals::BathyChanged, &receiver, [&](BathyHint h) {
        if (h.bits == BathyHint::S7kChanged)
            ++s7kChanges;
    });

    Subscribe("7042");  // water column
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().s7kWaterColumnActive; }, 20000));
    EXPECT_GE(s7kChanges, 1);
    EXPECT_TRUE(veduru->GetS7kInfo().streams[S7kInfo::WaterColumn].streaming);
    EXPECT_EQ(veduru->GetS7kInfo().streams[S7kInfo::WaterColumn].text, "S7K Stream");
    EXPECT_TRUE(WaitUntil([&] { return veduru->GetBathyState().displayWaterColumn; }, 10000));

    Subscribe("7028");  // snippets
    ASSERT_TRUE(WaitUntil([&] {
        const BathyState s = veduru->GetBathyState();
        return s.s7kSidescanActive && s.streamingMode == 3 && !s.s7kWaterColumnActive;
    }, 20000)) << veduru->GetBathyState().streamingMode;
    // The sidescan display follows the mode in a change of its own.
    EXPECT_TRUE(WaitUntil([&] { return veduru->GetBathyState().displaySidescan; }, 10000));

    Subscribe("7007");  // sidescan only
    ASSERT_TRUE(WaitUntil([&] {
        const BathyState s = veduru->GetBathyState();
        return s.s7kSidescanActive && s.streamingMode == 0 && !veduru->GetS7kInfo().streams[S7kInfo::Snippets].streaming;
    }, 20000)) << veduru->GetBathyState().streamingMode;
    EXPECT_EQ(veduru->GetS7kInfo().streams[S7kInfo::Sidescan].colour, 8);
}

}  // namespace
