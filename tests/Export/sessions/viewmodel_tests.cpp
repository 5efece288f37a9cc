// The image and video export view models over a real recorded machine on fixture recordings:
// what Initialize announces, the codec choice and its default file, exports read back by PIL and
// ffprobe, and the operations that cannot run (no machine, an empty path, a folder that cannot be
// made), which report once and leave the status idle.
#include "ExportTestSupport.h"
#include "machines/playback/PlaybackFixtures.h"

#include "Export/sessions/ExportViewModels.h"
#include "Export/sessions/RecordedSessionExporter.h"
#include "machines/RecordedDataMachine.h"
#include "support/RunPython.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>
#include <stdexcept>

using namespace playtest;
using zelk_gui_facade::VideoCodecList;

namespace {

// A written recording together with a machine that has it open. Members are destroyed in reverse
// order, so this reference to the machine goes before the folder it reads from.
struct ModelRecording {
    SessionFolder folder;
    std::shared_ptr<RecordedDataMachine> machine = std::make_shared<RecordedDataMachine>();

    // Water-column frames of 32 beams, pings first..first+count-1.
    explicit ModelRecording(int first = 40, int count = 6)
    {
        std::vector<Ping> pings;
        for (int i = 0; i < count; ++i) {
            // Ping numbers rise by one and the second value by 0.2, so the default recording runs
            // from ping 40 at 1000.0 to ping 45 at 1001.0.
            Ping p{first + i, 1000.0 + 0.2 * double(i)};
            p.beams = 32;
            p.samples = 64;
            pings.push_back(p);
        }
        folder.Write(pings);
        // A constructor cannot use ASSERT, so a failed open is recorded and the test goes on.
        EXPECT_TRUE(machine->OpenRecording(folder.Path()));
    }
    ~ModelRecording()
    {
        // The pointer is null after DropMachine, which has already done the cleanup.
        if (machine)
            machine->Cleanup();
    }
    // Takes the machine away while view models made from it live on, so that they have to report
    // the loss themselves. Call it at most once, since it leaves the pointer null.
    void DropMachine()
    {
        machine->Cleanup();
        machine.reset();
    }
};

// Every signal of a view model, in the order they came, as "name:value".
template <class Model>
struct Trace {
    QStringList events;
    // The lambdas capture this and are not disconnected when the Trace goes, so it must stay in
    // place and outlive every signal its model sends.
    explicit Trace(Model& m) : model(m)
    {
        // A bool is formatted as 1 or 0, which is why Finished looks for "status:0".
        QObject::connect(&m, &Model::ExportStatus, [this](bool on) { events << QString("status:%1").arg(on); });
        QObject::connect(&m, &Model::UpdateProgress, [this](int p) { events << QString("progress:%1").arg(p); });
        QObject::connect(&m, &Model::StartPingNumber, [this](int p) { events << QString("start:%1").arg(p); });
        QObject::connect(&m, &Model::StopPingNumber, [this](int p) { events << QString("stop:%1").arg(p); });
        QObject::connect(&m, &Model::ExportError, [this](QString e) { events << "error:" + e; });
        // Connected after the lambda for the same signal, so an event is already in the list when
        // the spy sees it.
        status = std::make_unique<QSignalSpy>(&m, &Model::ExportStatus);
    }
    // Searches the whole list, so events must be cleared before a second export on the same model.
    // Otherwise the "status:0" of the first one would end the wait at once.
    bool Finished() const { return events.contains("status:0"); }
    // Runs the exporter's steps until the status returns to idle.
    void WaitFinished()
    {
        // The wait runs the event loop and wakes on any status signal. "status:1" therefore only
        // leads to another round, and the 60 s limit applies to each round, not to the export as a
        // whole. A failed ASSERT leaves this method but not the calling test.
        while (!Finished())
            ASSERT_TRUE(status->wait(60000)) << "the export did not end";
    }
    QStringList Errors() const { return events.filter(QRegularExpression("^error:")); }
    Model& model;
    std::unique_ptr<QSignalSpy> status;
};

// Opens every file in the folder with PIL and returns name -> {w, h, format}. The load call
// decodes the pixels, so an image with a good header but cut-off data fails too. The format comes
// from the content rather than the extension.
QJsonObject ReadImageSizes(const QString& folder)
{
    const std::string script = "FOLDER = '" + folder.toStdString() + R"('
import json, os
from PIL import Image
out = {}
for name in sorted(os.listdir(FOLDER)):
    im = Image.open(os.path.join(FOLDER, name))
    im.load()
    out[name] = {'w': im.size[0], 'h': im.size[1], 'format': im.format}
print(json.dumps(out))
)";
    const std::string out = RunPython(script, "viewmodel_images.py");
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    // If the script printed no JSON object, the result is an empty object, so the callers'
    // comparisons of names fail instead of crashing.
    EXPECT_TRUE(doc.isObject()) << out;
    return doc.object();
}

}  // namespace

TEST(ExportViewModels, RefusedWithoutAMachineThatPlaysARecording)
{
    // A machine that exists but has no recording open must be refused in the same way as a null
    // pointer.
    const auto idle = std::make_shared<RecordedDataMachine>();
    for (const auto& machine : {std::shared_ptr<RecordedDataMachine>(), idle}) {
        // The braces matter: with parentheses the statement would declare a variable called
        // machine instead of constructing a view model from it.
        EXPECT_THROW(VideoExportViewModel{machine}, std::logic_error);
        try {
            ImageExportViewModel model(machine);
            // Reached only if the constructor did not throw. The try block is written out because
            // EXPECT_THROW checks the type but not the message.
            ADD_FAILURE() << "made";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Cannot export without playing back");
        }
    }
    // No ModelRecording owns this machine, so the test cleans it up itself.
    idle->Cleanup();
}

TEST(VideoExportViewModel, AnnouncesRangeAndCodecsAndNamesTheFileAfterTheCodec)
{
    ModelRecording r(1200, 4);
    VideoExportViewModel model(r.machine);
    Trace<VideoExportViewModel> trace(model);
    QSignalSpy codecs(&model, &VideoExportViewModel::AvailableCodecs);
    QSignalSpy files(&model, &VideoExportViewModel::VideoFile);
    QSignalSpy formats(&model, &VideoExportViewModel::SelectedFormat);
    model.Initialize();
    // Four pings from 1200 on give 1203 as the last one; both ends are inclusive.
    EXPECT_EQ(trace.events, (QStringList{"start:1200", "stop:1203"}));
    ASSERT_EQ(codecs.size(), 1);
    EXPECT_EQ(codecs.at(0).at(0).value<VideoCodecList>(), (VideoCodecList{{"VP8", 145}, {"x264", 28}, {"FFV1", 34}}));
    // Initialize offers the codecs but selects none, so no file name or format is announced until
    // SelectCodec is called.
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(formats.isEmpty());

    // Each codec its own default name, never one of a file that is there.
    struct Case {
        int codec;
        const char* extension;
        const char* name;
    } cases[] = {{28, "mkv", "export_1200_x264.mkv"},
                 {145, "webm", "export_1200_vp8.webm"},
                 {34, "mkv", "export_1200_ffv1.mkv"},
                 {99, "", "export_1200."}};
    // The default name is built from the first ping, the codec name in lower case and the
    // extension. Unknown codec 99 has neither name nor extension, which leaves "export_1200." with
    // its dot.
    for (const Case& c : cases) {
        model.SelectCodec(c.codec);
        EXPECT_EQ(formats.last().at(0).toString(), c.extension) << c.codec;
        EXPECT_EQ(files.last().at(0).toString(), r.folder.Path() + "/" + c.name) << c.codec;
    }
    // An empty file is enough to occupy the name; the next choice puts "_2" before the extension.
    QFile taken(r.folder.Path() + "/export_1200_x264.mkv");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    model.SelectCodec(28);
    EXPECT_EQ(files.last().at(0).toString(), r.folder.Path() + "/export_1200_x264_2.mkv");
}

TEST(VideoExportViewModel, ExportsTheRangeAndReportsWhatCannotRunOnce)
{
    ModelRecording r(40, 6);
    QTemporaryDir out;
    {  // x264 of pings 41..44: four frames at 720p
        VideoExportViewModel model(r.machine);
        Trace<VideoExportViewModel> trace(model);
        model.Initialize();
        const QString file = out.filePath("range.mkv");
        // The range includes both ends, so 41..44 is four pings and the probe must count four
        // frames.
        model.Export(file, 41, 44, QSize(1280, 720), 28);
        trace.WaitFinished();
        EXPECT_TRUE(trace.Errors().isEmpty()) << trace.events.join("|").toStdString();
        EXPECT_EQ(trace.events.first(), "start:40");
        // Exactly one pair: the status goes on once and off once for the whole export.
        EXPECT_EQ(trace.events.filter("status:"), (QStringList{"status:1", "status:0"}));
        const exporttest::Probe p = exporttest::ProbeVideo(file);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        EXPECT_EQ(QString("%1,%2,%3,%4").arg(p.codec).arg(p.width).arg(p.height).arg(p.readFrames), "h264,1280,720,4");
    }
    {  // from after to, and a range between two pings: refused with a message, no file
        struct Case {
            int first, last;
            const char* text;
        } cases[] = {{44, 41, "The first ping 44 is after the last ping 41"}, {30, 39, "No ping of the recording lies in 30..39"}};
        // The recording starts at ping 40, so 30..39 ends just before it. Codec and container fit
        // each other here, which leaves the range as the only reason to refuse.
        for (const Case& c : cases) {
            VideoExportViewModel model(r.machine);
            Trace<VideoExportViewModel> trace(model);
            const QString file = out.filePath("empty.mkv");
            model.Export(file, c.first, c.last, QSize(1280, 720), 34);
            // Initialize was not called, so the error is the only event expected. It is checked
            // without waiting, because a refusal is reported before Export returns.
            ASSERT_EQ(trace.events.size(), 1) << trace.events.join("|").toStdString();
            EXPECT_TRUE(trace.events[0].contains(c.text)) << trace.events[0].toStdString();
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
    {  // VP8 into a file whose container cannot hold it: the container it needs is named before
       // anything is written, and no file is left
        VideoExportViewModel model(r.machine);
        Trace<VideoExportViewModel> trace(model);
        const QString file = out.filePath("vp8.mp4");
        model.Export(file, 41, 44, QSize(640, 480), 145);
        ASSERT_EQ(trace.events.size(), 1) << trace.events.join("|").toStdString();
        EXPECT_TRUE(trace.events[0].contains("vp8.mp4 cannot be written: the VP8 codec needs a .webm file"))
            << trace.events[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(model.GetExporter()->IsExporting());
    }
    {  // an empty path: an error, no export
        VideoExportViewModel model(r.machine);
        Trace<VideoExportViewModel> trace(model);
        // A path of blanks alone counts as empty.
        model.Export("  ", 40, 45, QSize(1280, 720), 145);
        ASSERT_EQ(trace.events.size(), 1);
        EXPECT_TRUE(trace.events[0].startsWith("error:Error in virtual void VideoExportViewModel::Export("))
            << trace.events[0].toStdString();
        EXPECT_FALSE(model.GetExporter()->IsExporting());
    }
    {  // a file in a missing folder: refused before anything is opened
        VideoExportViewModel model(r.machine);
        Trace<VideoExportViewModel> trace(model);
        // Unlike the image export, which makes one missing folder level, the video export expects
        // the folder to be there.
        model.Export(out.filePath("no/such/folder/v.webm"), 40, 45, QSize(1280, 720), 145);
        ASSERT_EQ(trace.events.size(), 1) << trace.events.join("|").toStdString();
        EXPECT_TRUE(trace.events[0].contains("v.webm cannot be written: The folder " + out.filePath("no/such/folder") +
                                             " does not exist"))
            << trace.events[0].toStdString();
    }
    {  // the machine gone: an error, the status never "exporting"
        VideoExportViewModel model(r.machine);
        Trace<VideoExportViewModel> trace(model);
        // The model is made first because its constructor throws without a playing machine. This
        // block has to stay last, as the blocks above share the same recording.
        r.DropMachine();
        model.Initialize();
        model.Export(out.filePath("gone.webm"), 40, 45, QSize(1280, 720), 145);
        // The whole list is compared, so a range announced by Initialize or a status from Export
        // would fail the test.
        EXPECT_EQ(trace.events,
                  (QStringList{"error:Error in virtual void VideoExportViewModel::Initialize():\n\nInvalid DataMachine!",
                               "error:Error in virtual void VideoExportViewModel::Export(QString, int, int, QSize, "
                               "int):\n\nInvalid DataMachine!"}));
    }
}

TEST(ImageExportViewModel, ImagesIntoAFolderItMakesAndTheCurrentPingAtFullHD)
{
    ModelRecording r(40, 6);
    ImageExportViewModel model(r.machine);
    Trace<ImageExportViewModel> trace(model);
    QSignalSpy folders(&model, &ImageExportViewModel::ImageFileFolder);
    model.Initialize();
    EXPECT_EQ(trace.events, (QStringList{"start:40", "stop:45"}));
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders.at(0).at(0).toString(), r.folder.Path() + "/export");

    QTemporaryDir out;
    const QString folder = out.filePath("new");  // one level is made
    // Drops the events of Initialize, so that what follows belongs to this export alone.
    trace.events.clear();
    model.Export(folder, "JPG", 42, 43, QSize(1280, 720));
    trace.WaitFinished();
    EXPECT_TRUE(trace.Errors().isEmpty()) << trace.events.join("|").toStdString();
    QJsonObject images = ReadImageSizes(folder);
    // Files are named after the ping number, padded to five digits, with the format string as
    // extension: ping 42 as "JPG" gives 00042.JPG.
    EXPECT_EQ(images.keys(), (QStringList{"00042.JPG", "00043.JPG"}));
    for (const QString& name : images.keys()) {
        EXPECT_EQ(images[name].toObject()["w"].toInt(), 1280);
        EXPECT_EQ(images[name].toObject()["h"].toInt(), 720);
        EXPECT_EQ(images[name].toObject()["format"].toString(), "JPEG");
    }

    // The current ping: one PNG at 1920 × 1080 in "<recording>/export", without a status of its own,
    // of the ping given (the one painted), wherever the playback stands.
    r.machine->SeekToFramenumber(4);
    // Makes sure the seek took effect, so that the file name below depends on the ping passed in
    // and not on an unmoved playback.
    ASSERT_EQ(r.machine->GetCurrentFramenumber(), 4);
    EXPECT_EQ(model.CurrentPingFile(43), r.folder.Path() + "/export/00043.PNG");
    // Needed for the wait below, which would otherwise find the "status:0" of the JPG export.
    trace.events.clear();
    model.ExportCurrentPing(43);
    // Nothing is announced before the call returns; the "status:0" that ends the wait arrives
    // later, through the event loop.
    EXPECT_TRUE(trace.events.isEmpty());
    trace.WaitFinished();
    images = ReadImageSizes(r.folder.Path() + "/export");
    // The folder must hold this one file, so exactly one ping was exported.
    EXPECT_EQ(images.keys(), QStringList{"00043.PNG"});
    EXPECT_EQ(images["00043.PNG"].toObject()["w"].toInt(), 1920);
    EXPECT_EQ(images["00043.PNG"].toObject()["h"].toInt(), 1080);
    EXPECT_EQ(images["00043.PNG"].toObject()["format"].toString(), "PNG");

    // What cannot run: one error each, no export, no status.
    QFile blocker(out.filePath("file"));
    // An ordinary file standing where a folder is wanted. It serves the last two rows: once as the
    // parent of the folder and once as the folder's own name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The second row needs two levels made, "two" and "levels", and only one is ever made, so the
    // system's message about the missing parent comes through.
    struct Case {
        QString folder;
        const char* text;
    } cases[] = {{"", "No image folder is given."},
                 {out.filePath("two/levels"), "cannot be created: No such file or directory"},
                 {out.filePath("file/below"), "cannot be created: Not a directory"},
                 {out.filePath("file"), "cannot be created: a file of that name is there"}};
    for (const Case& c : cases) {
        trace.events.clear();
        model.Export(c.folder, "PNG", 40, 45, QSize(1280, 720));
        // Clearing per row makes the count exact: one error and no status event for each refused
        // call.
        ASSERT_EQ(trace.events.size(), 1) << c.folder.toStdString();
        EXPECT_TRUE(trace.events[0].startsWith("error:Error in virtual void ImageExportViewModel::Export("));
        EXPECT_TRUE(trace.events[0].contains(c.text)) << trace.events[0].toStdString();
        EXPECT_FALSE(model.GetExporter()->IsExporting());
    }
    // The refused export must not leave the upper level behind either.
    EXPECT_FALSE(QDir(out.filePath("two")).exists());

    // The machine gone: an error, the status never "exporting"; the current ping reports it too.
    r.DropMachine();
    trace.events.clear();
    model.Export(folder, "PNG", 40, 45, QSize(1280, 720));
    model.ExportCurrentPing(43);
    // One error for each of the two calls, in call order, and no status event between them.
    ASSERT_EQ(trace.events.size(), 2) << trace.events.join("|").toStdString();
    EXPECT_TRUE(trace.events[0].endsWith(":\n\nInvalid DataMachine!"));
    EXPECT_EQ(trace.events[1], "error:Error in virtual void ImageExportViewModel::ExportCurrentPing(int):\n\nInvalid DataMachine!");
}
