#pragma once
// The form the export dialogs share: the path label and line edit with the choose button, the
// ping row ("Pings from:", "to:" and what a dialog adds), the progress bar and the button row
// "Close", "Stop", "Export"; and what their refreshes share: the ping controls following the
// record's range, and each error text shown once.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class EditableDoubleSlider;
class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zelk_gui_facade {

class IVeduruSignals;

struct ExportForm {
    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;
    QPushButton* chooseButton = nullptr;
    QHBoxLayout* pingRow = nullptr;  // after "to": the dialog's own items
    EditableDoubleSlider* spinFrom = nullptr;
    EditableDoubleSlider* spinTo = nullptr;
    QProgressBar* progressBar = nullptr;
    QHBoxLayout* buttonRow = nullptr;  // before the buttons: the dialog's own items
    QPushButton* closeButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* exportButton = nullptr;
    QBoxLayout* inner = nullptr;  // the rows, from the label to the buttons
};

// Calls refresh, in the dialog's context, on each playback change that has a bit of part.
void RefreshOnPlaybackChange(QDialog* dialog, IVeduruSignals& playback, uint64_t part, std::function<void()> refresh);

// Builds the form into the dialog; texts are translated in the context.
ExportForm BuildExportForm(QDialog* dialog, const char* context, const char* labelText);

// The record's first and last ping become the controls' limits and values, each only when it
// changed since the last refresh (a range the user set stays through other changes).
class PingRangeFollower {
public:
    void Start(ExportForm& form, int start);
    void Stop(ExportForm& form, int stop);

private:
    std::optional<int> m_start;
    std::optional<int> m_stop;
};

// An error text is shown the first time a refresh brings it; an empty text or Forget lets the
// same text show again.
class ErrorOnce {
public:
    // True when message is to be shown now.
    bool Take(const QString& message);
    void Forget() { m_shown.clear(); }

private:
    QString m_shown;
};

// A path the record proposes goes into the line edit when it changed, unless the user has typed
// another path since the last one proposed: the field keeps what the user typed.
class PathFollower {
public:
    void Apply(QLineEdit* edit, const QString& proposed);

private:
    std::optional<QString> m_last;
};

// Asks whether the existing files may be replaced; true for yes.
bool ConfirmReplace(QDialog* dialog, const QStringList& existing);
// Asks whether the running export is to be cancelled; true for yes.
bool ConfirmCancel(QDialog* dialog);
// The outcome of the last export as the progress bar's text: "Export canceled", "Export failed",
// or the percentage again.
void ShowOutcome(QProgressBar* bar, bool canceled, bool failed);

// A modal box of that kind with an OK button; the text is shown as plain text.
void ShowMessage(QDialog* dialog, bool critical, const QString& title, const QString& text);

// The warning box of a failed handler: "Error in <signature>:\n\n<what>".
void ShowHandlerError(QDialog* dialog, const char* signature, const char* what);

}  // namespace zelk_gui_facade
