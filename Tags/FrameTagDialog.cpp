/*
 * Takes the description of one tag from the user and hands the result to the tag recorder. The
 * constructors settle which tag is meant and _BuildContents fills the window; accept then writes a
 * new tag with TagScan or changes a stored one with ModifyTag, and reject may delete one. m_tag
 * and m_written carry that choice from construction to closing. The launcher at the end keeps at
 * most one such dialog, and its m_pending holds a duration tag between SetDurationTag(true) and
 * SetDurationTag(false).
 */
#include "Tags/FrameTagDialog.h"

#include "CustomControls/StyleSheets.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <exception>

namespace {
log4cpp::Category& FrameTagDialogLog() { return log4cpp::Category::getInstance("FrameTagDialog"); }

void ShowError(QWidget* parent, const std::exception& e)
{
    // Logged before the box opens, because QMessageBox::warning blocks until the user closes it.
    FrameTagDialogLog().error(std::string("Tag operation failed: ") + e.what());
    QMessageBox::warning(parent, "Error", QString::fromLocal8Bit(e.what()), QMessageBox::Ok);
}
}  // namespace

namespace zelk_gui_facade {

FrameTagDialog::FrameTagDialog(std::weak_ptr<ITagRecorder> recorder, QWidget* parent)
    : QDialog(parent), m_recorder(std::move(recorder))
{
    const std::shared_ptr<ITagRecorder> r = m_recorder.lock();
    // Without a recorder _BuildContents never runs, so m_textEdit stays null and accept, finding
    // neither tag nor text edit, only closes the dialog.
    if (!r) return;
    _Guarded([&] {
        const ZELK_PING_TIME now = r->GetCurrentPingTime();
        m_time = now.first;
        m_pingNumber = std::uint32_t(now.second & 0xFFFFFFFFu);
    });
    // Needs m_pingNumber from the call above. A tag found here fills m_tag, which turns accept
    // from making a tag into modifying one.
    _EditExistingOf(std::int64_t(m_pingNumber), r);
    _BuildContents(m_tag ? QString::fromStdString(m_tag->GetDescription()) : QString());
}

FrameTagDialog::FrameTagDialog(std::weak_ptr<ITagRecorder> recorder, TAG_INFO tag, bool deleteOnCancel,
                               QWidget* parent, bool written)
    : QDialog(parent), m_recorder(std::move(recorder)), m_tag(std::move(tag)), m_deleteOnCancel(deleteOnCancel),
      m_written(written)
{
    // If ping 500 already has the tag "wreck" and a 12 s duration tag is asked for there, the
    // dialog edits "wreck", and OK stores it with the 12 s through ModifyTag.
    if (m_tag && !m_written)
        if (const std::shared_ptr<ITagRecorder> r = m_recorder.lock()) {
            // Keeps the caller's tag reachable, since _EditExistingOf overwrites m_tag when it
            // finds one.
            const TAG_INFO unwritten = m_tag;
            _EditExistingOf(unwritten->GetPingNumber(), r);
            // Time and duration go into a copy, so Cancel leaves the recorder's own object as it
            // was.
            if (m_editsExisting) {
                // The duration asked for goes to the tag the ping has.
                m_tag = std::make_shared<TagInfo>(*m_tag);
                m_tag->SetTime(unwritten->GetTime());
                m_tag->SetDuration(unwritten->GetDuration());
            }
        }
    _BuildContents(m_tag ? QString::fromStdString(m_tag->GetDescription()) : QString());
}

// Walks the whole list and returns the first match, skipping null entries. A recorder that throws
// counts as having no tag for the ping, so the caller goes on with a new one.
TAG_INFO FrameTagDialog::TagOfPing(ITagRecorder& recorder, std::int64_t ping)
{
    try {
        for (const TAG_INFO& t : recorder.GetAllTags())
            if (t && t->GetPingNumber() == ping) return t;
    } catch (const std::exception& e) {
        // A live recorder lists no tags.
        FrameTagDialogLog().debug(std::string("No tag list: ") + e.what());
    }
    return nullptr;
}

void FrameTagDialog::_EditExistingOf(std::int64_t ping, const std::shared_ptr<ITagRecorder>& recorder)
{
    const TAG_INFO existing = recorder ? TagOfPing(*recorder, ping) : nullptr;
    if (!existing) return;
    m_tag = existing;
    m_written = true;
    // The tag was there before the dialog, so Cancel must not delete it.
    m_deleteOnCancel = false;
    m_editsExisting = true;
}

void FrameTagDialog::_BuildContents(const QString& text)
{
    setStyleSheet(StyleSheets::DialogStyle());
    setWindowTitle("Insert tag description");
    m_layout = new QVBoxLayout(this);
    if (m_editsExisting) {
        auto* note = new QLabel(QStringLiteral("Ping %1 already has a tag: edit its text").arg(m_tag->GetPingNumber()), this);
        note->setObjectName(QStringLiteral("existingTagNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        m_layout->addWidget(note);
    }
    // Given at construction, the text is taken as rich text; it is read back as plain text.
    m_textEdit = new QTextEdit(text, this);
    m_layout->addWidget(m_textEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FrameTagDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FrameTagDialog::reject);
    // Without the filter the text edit would take Return as a new line and the dialog would not
    // see it.
    m_textEdit->installEventFilter(this);
}

QTextEdit* FrameTagDialog::GetTextEdit() const { return m_textEdit.data(); }

bool FrameTagDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        FrameTagDialogLog().debug("Ate key press %d", key);
        if (key == Qt::Key_Return) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Instantiated only by the members in this source file, which is why its body need not be in the
// header.
template <class F>
void FrameTagDialog::_Guarded(F call)
{
    try {
        call();
    } catch (const std::exception& e) {
        ShowError(this, e);
    } catch (...) {
        FrameTagDialogLog().error("Tag operation failed with an unknown error");
        QMessageBox::warning(this, "Error", "Unknown error", QMessageBox::Ok);
    }
}

void FrameTagDialog::accept()
{
    const QString text = m_textEdit ? m_textEdit->toPlainText() : QString();
    if (m_tag) {
        // A copy: the recorder may still hold the object it was given.
        m_tag = std::make_shared<TagInfo>(*m_tag);
        m_tag->SetDescription(text.toStdString());
        if (const std::shared_ptr<ITagRecorder> r = m_recorder.lock())
            _Guarded([&] {
                // m_written tells whether the recorder already has this tag; _EditExistingOf may
                // have set it after construction.
                if (m_written)
                    r->ModifyTag(m_tag);
                else
                    r->TagScan(m_tag);
            });
    } else if (m_textEdit) {
        _Guarded([&] {
            auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
            tag->SetTime(m_time);
            tag->SetPingNumber(std::int64_t(m_pingNumber));
            tag->SetDescription(text.toStdString());
            if (const std::shared_ptr<ITagRecorder> r = m_recorder.lock()) r->TagScan(tag);
        });
    }
    // Reached after a failed write too: the error box is shown first, then the dialog closes.
    QDialog::accept();
}

void FrameTagDialog::reject()
{
    // An unwritten tag has nothing to delete, so Cancel just drops it.
    if (m_tag && m_written && m_deleteOnCancel)
        if (const std::shared_ptr<ITagRecorder> r = m_recorder.lock())
            _Guarded([&] {
                if (!r->DeleteTag(m_tag)) FrameTagDialogLog().warn("The cancelled tag was not deleted");
            });
    QDialog::reject();
}

}  // namespace zelk_gui_facade

using zelk_gui_facade::FrameTagDialog;

FrameTagDialogLauncher::FrameTagDialogLauncher(std::weak_ptr<ITagRecorder> recorder, QWidget* parent)
    : m_recorder(std::move(recorder)), m_parent(parent)
{
}

FrameTagDialogLauncher::~FrameTagDialogLauncher() { delete m_dialog.data(); }

void FrameTagDialogLauncher::_Replace(FrameTagDialog* dialog)
{
    // The QPointer is null when the parent has already destroyed the dialog, and deleting null
    // does nothing. Deleting an open dialog runs neither accept nor reject, so its tag is neither
    // written nor deleted.
    delete m_dialog.data();
    m_dialog = dialog;
    dialog->setModal(true);
    // show returns at once; the dialog itself passes its result to the recorder later.
    dialog->show();
}

void FrameTagDialogLauncher::ShowDialog() { _Replace(new FrameTagDialog(m_recorder, m_parent)); }

void FrameTagDialogLauncher::SetDurationTag(bool start)
{
    const std::shared_ptr<ITagRecorder> recorder = m_recorder.lock();
    if (!recorder) return;
    try {
        if (start) {
            // Written once its description is given (OK): a cancelled duration tag leaves nothing.
            const ZELK_PING_TIME now = recorder->GetCurrentPingTime();
            auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
            tag->SetTime(now.first);
            tag->SetPingNumber(std::int64_t(now.second));
            m_pending = tag;
            return;
        }
        // An end without a start has nothing to complete.
        if (!m_pending) return;
        const ZELK_PING_TIME now = recorder->GetCurrentPingTime();
        // The recorder may still hold the started tag: the end changes a copy of the same id.
        m_pending = std::make_shared<TagInfo>(*m_pending);
        // A tag always starts at its earlier end.
        if (now.first > m_pending->GetTime()) {
            m_pending->SetDuration(now.first - m_pending->GetTime());
        } else {
            // Playback may have moved back between the clicks. Started at time 100 and ended at
            // 90, the tag gets duration 10, time 90 and the ping of the second click.
            m_pending->SetDuration(m_pending->GetTime() - now.first);
            m_pending->SetTime(now.first);
            m_pending->SetPingNumber(std::int64_t(now.second));
        }
    } catch (const std::exception& e) {
        ShowError(m_parent, e);
        return;
    }
    // written is false, so the tag reaches the recorder only on OK.
    _Replace(new FrameTagDialog(m_recorder, m_pending, false, m_parent, false));
}

#include "moc_FrameTagDialog.cpp"
