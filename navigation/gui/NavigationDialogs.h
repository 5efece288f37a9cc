#pragma once
// The file and question dialogs of the navigation GUI, replaceable so that tests answer them
// instead of a person. The defaults are QFileDialog and QMessageBox. GUI thread only.

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace zelk_gui_facade {
namespace nav_dialogs {

// (parent, caption, start folder, filter) -> chosen path, empty when cancelled.
using FileAsker = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

struct Question {
    QMessageBox::Icon icon = QMessageBox::Question;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString styleSheet;
    bool fixedSize = false;
};
using MessageAsker = std::function<QMessageBox::StandardButton(const Question&)>;

// An empty function restores the default.
void SetOpenFileAsker(FileAsker asker);
void SetSaveFileAsker(FileAsker asker);
void SetMessageAsker(MessageAsker asker);

QString AskOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QString AskSaveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
QMessageBox::StandardButton Ask(const Question& question);

}  // namespace nav_dialogs
}  // namespace zelk_gui_facade
