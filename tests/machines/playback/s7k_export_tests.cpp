// The 7k export graph fed from a recorded session by a playback source outside a machine: the
// file it writes is a chain of 7k record frames from the first byte to the last.
#include "PlaybackFixtures.h"

#include "Export/S7kExportNode.h"
#include "RecordedSession/RecordedSession.h"
#include "machines/PlaybackBuilder.h"
#include "machines/RecordedImageProducer.h"
#include "model/SystemStateRecords.h"
#include "nodes/AdaptWCNode.h"
#include "support/RunPython.h"

#include <QFileInfo>

using namespace playtest;

namespace {

// Walks the record frames: sync pattern FF FF 00 00 at offset 4 of each, the size at offset 8
// leading to the next frame and, after the last, to the end of the file. Prints the record types.
const char* const kWalk = R"(
import struct, sys
data = open(sys.argv[1] if len(sys.argv) > 1 else PATH, 'rb').read()
pos, types = 0, []
while pos < len(data):
    if data[pos + 4:pos + 8] != b'\xff\xff\x00\x00':
        print('bad sync at', pos); sys.exit(1)
    size, = struct.unpack_from('<I', data, pos + 8)
    rtype, = struct.unpack_from('<I', data, pos + 32)
    if size < 64 or pos + size > len(data):
        print('bad size', size, 'at', pos); sys.exit(1)
    types.append(rtype)
    pos += size
if not types or types[0] != 7200:
    print('first record', types[:1], 'is not a 7200'); sys.exit(1)
print('ok', len(data), ' '.join(str(t) for t in types))
)";

}  // namespace

TEST(S7kExportGraph, SessionPlayedIntoTheGraphWritesWholeRecordFrames) {
    SessionFolder folder;
    std::vector<double> stamps;
    for (int i = 0; i < 6; ++i)
        stamps.push_back(1700000100.0 + 0.5 * i);
    folder.Write(Pings(stamps), true);
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(folder.Path()));

    S7kExportBuilder builder;
    builder.CreateNodes();
    builder.ConnectNodes();
    S7kSettings wanted;
    wanted.values[0] = 1;
    wanted.values[1] = 1;
    builder.GetAdaptWCNode()->SetRequirements(wanted);
    builder.GetS7kExportNode()->SetBundleSettings(wanted);
    builder.SetTVG(false, 20.0f, 0.1f, 0.0f);
    const std::string path = folder.dir.filePath("export.s7k").toStdString();
    ASSERT_TRUE(builder.GetS7kExportNode()->OpenFile(path));

    std::chrono::steady_clock::time_point now{};
    RecordedImageProducer producer([&] { return now; });
    producer.AddOutput(builder.GetSourceNode());
    producer.SetSession(&session);
    producer.SetPlayBackSpeed(1000.0);
    producer.RefreshCurrentImage();
    producer.StartPlayback();
    for (int guard = 0; guard < 50 && !producer.IsStopped(); ++guard)
        QMetaObject::invokeMethod(&producer, "_PlayFile", Qt::DirectConnection);
    ASSERT_TRUE(producer.IsStopped());
    ASSERT_TRUE(builder.GetS7kExportNode()->CloseFile());
    builder.Stop();

    ASSERT_GT(QFileInfo(QString::fromStdString(path)).size(), 0);
    const std::string out = RunPython(std::string("PATH = '") + path + "'\n" + kWalk, "s7k_walk.py");
    ASSERT_EQ(out.rfind("ok ", 0), 0u) << out;
    EXPECT_NE(out.find(" 7200 "), std::string::npos) << out;
    // One sonar settings record per recorded ping, although the first frame went out twice.
    size_t settings = 0;
    for (size_t at = out.find(" 7000"); at != std::string::npos; at = out.find(" 7000", at + 1))
        ++settings;
    EXPECT_EQ(settings, stamps.size()) << out;
}
