/*
 * Shows the recordings of the configured area in a modal dialog and returns the chosen path, or an
 * empty string on cancel.
 */
#include "app/playback/ChooseRecordedSession.h"

#include "CustomControls/OpenRecordingDialog.h"
#include "RecordingSessionSettings/RecordedSessionsModel.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <QDir>

namespace zelk_gui_facade {

QString ChooseRecordedSession()
{
    QString area;
    {
        // The scope releases this settings pointer before the dialog blocks in exec().
        const SettingsPtr settings = OpenGuiSettings();
        area = settings->value(QStringLiteral("playback_area"), GetRecordingArea()).toString();
    }
    // The model outlives the dialog whose list shows it.
    RecordedSessionsModel model(area);
    model.revert();
    OpenRecordingDialog dialog;
    dialog.setModel(&model);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return QDir::toNativeSeparators(dialog.GetSelectedPath());
}

}  // namespace zelk_gui_facade
