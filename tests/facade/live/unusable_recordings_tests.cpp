// Recordings that cannot start (read-only area, a file, FIFO or device link in the session's
// place, a session name taken) and tag changes a read-only session cannot keep: each is told once
// to the user with folder or file and cause, and nothing is shown that was not written.
#include "BathyFixture.h"

#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/TagInfo.h"
#include "facade/PlaybackVeduru.h"
#include "facade/api/UserNotice.h"
#include "machines/RecordedDataMachine.h"
#include "machines/playback/PlaybackFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace zelk_gui_facade;

namespace {

namespace fs = std::filesystem;

// A read-only view of a folder (a bind mount of the test's mount namespace); unmounted at the end.
class ReadOnlyBind {
public:
    // Two steps are needed because Linux ignores the read-only flag on the first bind; the remount
    // then applies it. A mount is used rather than file permissions because those do not stop
    // root, and because it yields the cause "Read-only file system" that the tests expect.
    explicit ReadOnlyBind(const QString& folder) : m_folder(folder.toLocal8Bit())
    {
        m_mounted = ::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) == 0 &&
                    ::mount(nullptr, m_folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyBind()
    {
        // Must run before the temporary folder is removed, so the tests declare this object after
        // the folder and it is destroyed first.
        if (m_mounted)
            ::umount(m_folder.constData());
    }
    // Mounting needs privileges in the mount namespace, so a test has to assert this before it
    // relies on writes failing.
    bool Mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// The notices and the failure listener's texts while it lives.
class Told {
public:
    // Both callbacks capture this object, so they are taken back in the destructor before notices
    // and answered are gone.
    Told()
    {
        SetUserNoticeHandler([this](const UserNotice& n) { notices.push_back(n); });
        m_listener = AddRecordingFailureListener([this](const QString& text) { answered << text; });
    }
    ~Told()
    {
        RemoveRecordingFailureListener(m_listener);
        SetUserNoticeHandler(nullptr);
    }
    std::vector<UserNotice> notices;
    QStringList answered;

private:
    int m_listener = 0;
};

class UnusableRecordings : public BathyOnKestro {};

TEST_F(UnusableRecordings, ARecordingThatCannotStartIsToldOnceWithFolderAndCause)
{
    QTemporaryDir area;
    const QString root = area.path();
    // The temporary QFile closes at the end of the statement and leaves an empty regular file,
    // which then stands where a session's parent folder is expected.
    QFile(root + "/file").open(QIODevice::WriteOnly);
    // Opening a FIFO for writing blocks until a reader appears, so a start that opened this path
    // as a file could hang instead of reporting.
    ASSERT_EQ(::mkfifo((root + "/fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/null", root + "/device"));
    // Folder and file are named as in a real session, so the start finds a recording there; its
    // text is compared after the loop.
    ASSERT_TRUE(QDir().mkpath(root + "/taken/0"));
    {
        QFile taken(root + "/taken/0/sonarFile.zqm");
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("a recording of an earlier start");
    }
    ASSERT_TRUE(QDir().mkpath(root + "/readonly"));
    ReadOnlyBind readOnly(root + "/readonly");
    ASSERT_TRUE(readOnly.Mounted()) << "no mount namespace of the test's own (unshare -rnm)";

    ConnectSingle();
    veduru->SetPlaying(true);
    FlushAll();
    int64_t now = 0;
    // The test moves this clock itself, so successive starts need no real waiting.
    veduru->SetClocks({[&now] { return now; }, {}});
    const struct {
        const char* session;  // below the area
        const char* cause;
    } cases[] = {
        {"readonly/session", "Read-only file system"},
        {"file/session", "Not a directory"},
        {"fifo", "Not a directory"},
        {"device", "Not a directory"},
        {"taken", "exists already and is not overwritten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        const QString session = root + "/" + c.session;
        // Made anew for each case, so exactly one notice means that this start was reported once
        // and nothing is carried over.
        Told told;
        now += 2000000000;  // past the guard against double starts
        // Returns true even though the start will fail: the failure arrives later as a notice,
        // which FlushAll brings in.
        ASSERT_TRUE(veduru->SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
        FlushAll();
        ASSERT_EQ(told.notices.size(), 1u) << errors.join(" | ").toStdString();
        const UserNotice& notice = told.notices.front();
        EXPECT_TRUE(notice.error);
        EXPECT_EQ(notice.title, "Recording error");
        // Cuts the text after the first ": ", so for the session "fifo" the compared part ends in
        // "/fifo: " and the cause is checked separately. Without a ": " indexOf gives -1, left(1)
        // keeps one letter and the comparison fails.
        EXPECT_EQ(notice.text.left(notice.text.indexOf(": ") + 2),
                  "The recording could not start in " + session + ": ")
            << notice.text.toStdString();
        EXPECT_TRUE(notice.text.contains(c.cause)) << notice.text.toStdString();
        EXPECT_EQ(told.answered, QStringList{notice.text});
        EXPECT_FALSE(veduru->GetBathyState().recording);
    }
    // From here on the obstacles themselves are checked: the failed starts must not have created,
    // overwritten or replaced anything.
    EXPECT_TRUE(QDir(root + "/readonly").isEmpty());
    QFile taken(root + "/taken/0/sonarFile.zqm");
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("a recording of an earlier start"));
    struct stat st {};
    EXPECT_TRUE(::stat((root + "/fifo").toLocal8Bit().constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(root + "/device").symLinkTarget(), "/dev/null");
}

// A tag edit and a new tag on a session that cannot be written: the list keeps what the file
// holds, and the user is told which file and why, once each.
TEST(UnusableRecordingsPlayback, TagChangesOnAReadOnlySessionAreToldAndNotShown)
{
    playtest::SessionFolder folder;
    const TAG_INFO kept = std::make_shared<TagInfo>();
    kept->SetDescription("Pipe crossing");
    kept->SetPingNumber(2);
    // The tag has to be written before the folder is bound read-only, since afterwards the session
    // takes no more writes.
    folder.Write(playtest::Pings({1.0, 2.0, 3.0}), false, [&](ZelkFile_V7& f) { ASSERT_TRUE(f.AddTag(*kept)); });
    ReadOnlyBind readOnly(folder.Path());
    ASSERT_TRUE(readOnly.Mounted()) << "no mount namespace of the test's own (unshare -rnm)";

    auto protege = std::make_shared<GUIProtege>();
    protege->id = 3;
    auto playback = std::make_shared<PlaybackVeduru>(protege, nullptr);
    ASSERT_TRUE(playback->OpenRecording(folder.Path()));
    const std::shared_ptr<RecordedDataMachine> machine = playback->GetMachines().front();
    const TagInfoSet before = machine->GetAllTags();
    ASSERT_EQ(before.size(), 1u);
    int listChanges = 0;
    QObject context;
    // The context object lives in the test's thread, so a signal from the machine's thread is
    // queued to it and the counter needs no lock. It rises only while events are processed.
    QObject::connect(machine.get(), &RecordedDataMachine::tagsChanged, &context, [&] { ++listChanges; });

    const QString file = folder.Path() + "/0/sonarFile.zqm";
    // Copies the tag itself, not the shared pointer. Editing the listed object in place would
    // change the machine's list too, and the final check could not tell a refused edit from a kept
    // one.
    const TAG_INFO edited = std::make_shared<TagInfo>(**before.begin());
    edited->SetDescription("Pipe crossing, second look");
    const TAG_INFO added = std::make_shared<TagInfo>();
    added->SetDescription("Wreck");
    added->SetPingNumber(3);
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"The tag edit", [&] { machine->ModifyTag(edited); }},
        {"The new tag", [&] { machine->TagScan(added); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Told told;
        c.change();
        // An empty call queued behind the change: it returns once the machine's thread has reached
        // it, so work posted earlier is done. It would deadlock if the machine lived in this
        // thread.
        QMetaObject::invokeMethod(machine.get(), [] {}, Qt::BlockingQueuedConnection);
        // The first pass delivers what the machine's thread has posted here, the second what those
        // handlers may have posted in turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(told.notices.size(), 1u);
        EXPECT_TRUE(told.notices.front().error);
        // For the first case this gives "The tag edit was not saved to", the file's path and then
        // the cause.
        EXPECT_EQ(told.notices.front().text,
                  QString("%1 was not saved to %2: Read-only file system").arg(c.what, file));
        EXPECT_TRUE(told.answered.isEmpty()) << "a tag is no recording start";
    }
    // Neither refused change may announce a new list, since listeners would then read it again for
    // nothing.
    EXPECT_EQ(listChanges, 0);
    const TagInfoSet after = machine->GetAllTags();
    // Still one tag: "Wreck" was not added, and the edited text did not replace the old one.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ((*after.begin())->GetDescription(), "Pipe crossing");
    playback->Close();
}

}  // namespace
