// The recorded-sessions model over folders made in a temporary work area, a list view on it, and
// the recording-session panel.

#include "RecordingSessionSettings/RecordedSessionsModel.h"
#include "RecordingSessionSettings/RecordingSessionSettingsView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from the function it stands in, so a failure here ends only this helper: the
// calling test is marked failed but runs on. A folder that exists already counts as success.
void MakeFolder(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }

// Reads column 0 through the display role, in row order, so comparing the list checks which
// sessions are shown and their order at once.
QStringList Names(const RecordedSessionsModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) names << model.index(row, 0).data().toString();
    return names;
}

// Exposes the laid-out size of the items.
class ListView : public QListView {
public:
    using QListView::contentsSize;
};

// Widgets post layout and paint work to the event queue, and handling one round can queue another.
// A few rounds let geometry and visibility settle before a test reads them.
void Settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(RecordedSessionsModel, ListsOnlyFoldersNamedByDateAndTimeInNameOrder)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    struct Entry {
        const char* name;
        bool folder;
        bool listed;
    };
    // A full stamp such as 2024-05-01-12_30_45 has 19 characters. Text after the stamp is
    // accepted, as the _extra row shows, while a stamp cut to 18 is not. The 2024 folder is made
    // before the 2023 one, so creation order would not pass for name order.
    const Entry entries[] = {
        {"2024-05-01-12_30_45", true, true},
        {"2023-12-31-23_59_59_extra", true, true},
        {"2024-05-01-12_30_4", true, false},  // one character short
        {"2024-05-01", true, false},
        {"recording", true, false},
        {"2024-06-01-08_00_00", false, false},  // a file with a matching name
    };
    for (const Entry& e : entries) {
        const QString path = area.path() + QLatin1Char('/') + QLatin1String(e.name);
        if (e.folder) {
            MakeFolder(path);
        } else {
            // Opening for writing is enough to create the file, which stays empty and is closed
            // when the object leaves scope.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    RecordedSessionsModel model(area.path());
    EXPECT_EQ(model.rowCount(), 0) << "empty until the first reload";
    // The constructor leaves the model empty; revert() is the call that scans the folder, so every
    // test that expects rows makes it first.
    model.revert();
    EXPECT_EQ(Names(model), (QStringList{"2023-12-31-23_59_59_extra", "2024-05-01-12_30_45"}));
    EXPECT_EQ(model.columnCount(), 2);
}

// Only a path without a final separator gains one, and it is the platform's own. A path already
// ending in a slash or a backslash comes back unchanged. The model is never reloaded here, so the
// folders need not exist.
TEST(RecordedSessionsModel, FolderGetsOneTrailingSeparator)
{
    const struct {
        QString given, stored;
    } cases[] = {
        {"/data/area", "/data/area" + QString(QDir::separator())},
        {"/data/area/", "/data/area/"},
        {"C:\\data\\area\\", "C:\\data\\area\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordedSessionsModel(c.given).GetFolder(), c.stored) << c.given.toStdString();
}

TEST(RecordedSessionsModel, RolesAndHeaders)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    const QString name = QStringLiteral("2024-05-01-12_30_45");
    MakeFolder(area.path() + QLatin1Char('/') + name);
    RecordedSessionsModel model(area.path());
    model.revert();
    ASSERT_EQ(model.rowCount(), 1);
    const QString path = area.path() + QLatin1Char('/') + name;

    EXPECT_EQ(model.index(0, 0).data(Qt::DisplayRole).toString(), name);
    // The creation time is a real time on every file system: where none keeps a birth time the
    // folder's last modification stands in.
    const QVariant created = model.index(0, 1).data(Qt::DisplayRole);
    // Stops the test on a wrong type, since the checks below convert this value to a date and
    // build the expected tooltip from it.
    ASSERT_EQ(created.type(), QVariant::DateTime);
    EXPECT_TRUE(created.toDateTime().isValid());
    // The folder was made moments ago, so ten minutes is ample. The absolute value also allows a
    // file system clock slightly ahead of the system one.
    EXPECT_LE(qAbs(created.toDateTime().secsTo(QDateTime::currentDateTime())), 600);
    // The tooltip and the path belong to the whole row, so both columns must give the same answer.
    // The path must also join folder and name with a single separator.
    for (int column : {0, 1}) {
        const QModelIndex index = model.index(0, column);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(),
                  QStringLiteral("Created ") + created.toDateTime().toString(Qt::ISODate));
        EXPECT_EQ(index.data(Qt::UserRole).toString(), path);
        // An invalid QVariant is how a Qt model says it has nothing for a role.
        EXPECT_FALSE(index.data(Qt::DecorationRole).isValid());
        EXPECT_FALSE(index.data(Qt::EditRole).isValid());
    }

    // The header texts depend on the section alone, not on the orientation. Section 2 lies past
    // the two columns and gives nothing.
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        EXPECT_EQ(model.headerData(0, orientation).toString(), "SessionId");
        EXPECT_EQ(model.headerData(1, orientation).toString(), "Creation Date");
        EXPECT_FALSE(model.headerData(2, orientation).isValid());
        EXPECT_FALSE(model.headerData(0, orientation, Qt::ToolTipRole).isValid());
    }
}

TEST(RecordedSessionsModel, MissingWorkAreaListsNothing)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    // The subfolder is never created, and its parent is a fresh temporary folder, so the path is
    // sure to be absent when revert() scans it.
    RecordedSessionsModel model(area.path() + QStringLiteral("/gone"));
    model.revert();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(RecordedSessionsModel, ViewsFollowEveryReload)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    const auto folder = [&](const char* name) { return area.path() + QLatin1Char('/') + QLatin1String(name); };
    for (const char* name : {"2024-05-02-12_30_45", "2024-05-03-12_30_45", "2024-05-04-12_30_45"}) MakeFolder(folder(name));
    // Declared before the two views, so it is destroyed after them and they never hold a dead
    // model.
    RecordedSessionsModel model(area.path());
    model.revert();
    ListView list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setModel(&model);
    QTableView table;
    table.setModel(&model);
    list.resize(300, 400);
    list.show();
    table.show();
    Settle();
    // Measured once after layout and used as the unit below: three sessions must take 3 rows of
    // height, and two must take 2 after the reload.
    const int rowHeight = list.visualRect(model.index(0, 0)).height();
    ASSERT_GT(rowHeight, 0);
    EXPECT_EQ(list.contentsSize().height(), 3 * rowHeight);
    EXPECT_EQ(table.verticalHeader()->count(), 3);
    // Row 1 is the session of 2024-05-03 at this point. After the reload below that folder is gone
    // and row 1 is the session of 2024-05-02.
    list.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);

    // An earlier session appears and the two later ones go: the rows shift under the selection.
    MakeFolder(folder("2024-05-01-12_30_45"));
    ASSERT_TRUE(QDir(folder("2024-05-03-12_30_45")).removeRecursively());
    ASSERT_TRUE(QDir(folder("2024-05-04-12_30_45")).removeRecursively());
    model.revert();
    Settle();
    ASSERT_EQ(Names(model), (QStringList{"2024-05-01-12_30_45", "2024-05-02-12_30_45"}));
    EXPECT_EQ(list.contentsSize().height(), 2 * rowHeight);
    EXPECT_EQ(table.verticalHeader()->count(), 2);
    // A kept selection would now name a session the user never chose.
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        EXPECT_NE(index.data().toString(), "2024-05-02-12_30_45") << "selection moved to another session";
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
}

TEST(RecordingSessionSettingsView, ReadsNotRecordingWithoutASessionAndHidesItsIdleButton)
{
    zelk_gui_facade::RecordingSessionSettingsView view;
    // A null session is valid input for the view and is what puts it into the idle state checked
    // below.
    view.SetVeduru(nullptr);
    EXPECT_EQ(view.objectName(), "RecordingSessionSettingsView");
    auto* caption = view.findChild<QLabel*>("label");
    auto* name = view.findChild<QLabel*>("pCurrentSessionLabel");
    auto* button = view.findChild<QPushButton*>("pUpdateSessionButton");
    // findChild gives null when no child has that type and object name, so this guards the
    // dereferences that follow.
    ASSERT_TRUE(caption && name && button);
    // A child of a window that is not shown is never visible, so without this call the check on
    // the button would pass whatever the view did.
    view.show();
    Settle();
    EXPECT_EQ(caption->text(), "Current Session:  ");
    EXPECT_EQ(name->text(), "Not recording");
    EXPECT_TRUE(name->isEnabled());
    // The button has nothing to do: it is not offered.
    EXPECT_FALSE(button->isVisible());
}
