#pragma once
// Doubles of the tag tests: a tag recorder that writes its calls down (and throws on demand), a
// playback facade over a real recorded data machine, and a closer of message boxes.

#include "Tags/ITagPlayback.h"
#include "facade/api/IVeduruSignals.h"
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
    TagInfoSet GetAllTags() override { return {}; }
};

// The playback facade as the tag views see it, over a recorded data machine: the machine's
// tag changes come back as PlaybackChanged with the tags bit.
class MachinePlayback : public zelk_gui_facade::ITagPlayback {
public:
    MachinePlayback()
    {
        machine.GetNumberOfFrames();  // waits for the machine's start-up
        QObject::connect(&machine, &RecordedDataMachine::tagsChanged, &emitter, [this] {
            emit emitter.PlaybackChanged(zelk_gui_facade::PlaybackHint(zelk_gui_facade::PlaybackHint::TagsChanged));
        });
    }
    ~MachinePlayback() override { machine.Cleanup(); }

    zelk_gui_facade::IVeduruSignals* GetPlaybackSignals() override { return &emitter; }
    QString GetSessionFolder() const override { return machine.CurrentFolderPath(); }
    std::uint32_t GetFrameCount() const override { return machine.GetNumberOfFrames(); }
    void SeekToTaggedPing(std::uint64_t ping) override
    {
        machine.SeekToFramenumber(machine.UniquePing2AbsoluteFrame(std::uint32_t(ping & 0xFFFFFFFFu)));
    }
    int Time2AbsoluteFrame(double time) const override { return machine.Time2AbsoluteFrame(time); }
    void TagScan(TAG_INFO tag) override { machine.TagScan(tag); }
    void ModifyTag(TAG_INFO tag) override { machine.ModifyTag(tag); }
    bool DeleteTag(TAG_INFO tag) override { return machine.DeleteTag(tag); }
    ZELK_PING_TIME GetCurrentPingTime() override { return machine.GetCurrentPingTime(); }
    TagInfoSet GetAllTags() override { return machine.GetAllTags(); }

    // Queued machine commands have run once a query has come back; then the tag signal is
    // delivered on this thread.
    void Barrier()
    {
        machine.GetCurrentFramenumber();
        QApplication::processEvents();
    }

    zelk_gui_facade::IVeduruSignals emitter;
    mutable RecordedDataMachine machine;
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
