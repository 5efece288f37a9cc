// The plug-in chain of the playback graph: "TVGNode" feeds the plug-ins in the library's order,
// the last of them "NoiseThresholdNode"; without plug-ins "TVGNode" feeds it directly.
#include "machines/PlaybackBuilder.h"
#include "model/PluginLibrary.h"
#include "model/ProcessPacketNodeBase.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

std::vector<IProcessPacketNode*> Outputs(PlaybackBuilder& b, const std::string& name) {
    const std::list<IProcessPacketNode*> outs = b.GetNode(name)->GetOutputs();
    return {outs.begin(), outs.end()};
}

}  // namespace

TEST(PlaybackPluginChain, PluginsSitBetweenTvgAndNoiseThreshold) {
    {
        PlaybackBuilder empty;
        empty.CreateNodes();
        empty.ConnectNodes();
        EXPECT_EQ(Outputs(empty, "TVGNode"), (std::vector<IProcessPacketNode*>{empty.GetNode("NoiseThresholdNode")}));
        empty.Stop();
    }
    PlaybackBuilder b;
    ASSERT_TRUE(b.GetPluginLibrary()->LoadPlugin("plugins/test", 0));
    b.CreateNodes();
    b.ConnectNodes();
    IProcessPacketNode* plugin = b.GetNode("test");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(Outputs(b, "TVGNode"), (std::vector<IProcessPacketNode*>{plugin}));
    EXPECT_EQ(Outputs(b, "test"), (std::vector<IProcessPacketNode*>{b.GetNode("NoiseThresholdNode")}));
    b.Stop();
}

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
