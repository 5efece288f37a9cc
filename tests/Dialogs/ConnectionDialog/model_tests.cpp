// The sonar table: time-outs on an injected clock, roles of the selected rows, stored heads,
// removal, and the online square the delegate paints.
#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"
#include "Engine/SonarInfoManager.h"
#include "services/SettingsStore.h"

#include "Support.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace {

// Drives the table model directly, without a view or a network: heads go in through AddSonar or
// RememberSonars, and clicks are imitated with SetSelection and check states. The results are read
// from the cells, from the shared head object that GetSonar returns for a row, and from the
// records SonarInfoManager reads back. A new model loads the stored heads as rows, and a model may
// write when it is destroyed, so the inner blocks that end a model's life are part of what is
// tested. The settings files are removed around each test for the same reason.
void RemoveStores()
{
    for (const QString& file : ListSonarSettingsFiles()) QFile::remove(file);
}

class SonarTable : public ::testing::Test {
protected:
    void SetUp() override { RemoveStores(); }
    void TearDown() override { RemoveStores(); }

    // The part number is the same for all heads made here, so the serial alone tells them apart:
    // S9 gives the id 62810-01-ABCDEF_S9.
    static std::shared_ptr<SonarInfo> Head(const QString& ip, const QString& serial, bool online, qint64 seen)
    {
        auto head = std::make_shared<SonarInfo>(ip);
        head->values["partno"] = QStringLiteral("62810-01-ABCDEF");
        head->values["serial"] = serial;
        head->online = online;
        head->lastSeen = seen;
        return head;
    }
    // A cell without text, or one outside the table, comes back as an empty string.
    static QString Cell(const AvailableSonarsModel& model, int row, int column)
    {
        return model.index(row, column).data().toString();
    }
    // The colour of the online square is kept in the first column under a role of its own, where
    // the delegate's painting can be checked against it.
    static QColor Square(const AvailableSonarsModel& model, int row)
    {
        return model.index(row, 0).data(AvailableSonarsModel::kColourRole).value<QColor>();
    }
};

TEST_F(SonarTable, OfflineBetween45And47SecondsAfterTheLastReply)
{
    AvailableSonarsModel model;
    // Switches the model's own check off, so the passes run only where the test calls them.
    model.EnableTimeoutCheck(false);
    qint64 now = 1000000;
    // The clock reads the test's variable by reference; moving now moves the model's time.
    model.SetClock([&] { return now; });
    const qint64 start = now;
    // Replies every second for ten seconds keep it online; an online head's row keeps its values.
    model.AddSonar(Head("10.0.0.5", "S1", true, now));
    for (int i = 1; i <= 10; ++i) {
        now = start + i * 1000;
        auto reply = Head("10.0.0.5", "S1", true, now);
        // A value the row does not have yet. As the row is online, the reply may only refresh its
        // time, and the value must not appear.
        reply->values["fw_dsp"] = QStringLiteral("changed");
        model.AddSonar(reply);
        // Calls the slot by its name. A wrong name gives no compile error, just a warning at run
        // time and no pass.
        if (i % 2 == 0) QMetaObject::invokeMethod(&model, "_CheckTimeouts");
    }
    ASSERT_EQ(model.rowCount(), 1);
    const auto head = model.GetSonar(model.index(0, 0));
    EXPECT_TRUE(head->online);
    EXPECT_EQ(head->values.count("fw_dsp"), 0u);
    // The last of the ten replies came at start + 10000, so the 45 seconds count from there and
    // not from the first one.
    EXPECT_EQ(head->lastSeen, start + 10000);
    EXPECT_EQ(Square(model, 0), QColor("#00FF77"));
    EXPECT_EQ(Cell(model, 0, 1), QString());

    // Passes every 2 s from the last reply on (a pass phase of 0 and of 1.999 s).
    for (qint64 phase : {qint64(0), qint64(1999)}) {
        // Passes around the limit fall at 44000 and 46000 ms for phase 0, and at 43999 and 45999
        // ms for phase 1999. The head must outlast the earlier pass of each pair and go offline in
        // the later one.
        SCOPED_TRACE(phase);
        // The phase before left the head offline. Its lastSeen is unchanged, so the clock simply
        // starts again from the same point.
        head->online = true;
        const qint64 last = head->lastSeen;
        // Stays -1 if the head never goes offline within the 60 seconds, which fails the lower
        // bound below.
        qint64 offlineAt = -1;
        for (qint64 t = last + phase; t < last + 60000; t += 2000) {
            now = t;
            QMetaObject::invokeMethod(&model, "_CheckTimeouts");
            if (!head->online) {
                offlineAt = t - last;
                break;
            }
        }
        EXPECT_GT(offlineAt, 45000);
        EXPECT_LE(offlineAt, 47000);
    }
    EXPECT_EQ(Square(model, 0), QColor("#FF3232"));
    EXPECT_EQ(Cell(model, 0, 1), QStringLiteral("?"));
}

// Steps on three heads: select rows, then optionally toggle a check box; the expected roles and
// the request made of the selection.
TEST_F(SonarTable, RolesOfTheSelectedRows)
{
    // Column 1 is the Primary check box and column 2 the Unlinked one.
    struct Toggle {
        int row;
        int column;
        bool checked;
    };
    const struct {
        const char* name;
        std::vector<int> selected;
        std::vector<Toggle> toggles;
        // The roles are numbered 0 for primary, 1 for secondary and 2 for unlinked.
        std::vector<int> roles;  // of rows 0..2; -1: not looked at
        int primary;             // row or -1
        int secondary;
        std::vector<int> unlinked;
    } cases[] = {
        {"one row is primary", {1}, {}, {-1, 0, -1}, 1, -1, {}},
        {"second primary becomes secondary", {0, 1}, {}, {0, 1, -1}, 0, 1, {}},
        {"third becomes unlinked", {0, 1, 2}, {}, {0, 1, 2}, 0, 1, {2}},
        {"checking Primary on the secondary swaps", {0, 1}, {{1, 1, true}}, {1, 0, -1}, 1, 0, {}},
        {"unchecking the only primary restores it", {0}, {{0, 1, false}}, {0, -1, -1}, 0, -1, {}},
        {"Unlinked on the secondary", {0, 1}, {{1, 2, true}}, {0, 2, -1}, 0, -1, {1}},
        {"unlinked made secondary pushes the other on", {0, 1, 2}, {{2, 2, false}}, {0, 2, 1}, 0, 2, {1}},
        {"nothing selected: unchecked primary comes back", {}, {{2, 1, false}}, {-1, -1, 0}, -1, -1, {}},
    };
    // The toggles act on the roles the selection has already given. In the case that pushes the
    // other on, rows 0, 1 and 2 start as 0, 1 and 2; clearing Unlinked on row 2 makes it
    // secondary, and row 1, the former secondary, becomes unlinked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveStores();
        AvailableSonarsModel model;
        for (int i = 0; i < 3; ++i) model.AddSonar(Head(QStringLiteral("10.0.0.%1").arg(i + 1), QStringLiteral("S%1").arg(i), true, 1));
        QList<QModelIndex> selection;
        // The selection is handed over anew after each added row, because the roles follow the
        // order of the clicks: the first row becomes primary, the second secondary and further
        // ones unlinked.
        for (int row : c.selected) {
            selection.append(model.index(row, 0));
            model.SetSelection(selection);  // as the view reports each click
        }
        // Setting the state on the item makes the model see the same change as a user's click on
        // the box would.
        for (const Toggle& t : c.toggles) model.item(t.row, t.column)->setCheckState(t.checked ? Qt::Checked : Qt::Unchecked);
        for (int row = 0; row < 3; ++row) {
            if (c.roles[size_t(row)] < 0) continue;
            const auto head = model.GetSonar(model.index(row, 0));
            EXPECT_EQ(head->GetPrivilege(), c.roles[size_t(row)]) << "row " << row;
            // The boxes must agree with the role in both directions. A secondary head therefore
            // shows neither box checked.
            EXPECT_EQ(model.item(row, 1)->checkState() == Qt::Checked, head->GetPrivilege() == 0) << "row " << row;
            EXPECT_EQ(model.item(row, 2)->checkState() == Qt::Checked, head->GetPrivilege() == 2) << "row " << row;
        }
        const auto request = model.CreateConnectionRequest();
        // Finds the row by comparing pointers, so it also checks that the request holds the
        // table's own head objects and not copies. A null head gives -1, which is how the cases
        // write "no primary" and "no secondary".
        auto rowOf = [&](const std::shared_ptr<SonarInfo>& head) {
            for (int row = 0; row < 3; ++row)
                if (head && model.GetSonar(model.index(row, 0)) == head) return row;
            return -1;
        };
        EXPECT_EQ(rowOf(request->GetPrimary()), c.primary);
        EXPECT_EQ(rowOf(request->GetSecondary()), c.secondary);
        std::vector<int> unlinked;
        for (const auto& head : request->unlinked) unlinked.push_back(rowOf(head));
        // The order counts here as well, since the vectors are compared element by element.
        EXPECT_EQ(unlinked, c.unlinked);
    }
}

// Unlike the online row in the time-out test, an offline row takes over the values of the reply
// that brings it back, while its nickname and role stay.
TEST_F(SonarTable, StoredHeadsComeBackOfflineAndReplyFillsThem)
{
    {
        auto stored = Head("10.0.0.7", "S7", false, 0);
        stored->SetNickName(QStringLiteral("Port head"));
        SonarInfoManager::StoreSonarInfos({stored, Head("10.0.0.8", "S8", false, 0)});
    }
    AvailableSonarsModel model;
    ASSERT_EQ(model.rowCount(), 2);
    // The order in which stored heads are listed is not assumed, so the row is looked up by its
    // serial.
    int row7 = Cell(model, 0, 5) == QStringLiteral("S7") ? 0 : 1;
    EXPECT_EQ(Cell(model, row7, 4), QStringLiteral("Port head"));
    EXPECT_EQ(Cell(model, row7, 1), QStringLiteral("?"));
    EXPECT_EQ(Square(model, row7), QColor("#FF3232"));
    // The pointer is kept across the reply. The checks below thus show that the row's head is
    // updated in place and not exchanged for the reply's object.
    const auto entry = model.GetSonar(model.index(row7, 0));
    // A role given before the head answers must survive the reply, which has no role set by the
    // test.
    entry->SetPrivilege(1);

    auto reply = Head("10.0.0.7", "S7", true, 5000);
    reply->values["fw_dsp"] = QStringLiteral("1.2");
    model.AddSonar(reply);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(entry->online);
    EXPECT_EQ(entry->values["fw_dsp"], QStringLiteral("1.2"));
    EXPECT_EQ(entry->GetNickName(), QStringLiteral("Port head"));  // stored values join the reply's
    EXPECT_EQ(entry->GetPrivilege(), 1);
    EXPECT_EQ(Square(model, row7), QColor("#00FF77"));

    // A renamed head is written when the table goes.
    model.item(row7, 4)->setText(QStringLiteral("Starboard"));
    // Editing the Name cell reaches the head object at once; writing it to disk is a separate
    // step, checked in the next test.
    EXPECT_EQ(entry->GetNickName(), QStringLiteral("Starboard"));
}

// The head is merely discovered, which alone stores nothing. Naming it is what makes the table
// write a record when it is destroyed.
TEST_F(SonarTable, NameIsStoredWhenTheTableGoes)
{
    {
        // The model lives in this block only, so its destructor has run before the record is read.
        AvailableSonarsModel model;
        model.AddSonar(Head("10.0.0.9", "S9", true, 1));
        model.item(0, 4)->setText(QStringLiteral("Bow"));
    }
    SonarInfo back;
    ASSERT_TRUE(SonarInfoManager::ReadSonarInfo(QStringLiteral("62810-01-ABCDEF_S9"), &back));
    EXPECT_EQ(back.GetNickName(), QStringLiteral("Bow"));
}

// RememberSonars both fills the table and stores the heads, so a removal can be checked in the
// rows and in the records.
TEST_F(SonarTable, OnlyOfflineHeadsAreRemovedAndForgotten)
{
    AvailableSonarsModel model;
    model.RememberSonars({Head("10.0.0.1", "On", true, 1), Head("10.0.0.2", "Off", false, 0),
                          Head("10.0.0.3", "Off2", false, 0)});
    // The first call names an online head and the second no row at all; both must leave the three
    // rows alone.
    model.RemoveSonar(model.index(0, 0));
    model.RemoveSonar(QModelIndex());
    EXPECT_EQ(model.rowCount(), 3);
    model.RemoveSonar(model.index(1, 0));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.SonarCount(), 2);
    // The row below has moved up: Off2 was row 2 and is now row 1.
    EXPECT_EQ(Cell(model, 1, 5), QStringLiteral("Off2"));
    SonarInfo back;
    EXPECT_FALSE(SonarInfoManager::ReadSonarInfo(QStringLiteral("62810-01-ABCDEF_Off"), &back));
    EXPECT_TRUE(SonarInfoManager::ReadSonarInfo(QStringLiteral("62810-01-ABCDEF_On"), &back));

    // Emptying the table must keep its columns and headings, which a plain
    // QStandardItemModel::clear() would drop as well.
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Serial Number"));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Part Number"));
}

// One row per head: a reply from the address and serial of a row with another part number (the
// simulator started as another model, an exchanged head) takes that row and its stored record.
TEST_F(SonarTable, OneRowPerHeadThatNowReportsAnotherPartNumber)
{
    // Builds a head whose serial is fixed, so that two heads differ only in part number and
    // address. An online head counts as seen at 5, an offline one as never seen.
    const auto headAs = [](const char* part, const char* ip, bool online) {
        auto head = std::make_shared<SonarInfo>(QString::fromLatin1(ip));
        head->values["partno"] = QString::fromLatin1(part);
        head->values["serial"] = QStringLiteral("Simulator");
        head->online = online;
        head->lastSeen = online ? 5 : 0;
        return head;
    };
    const QString bathyId = QStringLiteral("62810-x_Simulator");
    const QString fwdId = QStringLiteral("62801-1-b_Simulator");
    const struct {
        const char* name;
        bool fwdStored;  // the new model's record is stored too (a run as either model)
    } cases[] = {{"only the former model stored", false}, {"both models stored", true}};
    // With both models stored the table opens with two rows, and the one reply must merge them
    // into a single row. With only the former model stored, the row changes its id in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveStores();
        {
            auto former = headAs("62810-x", "127.0.0.1", false);
            // The name belongs to the former record only; finding it on the row afterwards shows
            // that it moved over to the new part number.
            former->SetNickName(QStringLiteral("Bow"));
            std::vector<std::shared_ptr<SonarInfo>> stored{former};
            if (c.fwdStored) stored.push_back(headAs("62801-1-b", "127.0.0.1", false));
            SonarInfoManager::StoreSonarInfos(stored);
        }
        {
            AvailableSonarsModel model;
            ASSERT_EQ(model.rowCount(), c.fwdStored ? 2 : 1);
            model.AddSonar(headAs("62801-1-b", "127.0.0.1", true));
            ASSERT_EQ(model.rowCount(), 1);
            EXPECT_EQ(model.SonarCount(), 1);
            const auto row = model.GetSonar(model.index(0, 0));
            EXPECT_EQ(row->GetSonarId(), fwdId);
            EXPECT_TRUE(row->online);
            EXPECT_EQ(row->GetNickName(), QStringLiteral("Bow"));
            // The row remembers which part number it had before the reply.
            EXPECT_EQ(row->replacedPartNumber, QStringLiteral("62810-x"));
            EXPECT_EQ(Cell(model, 0, AvailableSonarsModel::PartNumberColumn), QStringLiteral("62801-1-b"));
            EXPECT_EQ(Cell(model, 0, AvailableSonarsModel::SerialColumn), QStringLiteral("Simulator"));
            // The stored set is already switched while the table is open, not just when it closes.
            EXPECT_TRUE(model.IsStored(fwdId));
            EXPECT_FALSE(model.IsStored(bathyId));
        }
        // Reads after the table is gone, so a late write of the former record by the destructor
        // would be noticed here.
        SonarInfo back;
        EXPECT_FALSE(SonarInfoManager::ReadSonarInfo(bathyId, &back)) << "the former record is still stored";
        ASSERT_TRUE(SonarInfoManager::ReadSonarInfo(fwdId, &back));
        EXPECT_EQ(back.GetIpAddress(), QStringLiteral("127.0.0.1"));
        AvailableSonarsModel again;
        EXPECT_EQ(again.rowCount(), 1) << "the next start lists the former model again";
    }

    // Another address or another serial is another head: its row stays.
    RemoveStores();
    AvailableSonarsModel model;
    model.AddSonar(headAs("62810-x", "127.0.0.1", true));
    model.AddSonar(headAs("62801-1-b", "127.0.0.2", true));
    // Shares the first head's address and the second head's part number, but has its own serial.
    // No existing row matches in both address and serial, so it gets the third row.
    auto otherSerial = headAs("62801-1-b", "127.0.0.1", true);
    otherSerial->values["serial"] = QStringLiteral("S2");
    model.AddSonar(otherSerial);
    EXPECT_EQ(model.rowCount(), 3);
}

// Two selected rows of one head (its address typed by hand beside its discovered row, or two part
// numbers before its reply came) make no pair: it is connected once, in its first role.
TEST_F(SonarTable, TwoRowsOfOneHeadMakeNoPair)
{
    AvailableSonarsModel model;
    // This head has an address but neither part number nor serial, so its reply cannot be matched
    // by id and the table holds two rows for 10.0.0.5.
    model.AddSonar(std::make_shared<SonarInfo>(QStringLiteral("10.0.0.5")));  // typed by hand
    model.AddSonar(Head("10.0.0.5", "S1", true, 1));
    model.AddSonar(Head("10.0.0.6", "S2", true, 1));
    QList<QModelIndex> selection;
    for (int row : {0, 1, 2}) {
        selection.append(model.index(row, 0));
        model.SetSelection(selection);
    }
    const auto request = model.CreateConnectionRequest();
    ASSERT_TRUE(request->GetPrimary());
    EXPECT_EQ(request->GetPrimary()->GetIpAddress(), QStringLiteral("10.0.0.5"));
    // Two outcomes are accepted: no secondary at all, or the other head as secondary. Just the
    // second row of the primary's own head is ruled out.
    ASSERT_TRUE(request->GetSecondary() == nullptr || request->GetSecondary()->GetIpAddress() != QStringLiteral("10.0.0.5"))
        << request->ToString().constData();
    for (const auto& head : request->GetAllSonars()) {
        if (head != request->GetPrimary()) {
            EXPECT_NE(head->GetIpAddress(), QStringLiteral("10.0.0.5")) << request->ToString().constData();
        }
    }
    EXPECT_EQ(request->GetAllSonars().size(), 2u) << "the other head stays in the request";
}

TEST_F(SonarTable, RowsBeyondTheBoundAreNotAdded)
{
    AvailableSonarsModel model;
    for (int i = 0; i < AvailableSonarsModel::kMaxRows + 3; ++i) {
        auto head = std::make_shared<SonarInfo>(QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200 + 1));
        model.AddSonar(head);
    }
    EXPECT_EQ(model.rowCount(), AvailableSonarsModel::kMaxRows);
}

// Discovery replies fill the table but store nothing, and never move a stored head: only the
// user (connecting or adding by address) keeps a head or changes its address.
TEST_F(SonarTable, RepliesStoreNothingAndMoveNoStoredHead)
{
    SonarInfoManager::StoreSonarInfos({Head("10.0.0.7", "S7", false, 0)});
    {
        AvailableSonarsModel model;
        // More replies than the table has room for. The stored head was loaded first, so it keeps
        // row 0 while later heads are turned away.
        for (int i = 0; i < 1000; ++i)
            model.AddSonar(Head(QStringLiteral("10.2.%1.%2").arg(i / 200).arg(i % 200 + 1), QString::number(i), true, 1));
        EXPECT_EQ(model.rowCount(), AvailableSonarsModel::kMaxRows);
        const QString id = QStringLiteral("62810-01-ABCDEF_S7");
        ASSERT_TRUE(model.IsStored(id));
        const auto entry = model.GetSonar(model.index(0, 0));
        ASSERT_EQ(entry->GetSonarId(), id);

        model.AddSonar(Head("10.6.6.6", "S7", true, 5));  // forged, or the head moved
        // A known id from a new address changes neither the address nor the online state. The new
        // address is only noted and shown as a question behind the stored one.
        EXPECT_EQ(entry->GetIpAddress(), QStringLiteral("10.0.0.7"));
        EXPECT_FALSE(entry->online);
        EXPECT_EQ(model.AnnouncedAddress(id), QStringLiteral("10.6.6.6"));
        EXPECT_EQ(Cell(model, 0, 3), QStringLiteral("10.0.0.7 (now at 10.6.6.6?)"));
        EXPECT_TRUE(model.index(0, 3).data(Qt::ForegroundRole).isValid()) << "the row is marked";

        model.AddSonar(Head("10.0.0.7", "S7", true, 6));  // the stored address answers again
        // The reply from the stored address settles the question: the head goes online, and both
        // the note and the mark on the row disappear.
        EXPECT_TRUE(entry->online);
        EXPECT_EQ(model.AnnouncedAddress(id), QString());
        EXPECT_EQ(Cell(model, 0, 3), QStringLiteral("10.0.0.7"));
        EXPECT_FALSE(model.index(0, 3).data(Qt::ForegroundRole).isValid());
    }
    SonarInfo back;
    ASSERT_TRUE(SonarInfoManager::ReadSonarInfo(QStringLiteral("62810-01-ABCDEF_S7"), &back));
    EXPECT_EQ(back.GetIpAddress(), QStringLiteral("10.0.0.7"));
    // The only file left is the one written at the start, although the table was full of
    // discovered heads when it closed.
    EXPECT_EQ(ListSonarSettingsFiles().size(), 1) << "discovered heads left files";

    // The user adds the head at its new address: that address is stored.
    {
        AvailableSonarsModel model;
        model.AddSonar(Head("10.6.6.6", "S7", true, 5));
        // The same head and address as in the reply above, but this call stands for the user's
        // decision, so the row and the record take the new address.
        model.RememberSonars({Head("10.6.6.6", "S7", true, 5)});
        EXPECT_EQ(model.GetSonar(model.index(0, 0))->GetIpAddress(), QStringLiteral("10.6.6.6"));
        EXPECT_EQ(Cell(model, 0, 3), QStringLiteral("10.6.6.6"));
        model.AddSonar(Head("10.2.0.1", "New", true, 1));
        // Passes the row's own head object, as a connection would; from then on the discovered
        // head has a record too.
        model.RememberSonars({model.GetSonar(model.index(1, 0))});  // connected
    }
    ASSERT_TRUE(SonarInfoManager::ReadSonarInfo(QStringLiteral("62810-01-ABCDEF_S7"), &back));
    EXPECT_EQ(back.GetIpAddress(), QStringLiteral("10.6.6.6"));
    EXPECT_TRUE(SonarInfoManager::ReadSonarInfo(QStringLiteral("62810-01-ABCDEF_New"), &back));
    EXPECT_EQ(ListSonarSettingsFiles().size(), 2);
}

// Opening and closing the table lists the settings folder a fixed number of times, however many
// heads are stored.
TEST_F(SonarTable, StoredHeadsAreListedOncePerOperation)
{
    std::vector<std::shared_ptr<SonarInfo>> heads;
    for (int i = 0; i < 300; ++i)
        heads.push_back(Head(QStringLiteral("10.3.%1.%2").arg(i / 200).arg(i % 200 + 1), QString::number(i), false, 0));
    // The counter runs on for the whole process, so only differences between two readings say
    // anything.
    int before = SonarSettingsFolderListings();
    SonarInfoManager::StoreSonarInfos(heads);
    EXPECT_EQ(SonarSettingsFolderListings() - before, 1);
    before = SonarSettingsFolderListings();
    {
        AvailableSonarsModel model;
        // More heads are stored than the table shows. The surplus must not be lost: the last check
        // still finds all 300 records after the table has closed.
        EXPECT_EQ(model.rowCount(), AvailableSonarsModel::kMaxRows);
    }
    // Leaves room for one listing when the table opens and one when it closes.
    EXPECT_LE(SonarSettingsFolderListings() - before, 2);
    EXPECT_EQ(SonarInfoManager::ReadAllSonarInfos().size(), 300u);
}

// Counts pixels by colour in an image of 41 by 25, whose centre is at (20, 12).
TEST_F(SonarTable, DelegatePaintsACentredSquare)
{
    AvailableSonarsModel model;
    model.AddSonar(Head("10.0.0.1", "S", false, 0));
    AvailableSonarsStyledItemDelegate delegate;
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        QImage image(41, 25, QImage::Format_RGB32);
        image.fill(Qt::black);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 41, 25);
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        // A highlight colour of the test's own, so that the selected background can be told from
        // the red square and the black image.
        option.palette.setBrush(QPalette::Active, QPalette::Highlight, QColor(0, 0, 255));
        if (selected) option.state |= QStyle::State_Selected;
        {
            // The painter ends with this block, before the pixels are read.
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        QRect square;
        int red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == QColor("#FF3232").rgb()) {
                    ++red;
                    // Grows the rectangle around the red pixels found so far. 144 red pixels
                    // within a 12 by 12 rectangle can only be a filled square.
                    square |= QRect(x, y, 1, 1);
                } else if (p == qRgb(0, 0, 255)) {
                    ++blue;
                }
            }
        EXPECT_EQ(red, 144);
        EXPECT_EQ(square.size(), QSize(12, 12));
        // A square of even width cannot sit exactly in the middle of an odd one, and
        // QRect::center() rounds down, so one pixel of difference is allowed.
        EXPECT_LE(std::abs(square.center().x() - 20), 1);
        EXPECT_LE(std::abs(square.center().y() - 12), 1);
        // When selected, the highlight fills the rest of the cell: 41 * 25 - 144 = 881 pixels.
        // Otherwise no background is painted.
        EXPECT_EQ(blue, selected ? 41 * 25 - 144 : 0);
    }
    // Another model's index: nothing drawn.
    QStringListModel other({QStringLiteral("x")});
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    // The index is valid but belongs to a plain string list. The delegate must recognise this and
    // leave the image black.
    delegate.paint(&painter, option, other.index(0, 0));
    painter.end();
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));
}

}  // namespace
