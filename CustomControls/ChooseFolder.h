#pragma once
// The folder chooser of the program's "Select data directory" buttons: Qt's own folder dialog,
// its columns fitting their titles and contents ("Date Modified" whole), the name column taking
// the rest. GUI thread only.

#include <QString>

class QFileDialog;
class QWidget;

// The chosen folder, or an empty string when the user cancels.
QString ChooseDataFolder(QWidget* parent, const QString& caption, const QString& start);

// Makes the detail columns of a folder dialog fit once its folder's entries are loaded.
void FitFolderDialogColumns(QFileDialog& dialog);
