/*
 * Offers the tags of the played recording as a table and carries out the actions on its rows.
 * m_tags is a snapshot of the recorder's list, replaced as a whole by _LoadTags at construction
 * and on every TagsChanged hint. Each action turns its index into a tag with TagAt and then calls
 * the facade, or emits a signal for the edit dialog. No action changes m_tags itself, so a row
 * changes only after the facade announces it.
 */
#include "Tags/TagListModel.h"

#include "facade/api/IVeduruSignals.h"
#include "machines/ExportRecordingSpan.h"

#include <log4cpp/Category.hh>

#include <ctime>
#include <exception>

namespace {
log4cpp::Category& TagListModelLog() { return log4cpp::Category::getInstance("TagListModel"); }

QString Strftime(double seconds, bool utc)
{
    const std::time_t t = std::time_t(seconds);
    std::tm parts{};
    if (!(utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts))) return QString();
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return QString::fromLatin1(text, int(n));
}

// The playback facade as its tag recorder: the same object, sharing its ownership.
std::shared_ptr<ITagRecorder> Recorder(const std::shared_ptr<zelk_gui_facade::IPlayback>& f)
{
    auto* recorder = dynamic_cast<ITagRecorder*>(f.get());
    // Shares the facade's reference count. A shared_ptr made from the bare pointer would have its
    // own count and destroy the object a second time.
    return recorder ? std::shared_ptr<ITagRecorder>(f, recorder) : nullptr;
}
}  // namespace

using zelk_gui_facade::IPlayback;
using zelk_gui_facade::PlaybackHint;

TagListModel::TagListModel(std::weak_ptr<IPlayback> facade, QObject* parent)
    : QAbstractTableModel(parent), m_facade(std::move(facade))
{
    const std::shared_ptr<IPlayback> f = m_facade.lock();
    if (!f) return;
    // Connected before the first load, so a change announced after that read leads to another one.
    if (auto* emitter = dynamic_cast<zelk_gui_facade::IVeduruSignals*>(f.get()))
        connect(emitter, &zelk_gui_facade::IVeduruSignals::PlaybackChanged, this, &TagListModel::_OnPlaybackChanged);
    _LoadTags();
    m_connected = true;
}

// A valid parent is a cell, and the cells of a table have no children.
int TagListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_tags.size()); }

int TagListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

// Gives null for an invalid or outdated index beyond the last row, which the callers check. The
// result shares ownership, so the tag stays alive even if m_tags is replaced meanwhile.
TAG_INFO TagListModel::TagAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_tags.size()) return nullptr;
    return m_tags[std::size_t(index.row())];
}

QVariant TagListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return QVariant();
    const TAG_INFO tag = TagAt(index);
    if (!tag) return QVariant();
    // The description may be elided in its column: its tool tip holds the whole text.
    if (role == Qt::ToolTipRole)
        return index.column() == 1 ? QVariant(QString::fromStdString(tag->GetDescription())) : QVariant();
    switch (index.column()) {
    // The cast picks one QVariant constructor; std::int64_t is long on some platforms, which would
    // be ambiguous.
    case 0: return QVariant(qlonglong(tag->GetPingNumber()));
    case 1: return QString::fromStdString(tag->GetDescription());
    // Local time of day, without the date.
    case 2: return Strftime(tag->GetTime(), false);
    default: return QVariant();
    }
}

QVariant TagListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        static const char* const names[] = {"Ping", "Desc.", "Time"};
        return section >= 0 && section < 3 ? QVariant(QString(names[section])) : QVariant();
    }
    // Rows are counted from 0 but shown from 1.
    return QString("%1").arg(section + 1);
}

void TagListModel::TagClicked(QModelIndex index)
{
    const TAG_INFO tag = TagAt(index);
    const std::shared_ptr<IPlayback> f = m_facade.lock();
    if (!tag || !f) return;
    try {
        f->SeekToTaggedPing(std::uint64_t(tag->GetPingNumber()));
    } catch (const std::exception& e) {
        TagListModelLog().error(std::string("Seeking to the tag failed: ") + e.what());
    }
}

void TagListModel::EditTag(const QModelIndex& index)
{
    if (const TAG_INFO tag = TagAt(index)) emit ShowEditTagDialog(tag);
}

// The row stays until a TagsChanged hint reloads the list. An exception from DeleteTag goes on to
// the caller.
void TagListModel::RemoveTag(const QModelIndex& index)
{
    const TAG_INFO tag = TagAt(index);
    const std::shared_ptr<IPlayback> f = m_facade.lock();
    const std::shared_ptr<ITagRecorder> recorder = Recorder(f);
    if (!tag || !recorder) return;
    if (!recorder->DeleteTag(tag)) TagListModelLog().warn("The tag of ping " + std::to_string(tag->GetPingNumber()) + " was not deleted");
}

// Exports the frames from the tag's start to its end: time 100 with duration 10 asks for the
// frames at 100 and 110. With duration 0 both are the same frame. An early false leaves
// writtenFolder untouched.
bool TagListModel::ExportTag(const QModelIndex& index, QString* writtenFolder)
{
    const TAG_INFO tag = TagAt(index);
    const std::shared_ptr<IPlayback> f = m_facade.lock();
    if (!tag || !f) return false;
    const zelk_gui_facade::PlaybackInfo info = f->GetPlaybackInfo();
    // Checked first, because the folder and the frame lookups below depend on a started recording.
    if (!info.stateReceived) {
        TagListModelLog().error("The played recording has not started yet");
        return false;
    }
    const QString folder = info.folderPath;
    const QString exportFolder = folder + "/Exports";
    const int first = f->Time2AbsoluteFrame(tag->GetTime());
    const int last = f->Time2AbsoluteFrame(tag->GetTime() + tag->GetDuration());
    // Negative frames must be refused before the unsigned casts, which would make -1 the frame
    // 4294967295.
    if (folder.isEmpty() || first < 0 || last < 0) {
        TagListModelLog().error("The tag's span has no frames in the played recording");
        return false;
    }
    return ExportRecordingSpan(folder, exportFolder, std::uint32_t(first), std::uint32_t(last), writtenFolder);
}

std::weak_ptr<ITagRecorder> TagListModel::GetTagRecorder() const
{
    // The weak pointer counts on the facade's own ownership, so it lasts as long as the facade and
    // not just until this temporary is gone.
    return Recorder(m_facade.lock());
}

void TagListModel::_OnPlaybackChanged(PlaybackHint hint)
{
    if (hint.Has(PlaybackHint::TagsChanged)) _LoadTags();
}

void TagListModel::_LoadTags()
{
    const std::shared_ptr<ITagRecorder> recorder = Recorder(m_facade.lock());
    if (!recorder) return;
    TagInfoSet tags;
    try {
        // Read into a local set first: when this throws, the table keeps its rows and no view is
        // told of a change.
        tags = recorder->GetAllTags();
    } catch (const std::exception& e) {
        TagListModelLog().error(std::string("Reading the tags failed: ") + e.what());
        return;
    }
    emit layoutAboutToBeChanged();
    // Rows follow the set's order, and the two signals around the replacement make the views read
    // the cells again.
    m_tags.assign(tags.begin(), tags.end());
    emit layoutChanged();
}

#include "moc_TagListModel.cpp"
