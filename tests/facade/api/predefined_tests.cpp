// Predefined settings on real files in the test's own configuration folder: listing, removing,
// visible buttons, and names that would leave the kind's folder.

#include "Components.h"

#include "services/FilePath.h"
#include "services/SettingsKeys.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;
using test_components::Predefined;

namespace {

// Creates or empties the file and writes a section header. The folder must already exist, because
// QFile does not create it. A failed ASSERT here leaves just this helper, so the calling test
// records the failure and carries on.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("[General]\n");
}

// Starts each test with exactly two configurations in the folder of one kind. The emitter is
// declared before the component and the spy because both take its address, and members are built
// in this order.
struct PredefinedFixture : ::testing::Test {
    static constexpr int kKind = 0;
    void SetUp() override
    {
        folder = GetPredefinedSettingsFolder(kKind);
        QDir(folder).removeRecursively();
        // The folder is asked for again after the removal because Touch needs it to exist on disk;
        // the call has to bring it back.
        folder = GetPredefinedSettingsFolder(kKind);
        Touch(folder + "Harbour.ini");
        Touch(folder + "Deep water.ini");
    }
    QString folder;
    IVeduruSignals emitter;
    Predefined predefined{&emitter};
    QSignalSpy spy{&emitter, &IVeduruSignals::PredefinedChanged};
};

}  // namespace

TEST_F(PredefinedFixture, ReloadReadsTheKindsFolderAndButtons)
{
    // One component stores the buttons and another reads them, so the value has to pass through
    // the stored settings and not through a shared record.
    predefined.SetVisibleButtonsEntry(kKind, {"Harbour"});
    Predefined other(&emitter);
    other.ReloadPredefined(kKind);
    const PredefinedSettings s = other.GetPredefined();
    // The names come sorted, although Harbour was created first.
    EXPECT_EQ(s.names, (QStringList{"Deep water", "Harbour"}));
    EXPECT_EQ(s.visibleButtons, QStringList{"Harbour"});
    EXPECT_EQ(s.folder, folder);
    // Both components share the emitter: storing the buttons announced once and the reload once.
    // Entry 1 is therefore the reload.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(uint64_t(spy.at(1).at(0).value<PredefinedHint>()), PredefinedHint::AllChanged);
    // The other kind keeps its own list.
    other.ReloadPredefined(1);
    EXPECT_TRUE(other.GetPredefined().names.isEmpty());
    EXPECT_TRUE(other.GetPredefined().visibleButtons.isEmpty());
}

TEST_F(PredefinedFixture, RemoveDeletesTheFileAndRereadsTheNames)
{
    predefined.ReloadPredefined(kKind);
    predefined.RemovePredefinedEntry(kKind, "Deep water");
    EXPECT_FALSE(QFile::exists(folder + "Deep water.ini"));
    EXPECT_EQ(predefined.GetPredefined().names, QStringList{"Harbour"});
    // One announcement comes from the reload and one from the removal, which rereads the folder
    // itself.
    EXPECT_EQ(spy.count(), 2);
}

// A name becomes part of a file path, so it is checked before anything is deleted. The target
// files really exist, which means their survival proves the refusal and not just a missing file.
TEST_F(PredefinedFixture, NamesThatLeaveTheFolderAreRefused)
{
    // Files a hostile name would reach: beside the kind's folder, and in a folder below it.
    Touch(folder + "../x.ini");
    QDir(folder).mkdir("a");
    Touch(folder + "a/b.ini");
    Touch(folder + ".hidden.ini");
    predefined.ReloadPredefined(kKind);
    const int before = spy.count();
    // Each name breaks one rule: a parent path, a subfolder with either kind of slash, the bare
    // parent, a leading dot, a control character and an empty name.
    for (const QString& name : {QString("../x"), QString("a/b"), QString("a\\b"), QString(".."), QString(".hidden"),
                                QString("bad\nname"), QString()}) {
        // A new capture for each name lets the count of exactly one refusal hold per name.
        LogCapture log("PredefinedVeduru");
        predefined.RemovePredefinedEntry(kKind, name);
        EXPECT_EQ(log.Count("Refused predefined settings name"), 1u) << name.toStdString();
        EXPECT_FALSE(PredefinedVeduru::CheckPredefinedName(name)) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(folder + "../x.ini"));
    EXPECT_TRUE(QFile::exists(folder + "a/b.ini"));
    EXPECT_TRUE(QFile::exists(folder + ".hidden.ini"));
    EXPECT_EQ(spy.count(), before) << "a refusal changes nothing";
    // Real names keep blanks, '#' and dots inside.
    for (const QString& name : {QString("Deep water"), QString("#12 v1.2")})
        EXPECT_TRUE(PredefinedVeduru::CheckPredefinedName(name)) << name.toStdString();
}

TEST_F(PredefinedFixture, TheDialogRequestIsItsOwnBit)
{
    predefined.RequestPredefinedDialog();
    ASSERT_EQ(spy.count(), 1);
    // The whole hint word is compared, so a dialog request must not also carry AllChanged.
    EXPECT_EQ(uint64_t(spy.at(0).at(0).value<PredefinedHint>()), PredefinedHint::DialogRequested);
}

// A damaged quick-button list keeps only the names of existing configurations, each once.
TEST_F(PredefinedFixture, QuickButtonsAreAtMostTheConfigurationsThatExist)
{
    QStringList stored;
    // Every third entry is Harbour, 13334 in all, and the other 26666 name configurations that do
    // not exist.
    for (int i = 0; i < 40000; ++i)
        stored << (i % 3 == 0 ? QString("Harbour") : QString("gone %1").arg(i));
    // Placed at 100, after the first Harbour at 0, so the expected result shows the stored order
    // is kept and not sorted.
    stored.insert(100, "Deep water");
    WritePresetVisibleButtons(stored, kKind);
    LogCapture log("PredefinedVeduru");
    predefined.ReloadPredefined(kKind);
    EXPECT_EQ(predefined.GetPredefined().visibleButtons, (QStringList{"Harbour", "Deep water"}));
    // 40001 names are stored and two are kept. The 39999 left out are 13333 repeats of Harbour and
    // the 26666 unknown names.
    EXPECT_EQ(log.Count("Quick buttons of model kind 0: 39999 of 40001 stored names left out"), 1u);
}
