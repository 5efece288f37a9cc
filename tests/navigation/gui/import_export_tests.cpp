// POS settings files: what a save writes (read back by the python message model), what a load
// hands to the INS sub-facade, and the files a load refuses.

#include "ScriptedSelected.h"

#include "Dialogs/OperationProgressDialog.h"
#include "navigation/ApplanixMessages.h"
#include "navigation/gui/ApplanixConfigImportExport.h"
#include "navigation/gui/ApplanixConfigImportExportWidget.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QErrorMessage>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

using namespace zelk_gui_facade;
using namespace ApplanixDataDefinitions;

namespace {

// Runs saves and loads on real files in a temporary folder, either through the widget or on the
// worker class behind it. The scripted dialogs supply the path a user would pick and note each
// caption, and the scripted facade supplies the set-up to save and records each load as a pair of
// byte arrays, settings first and companion second. Results are read from the files, from that
// record and from the text of the error box. A file that cannot be opened reads as empty here, so
// checks that need a file compare its content or size.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves just this helper; the calling test records the failure and goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString ErrorText(const ApplanixConfigImportExportWidget& w)
{
    auto* edit = w.ErrorMessage()->findChild<QTextEdit*>();
    // A hidden box gives an empty text even if it still holds an old message. Tests with several
    // rounds therefore hide it before each one.
    return w.ErrorMessage()->isVisible() && edit ? edit->toPlainText() : QString();
}

// The python model's frames of a file: id and length of each, and whether each is well formed.
QJsonArray ModelFrames(const QString& path)
{
    QProcess p;
    p.start("/usr/bin/python3", {QStringLiteral(ZELK_NAV_TEST_DIR "/posmv_messages.py"), "read", path});
    // If the interpreter is missing, fails or takes over 20 seconds, the output does not parse and
    // the array is empty, which the caller sees as a wrong number of frames.
    p.waitForFinished(20000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// A set-up with COM2, COM3 and COM7 entries and an NMEA output on COM3.
std::shared_ptr<INSSetup> PortSetup()
{
    auto s = std::make_shared<INSSetup>();
    COMPortParameters com;
    com.baudRate = 7;
    s->SetCOMPortParameters(2, com);
    s->SetCOMPortParameters(3, com);
    // The same object is reused, so COM7 keeps the baud rate of the other two and differs in its
    // input alone.
    com.inputSelect = COMPortParameters::InputRtkCorrections;
    s->SetCOMPortParameters(7, com);
    NMEAPortDefinition nmea;
    nmea.portNumber = 3;
    nmea.sentenceMask = 0x4E;
    s->SetNmeaPortDefinition(3, nmea);
    s->SetImuLeverArm({0.5, -0.25, 1.5});
    // Comes back in the companion file, where the save test looks for it.
    s->SetPosSerialNumber(4242);
    return s;
}

class ImportExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // usable folder.
        ASSERT_TRUE(dir.isValid());
        facade = std::make_shared<ScriptedSelected>();
        // This shared_ptr constructor shares ownership of the whole scripted object while pointing
        // at its INS interface, so the widget's pointer keeps the object alive.
        widget = std::make_unique<ApplanixConfigImportExportWidget>(
            std::shared_ptr<IINSVeduru>(facade, static_cast<IINSVeduru*>(facade.get())), nullptr);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::shared_ptr<ScriptedSelected> facade;
    std::unique_ptr<ApplanixConfigImportExportWidget> widget;
};

}  // namespace

TEST_F(ImportExport, SaveWritesTheSetupFramesAndTheSonarSpecificBlock)
{
    facade->setup = PortSetup();
    dialogs.path = Path("a.nvm");
    // Called without a set-up, it takes the one the facade holds; other tests pass their own.
    widget->SavePosSettings();  // the set-up in force
    EXPECT_EQ(dialogs.captions, std::vector<QString>{"Save POS MV settings"});

    const QByteArray settings = ReadFile(Path("a.nvm"));
    const std::vector<uint8_t> serialized = facade->setup->Serialize();
    EXPECT_EQ(settings, QByteArray(reinterpret_cast<const char*>(serialized.data()), int(serialized.size())));
    const QJsonArray frames = ModelFrames(Path("a.nvm"));
    const int expectedIds[] = {20, 21, 24, 30, 34, 37, 38, 41, 106, 120, 121, 135, 136};
    ASSERT_EQ(frames.size(), int(std::size(expectedIds))) << settings.size();
    int fixed = 0, total = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject f = frames[i].toObject();
        EXPECT_EQ(f["id"].toInt(), expectedIds[i]);
        EXPECT_TRUE(f["count_ok"].toBool() && f["end_ok"].toBool()) << f["id"].toInt();
        total += f["length"].toInt();
        // Frames 34, 135 and 136 grow with the number of ports or outputs and are left out, so the
        // sum of the other ten does not depend on the set-up.
        if (f["id"].toInt() != 34 && f["id"].toInt() != 135 && f["id"].toInt() != 136)
            fixed += f["length"].toInt();
    }
    EXPECT_EQ(fixed, 892);
    // The frame lengths add up to the file size, so there are no stray bytes before, between or
    // after the frames.
    EXPECT_EQ(total, settings.size());
    // Three COM ports: 20 + 3 * 8 bytes; one NMEA port: 24 + 10 + 2.
    EXPECT_EQ(frames[4].toObject()["length"].toInt(), 44);
    EXPECT_EQ(frames[11].toObject()["length"].toInt(), 36);

    const QByteArray specific = ReadFile(Path("a.dat"));
    ASSERT_EQ(specific.size(), 4096);
    EXPECT_TRUE(specific.startsWith("$MSG"));
    uint16_t id = 0;
    int32_t serial = 0;
    // The companion starts with the four characters of $MSG, has its id in bytes 4 and 5 and the
    // serial number from byte 12. Copying avoids reading through a misaligned pointer.
    std::memcpy(&id, specific.constData() + 4, 2);
    std::memcpy(&serial, specific.constData() + 12, 4);
    EXPECT_EQ(id, 30000);
    EXPECT_EQ(serial, 4242);
    EXPECT_TRUE(ErrorText(*widget).isEmpty());
}

// A fresh set-up: 892 bytes and empty COM port, NMEA and binary output frames.
TEST_F(ImportExport, AFreshSetupGives960Bytes)
{
    ApplanixConfigImportExport worker(Path("fresh.nvm"), nullptr, std::make_shared<INSSetup>());
    ASSERT_TRUE(worker.Save()) << worker.GetLastError().toStdString();
    // The 892 bytes of the fixed frames plus 20 for no COM ports, 24 for no NMEA ports and 24 for
    // no binary outputs.
    EXPECT_EQ(ReadFile(Path("fresh.nvm")).size(), 960);
}

// "x.dat" would have its companion written over it: the settings go to "x.dat.nvm".
TEST_F(ImportExport, ASavePathWithoutNvmGetsTheExtension)
{
    dialogs.path = Path("x.dat");
    widget->SavePosSettings(PortSetup());
    EXPECT_EQ(ReadFile(Path("x.dat.nvm")).left(4), QByteArray("$MSG"));
    // The companion's name comes from the final settings name: x.dat becomes x.dat.nvm, and its
    // last extension is then replaced, giving x.dat.dat.
    EXPECT_EQ(ReadFile(Path("x.dat.dat")).size(), 4096);
    EXPECT_FALSE(QFile::exists(Path("x.dat")));
}

// A write that fails part-way (the file size limit here) leaves the old settings file whole.
TEST_F(ImportExport, AFailedWriteKeepsTheOldFile)
{
    WriteFile(Path("keep.nvm"), "old settings");
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return the error "File too
    // large" that the message below has to carry.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old value can be set again without privileges. 500
    // bytes is less than the fixed frames alone need, so the write is sure to stop part-way.
    small.rlim_cur = 500;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ApplanixConfigImportExport worker(Path("keep.nvm"), nullptr, PortSetup());
    const bool saved = worker.Save();
    // Restored before any check, because the limit holds for the whole process and would also cut
    // off other files it writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(worker.GetLastError().toStdString(),
              ("Failed to write Applanix config to file " + Path("keep.nvm") + ": File too large").toStdString());
    EXPECT_EQ(ReadFile(Path("keep.nvm")), QByteArray("old settings"));
    // The companion is not written once the settings have failed, so no new companion ends up
    // beside old settings.
    EXPECT_FALSE(QFile::exists(Path("keep.dat")));
}

// A save that cannot start says why in the window, with the file.
TEST_F(ImportExport, ASaveThatCannotOpenItsFileShowsTheCause)
{
    dialogs.path = Path("no such folder/pos.nvm");
    widget->SavePosSettings(PortSetup());
    EXPECT_EQ(ErrorText(*widget),
              "Failed to open file " + Path("no such folder/pos.nvm") + " for writing: No such file or directory");
}

// A target that is no regular file is refused before it is opened, and stays what it was.
TEST_F(ImportExport, ASaveOntoAFifoOrFolderIsRefused)
{
    // Opening a FIFO for writing blocks until a reader comes, so a save that opened it first would
    // hang here.
    ASSERT_EQ(::mkfifo(Path("fifo.nvm").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(Path("folder.dat")));
    const struct {
        const char* path;
        // In the second case the chosen path is free and its companion folder.dat is the folder,
        // so the error names the companion and not the path that was picked.
        const char* refused;
    } cases[] = {{"fifo.nvm", "fifo.nvm"}, {"folder.nvm", "folder.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ApplanixConfigImportExport worker(Path(c.path), nullptr, PortSetup());
        EXPECT_FALSE(worker.Save());
        EXPECT_EQ(worker.GetLastError(), "The file " + Path(c.refused) +
                                             " is not a regular file (a folder, FIFO or device): it is not written");
    }
    EXPECT_TRUE(QFileInfo(Path("fifo.nvm")).exists() && !QFileInfo(Path("fifo.nvm")).isFile());
    EXPECT_TRUE(QFileInfo(Path("folder.dat")).isDir());
}

TEST_F(ImportExport, LoadHandsBothFilesToTheFacadeAndReportsTheEnd)
{
    ApplanixConfigImportExport saver(Path("b.nvm"), nullptr, PortSetup());
    ASSERT_TRUE(saver.Save());
    dialogs.path = Path("b.nvm");
    QSignalSpy finished(widget.get(), &ApplanixConfigImportExportWidget::LoadFinished);
    widget->LoadPosSettings();
    EXPECT_EQ(dialogs.captions, std::vector<QString>{"Load POS MV settings"});
    ASSERT_EQ(facade->loads.size(), 1u);
    // Both files reach the facade byte for byte.
    EXPECT_EQ(facade->loads[0].first, ReadFile(Path("b.nvm")));
    EXPECT_EQ(facade->loads[0].second, ReadFile(Path("b.dat")));
    EXPECT_TRUE(ErrorText(*widget).isEmpty());
    // The progress dialog follows the operation; its button ends it.
    auto dialogs_ = widget->findChildren<OperationProgressDialog*>();
    ASSERT_EQ(dialogs_.size(), 1);
    emit facade->operations.back()->Completed();
    // Completion alone does not end the load for the widget's listeners; LoadFinished comes when
    // the user closes the progress dialog with its button.
    EXPECT_EQ(finished.count(), 0);
    dialogs_[0]->findChild<QPushButton*>("okButton")->click();
    EXPECT_EQ(finished.count(), 1);
}

// A companion that is missing or no 4096-byte message 30000 still lets the settings go, with a
// word that the sonar-specific settings were not loaded.
TEST_F(ImportExport, AnUnusableCompanionIsLeftOutWithAWarning)
{
    ApplanixConfigImportExport saver(Path("c.nvm"), nullptr, PortSetup());
    ASSERT_TRUE(saver.Save());
    const QByteArray good = ReadFile(Path("c.dat"));
    QByteArray otherId = good;
    // Changes the low byte of the little-endian id: 30000 is 0x7530, and 0x7514 is 29972. Size and
    // start stay right, so the id is the one thing wrong.
    otherId[4] = 20;
    const struct {
        const char* what;
        QByteArray companion;  // empty: no file
    } cases[] = {{"missing", {}}, {"short", good.left(4000)}, {"other id", otherId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts without a companion, so the one of the round before cannot be picked
        // up.
        QFile::remove(Path("c.dat"));
        if (!c.companion.isEmpty())
            WriteFile(Path("c.dat"), c.companion);
        facade->loads.clear();
        widget->ErrorMessage()->hide();
        dialogs.path = Path("c.nvm");
        widget->LoadPosSettings();
        ASSERT_EQ(facade->loads.size(), 1u);
        EXPECT_FALSE(facade->loads[0].first.isEmpty());
        // An empty second array is how the facade is told that there are no sonar-specific
        // settings.
        EXPECT_TRUE(facade->loads[0].second.isEmpty());
        EXPECT_TRUE(ErrorText(*widget).startsWith("The sonar-specific settings were not loaded"))
            << ErrorText(*widget).toStdString();
    }
}

// Files a load refuses: nothing reaches the facade and the error box names the cause.
TEST_F(ImportExport, RefusedSettingsFilesStartNothingAndSayWhy)
{
    // One byte over the limit, which gives the 1048577 in the expected message.
    QByteArray big(int(ApplanixConfigImportExport::kMaxSettingsBytes) + 1, 'x');
    WriteFile(Path("big.nvm"), big);
    WriteFile(Path("empty.nvm"), {});
    // Begins like a frame, so the first four characters alone must not be enough to accept a file.
    WriteFile(Path("junk.nvm"), "$MSG this is no frame at all");
    // Opening these for reading would block the window (the FIFO until a writer comes).
    ASSERT_EQ(::mkfifo(Path("fifo.nvm").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(Path("folder.nvm")));
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"none.nvm", "Failed to open file %1 for reading"},
        {"fifo.nvm", "The file %1 is not a regular file (a folder, FIFO or device): it is not read"},
        {"folder.nvm", "The file %1 is not a regular file (a folder, FIFO or device): it is not read"},
        {"empty.nvm", "The file %1 is empty"},
        {"big.nvm", "The file %1 holds 1048577 bytes, more than the 1048576 a settings file can hold"},
        {"junk.nvm", "The file %1 holds no POS MV settings: "},
    };
    LogCapture log("ApplanixConfigImportExport");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        widget->ErrorMessage()->hide();
        dialogs.path = Path(c.file);
        widget->LoadPosSettings();
        EXPECT_TRUE(facade->loads.empty());
        // Compares the beginning, since some messages go on with a cause after the fixed part.
        EXPECT_TRUE(ErrorText(*widget).startsWith(QString::fromLatin1(c.error).arg(Path(c.file))))
            << ErrorText(*widget).toStdString();
        EXPECT_TRUE(widget->findChildren<OperationProgressDialog*>().isEmpty());
    }
    // The file that cannot be opened is logged as well as shown, and exactly once.
    EXPECT_EQ(log.Count("Failed to open file " + Path("none.nvm").toStdString() + " for reading"), 1u);
}

TEST_F(ImportExport, AFacadeThatStartsNothingGivesAnErrorNotAProgressDialog)
{
    ApplanixConfigImportExport saver(Path("d.nvm"), nullptr, PortSetup());
    ASSERT_TRUE(saver.Save());
    // The file itself is good, so the error can come only from the facade, which returns no
    // operation.
    facade->loadRefused = true;
    dialogs.path = Path("d.nvm");
    widget->LoadPosSettings();
    EXPECT_EQ(ErrorText(*widget), "The POS is not connected: no settings were loaded");

    widget->ErrorMessage()->hide();
    LogCapture log("ApplanixConfigImportExportWidget");
    // A null operation must not run the end callback either, as a caller would take that for a
    // finished operation.
    widget->ShowOperationProgress(nullptr, [] { FAIL() << "no operation, no end"; }, 2000);
    EXPECT_TRUE(widget->findChildren<OperationProgressDialog*>().isEmpty());
    EXPECT_EQ(ErrorText(*widget), "The POS operation could not be started: the POS is not connected.");
    EXPECT_EQ(log.Count("The POS operation could not be started: the POS is not connected."), 1u);
}

// Without an INS sub-facade neither button asks for a file; a cancelled dialog does nothing.
TEST_F(ImportExport, NoFacadeOrACancelledDialogDoesNothing)
{
    ApplanixConfigImportExportWidget unbound;
    unbound.LoadPosSettings();
    unbound.SavePosSettings();
    // No caption was noted, so the unbound widget returned before it asked for a path.
    EXPECT_TRUE(dialogs.captions.empty());
    // An empty path is what a cancelled file dialog returns.
    dialogs.path.clear();
    widget->SavePosSettings();
    widget->LoadPosSettings();
    // Both dialogs did open this time, so the empty folder and the empty load list below result
    // from the cancelling.
    EXPECT_EQ(dialogs.captions.size(), 2u);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(facade->loads.empty());
}
