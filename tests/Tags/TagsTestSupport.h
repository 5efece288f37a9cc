#pragma once
// Doubles of the tag tests: a tag recorder that writes its calls down (and throws on demand), a
// selected playback facade over a real recorded data machine, and a closer of message boxes.

#include "facade/PlaybackVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "machines/RecordedDataMachine.h"
#include "machines/playback/PlaybackFixtures.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

namespace tagtest {

struct FakeRecorder : ITagRecorder {
    ZELK_PING_TIME now{0.0, 0};
    std::vector<std::string> calls;  // "TagScan", "ModifyTag", "DeleteTag"
    std::vector<TagInfo> tags;       // copies of the tags handed in, in call order
    const char* throwOn = "";        // the call that throws std::runtime_error("recorder refused")

    void Note(const char* call, const TAG_INFO& tag)
    {
        if (std::string(throwOn) == call) throw std::runtime_error(std::string(call) + " refused");
        calls.push_back(call);
        tags.push_back(*tag);
    }
    void TagScan(TAG_INFO tag) override { Note("TagScan", tag); }
    void ModifyTag(TAG_INFO tag) override { Note("ModifyTag", tag); }
    bool DeleteTag(TAG_INFO tag) override
    {
        if (std::string(throwOn) == "DeleteTag") throw std::logic_error("Not Implemented");
        Note("DeleteTag", tag);
        return true;
    }
    ZELK_PING_TIME GetCurrentPingTime() override { return now; }
    TagInfoSet listed;                // what GetAllTags answers
    TagInfoSet GetAllTags() override { return listed; }
};

// The selected playback facade pointed at a real playback sub-facade over a recorded data
// machine, as the tag views are given it.
struct Playback {
    std::shared_ptr<zelk_gui_facade::PlaybackVeduru> sub =
        std::make_shared<zelk_gui_facade::PlaybackVeduru>(nullptr, nullptr);
    std::shared_ptr<zelk_gui_facade::SelectedPlaybackVeduru> selected =
        std::make_shared<zelk_gui_facade::SelectedPlaybackVeduru>();

    bool Open(const QString& folder)
    {
        if (!sub->OpenRecording(folder)) return false;
        selected->SetVeduru(sub);
        Barrier();
        return true;
    }
    RecordedDataMachine& Machine() const { return *sub->GetPrimaryMachine(); }
    // Queued machine commands have run once a query has come back; then their signals are
    // delivered on this thread.
    void Barrier() const
    {
        Machine().GetCurrentFramenumber();
        QApplication::processEvents();
    }
};

// Closes every message box that opens while it lives, keeping its title and text.
struct MessageBoxCloser {
    QTimer timer;
    std::vector<std::pair<QString, QString>> seen;  // (title, text)
    MessageBoxCloser()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    if (box->isVisible()) {
                        seen.emplace_back(box->windowTitle(), box->text());
                        box->done(QMessageBox::Ok);
                    }
        });
        timer.start();
    }
};

// A recording of ten water-column pings 1..10 at 101..110 s, with the given tags.
inline void WriteRecording(playtest::SessionFolder& folder, const std::vector<TAG_INFO>& tags)
{
    std::vector<playtest::Ping> pings = playtest::Pings({101, 102, 103, 104, 105, 106, 107, 108, 109, 110});
    for (playtest::Ping& p : pings) p.bathy = false;
    folder.Write(pings, false, [&](ZelkFile_V7& f) {
        for (const TAG_INFO& t : tags) ASSERT_TRUE(f.AddTag(*t));
    });
}

inline TAG_INFO MakeTag(std::int64_t ping, double time, double duration, const char* text)
{
    auto t = std::make_shared<TagInfo>(TagInfo::CreateNew());
    t->SetPingNumber(ping);
    t->SetTime(time);
    t->SetDuration(duration);
    t->SetDescription(text);
    return t;
}

}  // namespace tagtest
