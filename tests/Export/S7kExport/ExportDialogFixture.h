#pragma once
// The top facade playing a recording written by the test, with the export view models installed;
// a closer for the message boxes and file choosers the dialogs open; and readers of what the
// exports wrote (PIL for images, ffprobe for video, the independent 7k reader).

#include "support/PrivateNetwork.h"
#include "machines/playback/PlaybackFixtures.h"

#include "Export/sessions/ExportViewModels.h"
#include "facade/PlaybackVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/ExportViewModels.h"
#include "machines/RecordedDataMachine.h"
#include "services/FilePath.h"
#include "support/RunPython.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace dialogtest {

inline bool WaitUntil(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Closes each message box ("title|text" kept; a question answered with yes) and each file
// chooser (cancelled) the moment it is the active modal window.
struct ModalCloser {
    QTimer timer;
    QStringList boxes;
    int choosers = 0;
    bool yes = false;
    ModalCloser()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxes << box->windowTitle() + "|" + box->text();
                if (box->button(QMessageBox::Yes))
                    box->done(yes ? QMessageBox::Yes : QMessageBox::No);
                else
                    box->done(QMessageBox::Ok);
            } else if (auto* chooser = qobject_cast<QFileDialog*>(w)) {
                ++choosers;
                chooser->reject();
            }
        });
        timer.start();
    }
};

// Pings first.. of water-column and bathymetry frames; with pair, a secondary head whose pings
// have the same numbers.
inline std::vector<playtest::Ping> Frames(int first, int count, bool pair = false)
{
    std::vector<playtest::Ping> out;
    for (int i = 0; i < count; ++i) {
        playtest::Ping p{first + i, 1700000100.0 + 0.2 * double(i)};
        p.beams = 32;
        p.samples = 64;
        p.scanSampleRate = 10000.0f;
        out.push_back(p);
        if (pair) {
            playtest::Ping s = p;
            s.head = 1;
            s.stamp += 0.05;
            out.push_back(s);
        }
    }
    return out;
}

class ExportDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InPrivateNetwork())
            GTEST_SKIP() << "needs a private network namespace (the playback graph's alarm port)";
        SetRecordingArea(area.path());
        zelk_gui_facade::SetExportViewModelFactories(
            [](std::shared_ptr<RecordedDataMachine> m) -> std::unique_ptr<zelk_gui_facade::IImageExportViewModel> {
                return std::make_unique<ImageExportViewModel>(std::move(m));
            },
            [](std::shared_ptr<RecordedDataMachine> m) -> std::unique_ptr<zelk_gui_facade::IVideoExportViewModel> {
                return std::make_unique<VideoExportViewModel>(std::move(m));
            });
        veduru = std::make_shared<zelk_gui_facade::Veduru>();
    }
    void TearDown() override
    {
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
        zelk_gui_facade::SetExportViewModelFactories({}, {});
    }

    // Writes the recording into a folder named as the recorder names sessions (it has a default
    // 7k file) and opens it.
    void Open(const std::vector<playtest::Ping>& pings)
    {
        folder.Write(pings);
        path = folder.dir.filePath("2023-09-01_11-03-49");
        ASSERT_TRUE(QDir().rename(folder.Path(), path));
        ASSERT_TRUE(veduru->OpenRecording(path));
        playback = veduru->GetPlayback();
        ASSERT_TRUE(playback);
        sub = veduru->GetPlaybackVeduru(veduru->GetCurrentProtege().id);
        ASSERT_TRUE(sub);
        Settle();
    }
    // Lets the machines run what is queued, then delivers their signals.
    void Settle()
    {
        for (int round = 0; round < 3; ++round) {
            for (const auto& m : sub->GetMachines())
                m->GetCurrentFramenumber();
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir area;
    QTemporaryDir out;
    playtest::SessionFolder folder;
    QString path;
    std::shared_ptr<zelk_gui_facade::Veduru> veduru;
    std::shared_ptr<zelk_gui_facade::SelectedPlaybackVeduru> playback;
    std::shared_ptr<zelk_gui_facade::PlaybackVeduru> sub;
};

inline QJsonObject RunJson(const std::string& script, const char* name)
{
    const std::string printed = RunPython(script, name);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(printed));
    EXPECT_TRUE(doc.isObject()) << printed;
    return doc.object();
}

// PIL's size and format of every image in a folder.
inline QJsonObject ReadImages(const QString& folder)
{
    return RunJson("FOLDER = '" + folder.toStdString() + R"('
import json, os
from PIL import Image
out = {}
for name in sorted(os.listdir(FOLDER)):
    im = Image.open(os.path.join(FOLDER, name))
    im.load()
    out[name] = '%s,%d,%d' % (im.format, im.size[0], im.size[1])
print(json.dumps(out))
)",
                   "dialog_images.py");
}

// ffprobe's "codec,width,height,frames" of a video file.
inline QString ProbeLine(const QString& file)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", file});
    if (!ffprobe.waitForFinished(60000))
        return "ffprobe did not end";
    return QString::fromUtf8(ffprobe.readAllStandardOutput() + ffprobe.readAllStandardError()).trimmed();
}

// The 7k reader's record types and the ping numbers of the 7000 and 7027 records of a file.
inline QJsonObject ReadS7k(const QString& file)
{
    return RunJson(std::string("READER = '") + ZELK_EXPORT_TEST_DIR + "/s7k_reader.py'\nPATH = '" +
                       file.toStdString() + R"('
import importlib.util, json, sys
spec = importlib.util.spec_from_file_location('reader', READER)
reader = importlib.util.module_from_spec(spec)
spec.loader.exec_module(reader)
try:
    recs = reader.read_records(open(PATH, 'rb').read())
except reader.Bad as e:
    print(json.dumps({'error': str(e)})); sys.exit(0)
out = {'first': recs[0]['type'] if recs else 0}
for t in (7000, 7027):
    out[str(t)] = [r['ping'] for r in recs if r['type'] == t]
print(json.dumps(out))
)",
                   "dialog_s7k.py");
}

inline std::vector<int> Ints(const QJsonValue& v)
{
    std::vector<int> out;
    for (const QJsonValue& x : v.toArray())
        out.push_back(x.toInt());
    return out;
}

inline std::vector<int> Range(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

}  // namespace dialogtest
