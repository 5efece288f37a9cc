#pragma once
// The dialog in which a tag's description is typed: it makes a new tag at the ping that was
// current when it opened, or rewrites an existing tag. Return (with any modifier) accepts;
// other keys, keypad Enter included, reach the text. It talks only to a tag recorder, held
// weakly; a failure of the recorder is shown in an "Error" box. GUI thread.

#include "RecordedSession/TagInfo.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>

class QTextEdit;
class QVBoxLayout;

namespace zelk_gui_facade {

class FrameTagDialog : public QDialog {
    Q_OBJECT
public:
    // A new tag at the recorder's current ping; without a recorder the dialog is empty and can
    // only be closed. A ping that already has a tag gets no second one: the dialog edits that tag.
    FrameTagDialog(std::weak_ptr<ITagRecorder> recorder, QWidget* parent = nullptr);
    // An existing tag, its description as the initial text. deleteOnCancel: Cancel deletes it
    // (by its identifier). written false: the tag is not in the file yet; OK writes it, Cancel
    // writes nothing, and a ping that already has a tag gets the edit of that tag instead.
    FrameTagDialog(std::weak_ptr<ITagRecorder> recorder, TAG_INFO tag, bool deleteOnCancel, QWidget* parent = nullptr,
                   bool written = true);

    // The listed tag of that ping, or null (also when the recorder lists none).
    static TAG_INFO TagOfPing(ITagRecorder& recorder, std::int64_t ping);
    // True when the dialog edits a tag the ping already had in place of a new one.
    bool EditsExistingTag() const { return m_editsExisting; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    QTextEdit* GetTextEdit() const;
    TAG_INFO GetTag() const { return m_tag; }
    std::uint32_t GetPingNumber() const { return m_pingNumber; }
    double GetTime() const { return m_time; }

public slots:
    void accept() override;
    void reject() override;

private:
    void _BuildContents(const QString& text);
    // Takes the ping's existing tag, when there is one, in place of a new tag.
    void _EditExistingOf(std::int64_t ping, const std::shared_ptr<ITagRecorder>& recorder);
    // Runs a recorder call; an exception goes to the "Error" box.
    template <class F>
    void _Guarded(F call);

    QPointer<QTextEdit> m_textEdit;
    QPointer<QVBoxLayout> m_layout;
    std::weak_ptr<ITagRecorder> m_recorder;
    std::uint32_t m_pingNumber = 0;
    double m_time = 0.0;
    TAG_INFO m_tag;
    bool m_deleteOnCancel = false;
    bool m_written = true;
    bool m_editsExisting = false;
};

}  // namespace zelk_gui_facade

// Behind a control bar's insert-tag and duration-tag buttons: opens the dialog for a tag at the
// current ping, and runs the two-click duration tag (the first click records a tag at once, the
// second gives it its duration and asks for its description). GUI thread.
class FrameTagDialogLauncher {
public:
    FrameTagDialogLauncher(std::weak_ptr<ITagRecorder> recorder, QWidget* parent);
    ~FrameTagDialogLauncher();
    FrameTagDialogLauncher(const FrameTagDialogLauncher&) = delete;
    FrameTagDialogLauncher& operator=(const FrameTagDialogLauncher&) = delete;

    void ShowDialog();
    // start: the checked state of the duration-tag button.
    void SetDurationTag(bool start);

    zelk_gui_facade::FrameTagDialog* GetDialog() const { return m_dialog; }
    TAG_INFO GetPendingTag() const { return m_pending; }

private:
    void _Replace(zelk_gui_facade::FrameTagDialog* dialog);

    TAG_INFO m_pending;
    QPointer<zelk_gui_facade::FrameTagDialog> m_dialog;
    std::weak_ptr<ITagRecorder> m_recorder;
    QPointer<QWidget> m_parent;
};
