// Plug-in loading through PluginLibrary from the program's folder, and the example plug-in.
#include "model/NodePackets.h"
#include "model/PluginLibrary.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/SonarScan.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// Qt allows one application object per process, so the tests share it and it is not deleted. The
// arguments are static because QApplication keeps referring to argc and argv for as long as it
// lives.
void EnsureApp()
{
    static int argc = 1;
    static char name[] = "plugin_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

// Collects what a node forwards.
class Sink : public ProcessPacketNodeBase {
public:
    std::vector<std::shared_ptr<ZELKPacket>> got;
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override { got.push_back(p); }
};

// Redirects std::cerr and std::cout while it lives. The string streams are declared first because
// the rdbuf() calls below need their buffers, and the destructor puts the old buffers back before
// those streams are destroyed.
struct Captured {
    std::ostringstream err, out;
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    ~Captured()
    {
        std::cerr.rdbuf(oldErr);
        std::cout.rdbuf(oldOut);
    }
};

// beams must not be 0, as the sample count is derived from it: 6 samples over 3 beams give 2 per
// beam. The ping number, angles and ranges are marks by which a test can tell that they were
// carried over to an output scan.
SCAN_PACKET MakeScan(const std::vector<uint8_t>& samples, int beams)
{
    SonarScanHeader h {};
    h.ping.beam_count = beams;
    h.ping.sample_count = int32_t(samples.size()) / beams;
    h.ping.sample_format = 1;
    h.ping.ping_number = 77;
    auto scan = std::make_shared<SonarScan>(h, std::vector<uint8_t>(samples), std::vector<float>(size_t(beams), 0.25f));
    scan->SetBeamRange({1, 2});
    scan->SetSampleRange({0, 1});
    return std::make_shared<SonarScanPacket>(scan);
}

}  // namespace

class PluginLoading : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(PluginLoading, NamesResolveBesideTheProgram)
{
    // The prefix goes to the last path component only, whether or not there is a folder before it.
    EXPECT_EQ(AddLibPrefix("plugins/test"), "plugins/libtest");
    EXPECT_EQ(AddLibPrefix("test"), "libtest");
    EXPECT_EQ(AddLibPrefix("/opt/a/b"), "/opt/a/libb");
    EXPECT_EQ(PluginFilePath("plugins/test"),
              QCoreApplication::applicationDirPath().toStdString() + "/plugins/libtest.so");
}

TEST_F(PluginLoading, ExamplePluginGivesThresholdNodeAndSlider)
{
    PluginLibrary library;
    {
        // The capture ends with this block, so messages from the assertions below reach the real
        // output.
        Captured c;
        library.LoadPlugins(0);
        EXPECT_EQ(c.err.str(), "");
        EXPECT_EQ(c.out.str(), "PluginWrapper::Load\n");
    }
    ASSERT_EQ(library.GetPlugins().size(), 1u);
    const PluginDescriptor d = library.GetPlugins()[0]->GetDescriptor();
    EXPECT_EQ(d.version, "v0.1.abcdefg");
    EXPECT_EQ(d.name, "test");
    ASSERT_NE(d.widget, nullptr);
    ASSERT_NE(d.node, nullptr);
    EXPECT_EQ(d.widget->parent(), nullptr);

    // The widget, shown offscreen.
    QWidget* w = d.widget;
    w->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->objectName(), "TestWidget");
    EXPECT_EQ(w->windowTitle(), "Form");
    auto* label = w->findChild<QLabel*>("label");
    auto* slider = w->findChild<QSlider*>("horizontalSlider");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(label->text(), "Threshold");
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 255);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(w->layout()->objectName(), "verticalLayout_2");
    EXPECT_EQ(w->layout()->sizeConstraint(), QLayout::SetFixedSize);

    Sink sink;
    d.node->AddOutput(&sink);

    // Threshold 0: the incoming packet itself goes on.
    const SCAN_PACKET first = MakeScan({99, 100, 101, 255, 0, 7}, 3);
    d.node->ProcessPacket(first);
    ASSERT_EQ(sink.got.size(), 1u);
    // This compares pointers: the very same packet object must arrive, not an equal copy.
    EXPECT_EQ(sink.got[0], first);

    // Slider at 100: 100 stays, 101 and above become 0, in the node's own packet.
    slider->setValue(100);
    d.node->ProcessPacket(first);
    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_NE(sink.got[1], first);
    auto out = std::static_pointer_cast<SonarScanPacket>(sink.got[1])->GetData();
    EXPECT_EQ(out->GetSamples(), (std::vector<uint8_t> {99, 100, 0, 0, 0, 7}));
    EXPECT_EQ(out->GetBeamAngles(), std::vector<float>(3, 0.25f));
    EXPECT_EQ(out->GetHeader().ping.ping_number, 77);
    EXPECT_EQ(out->GetBeamRange(), (SonarScan::Range {1, 2}));
    EXPECT_EQ(out->GetSampleRange(), (SonarScan::Range {0, 1}));
    EXPECT_EQ(first->GetData()->GetSamples(), (std::vector<uint8_t> {99, 100, 101, 255, 0, 7}));

    // Successive scans leave in the same own packet; 255 keeps everything.
    slider->setValue(255);
    // Two beams of two samples follow three beams of two, so the reused packet must take the new
    // size. got[1] shows the new content as well from here on, which is why the first result is
    // checked before this call.
    d.node->ProcessPacket(MakeScan({1, 2, 255, 4}, 2));
    ASSERT_EQ(sink.got.size(), 3u);
    EXPECT_EQ(sink.got[2], sink.got[1]);
    EXPECT_EQ(std::static_pointer_cast<SonarScanPacket>(sink.got[2])->GetData()->GetSamples(),
              (std::vector<uint8_t> {1, 2, 255, 4}));

    // Other packets pass unchanged.
    auto status = std::make_shared<LogTextPacket>(std::make_shared<std::string>("line"));
    d.node->ProcessPacket(status);
    ASSERT_EQ(sink.got.size(), 4u);
    EXPECT_EQ(sink.got[3], status);

    // Back to 0: pass-through again.
    slider->setValue(0);
    d.node->ProcessPacket(first);
    EXPECT_EQ(sink.got.back(), first);

    // A second Load of a wrapper that holds a record does not call GetPlugin again.
    {
        Captured c;
        EXPECT_TRUE(library.GetPlugins()[0]->Load("plugins/test", 0));
    }
    EXPECT_EQ(library.GetPlugins()[0]->GetDescriptor().widget, w);
    // The sink is destroyed before library, which was declared earlier, so the node must let go of
    // it here.
    d.node->RemoveOutput(&sink);
    w->hide();
}

TEST_F(PluginLoading, FailuresLeaveNoWrapper)
{
    // errorStart is what the error output has to begin with. unloaded tells whether the library
    // got as far as being opened: a missing file leaves nothing to unload, while one that opens
    // and is then rejected must be closed again.
    struct Case {
        const char* name;
        const char* errorStart;
        bool unloaded;
    };
    const Case cases[] = {
        {"plugins/nosuch", "Error loading plugins/nosuch", false},
        {"plugins/fixture_noentry", "Error loading GetPlugin: ", true},
        {"plugins/fixture_nowidget", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginLibrary library;
        Captured cap;
        EXPECT_FALSE(library.LoadPlugin(c.name, 0));
        EXPECT_TRUE(library.GetPlugins().empty());
        EXPECT_EQ(cap.err.str().rfind(c.errorStart, 0), 0u) << cap.err.str();
        EXPECT_EQ(cap.out.str().find("PluginWrapper::Unload") != std::string::npos, c.unloaded) << cap.out.str();
    }
}

TEST_F(PluginLoading, SecondLoadKeepsTheModuleOfTheRecord)
{
    // The fixture's module is really unloaded on its last close (the example plug-in never is).
    const std::string keptPath = PluginFilePath("plugins/fixture_unloadable");
    const std::string otherPath = PluginFilePath("plugins/fixture_nowidget");
    PluginWrapper wrapper;
    Captured cap;
    ASSERT_TRUE(wrapper.Load("plugins/fixture_unloadable", 0));
    const PluginDescriptor d = wrapper.GetDescriptor();
    ASSERT_NE(d.node, nullptr);
    // Another library, a library without an entry, the same one again: the record stays, and
    // so does the module its code lives in.
    auto stillLoaded = [&] {
        // RTLD_NOLOAD gives a handle only if the module is already in memory, and that handle
        // counts as a reference. Without the dlclose the probe itself would keep the module
        // loaded, and the later checks would pass for the wrong reason.
        void* kept = dlopen(keptPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (kept)
            dlclose(kept);
        return kept != nullptr;
    };
    // An empty wrapper refuses this library, as the test above shows. Here Load returns true
    // because a record is already in place, and the record must remain the first one.
    EXPECT_TRUE(wrapper.Load("plugins/fixture_nowidget", 0));
    ASSERT_TRUE(stillLoaded()) << "the record's module was closed";
    EXPECT_EQ(dlopen(otherPath.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the unused library stays closed";
    // The missing entry point still makes Load fail, but that must not cost the wrapper its record
    // or its module.
    EXPECT_FALSE(wrapper.Load("plugins/fixture_noentry", 0));
    ASSERT_TRUE(stillLoaded());
    EXPECT_TRUE(wrapper.Load("plugins/fixture_unloadable", 0));
    ASSERT_TRUE(stillLoaded());
    EXPECT_EQ(wrapper.GetDescriptor().widget, d.widget);
    EXPECT_EQ(wrapper.GetDescriptor().name, "unloadable");
    EXPECT_TRUE(wrapper.IsLoaded());

    // The record's node and widget still work.
    Sink sink;
    d.node->AddOutput(&sink);
    auto packet = MakeScan({1, 2, 3, 4}, 2);
    // This runs code from the module, so it works only while the module stays mapped.
    d.node->ProcessPacket(packet);
    EXPECT_EQ(sink.got.size(), 1u);
    d.node->RemoveOutput(&sink);
    EXPECT_EQ(d.widget->objectName(), "UnloadableWidget");
}

TEST_F(PluginLoading, RefusesALibraryOthersCanWrite)
{
    const QString dir = QCoreApplication::applicationDirPath() + "/plugins/";
    const QString copy = dir + "libtest_writable.so";
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(dir + "libtest.so", copy));
    // 0666 gives everyone write permission, and chmod sets it in full whatever the umask is.
    ASSERT_EQ(chmod(copy.toLocal8Bit().constData(), 0666), 0);
    PluginWrapper wrapper;
    Captured cap;
    // The checks from here on are EXPECTs, so a failed one still reaches the removal of the copy.
    EXPECT_FALSE(wrapper.Load("plugins/test_writable", 0));
    EXPECT_NE(cap.err.str().find("can be written by anyone"), std::string::npos) << cap.err.str();
    EXPECT_FALSE(wrapper.IsLoaded());
    QFile::remove(copy);
}
