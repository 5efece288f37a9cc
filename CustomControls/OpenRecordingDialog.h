#pragma once
// A list dialog that picks one recorded session of an item model; the model gives a session's
// path as the data of role 256 (Qt::UserRole). GUI thread only.

#include <QDialog>
#include <QItemSelection>
#include <QString>

class Button;
class QAbstractItemModel;
class QListView;

class OpenRecordingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OpenRecordingDialog(QWidget* parent = nullptr);
    ~OpenRecordingDialog() override;

    // The chosen path with native separators; empty when nothing was chosen.
    QString GetSelectedPath() const;

signals:
    void playRecordedSession(const QString& path);

public slots:
    // Takes the list's current index as the choice, then closes as accepted.
    void accept() override;
    // Shows the model (not owned) in the list and follows its selection.
    void setModel(QAbstractItemModel* model);
    void onRecordedSessionChosen(const QModelIndex& index);
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    QListView* m_list;
    Button* m_cancelButton;
    Button* m_openButton;
    QString m_path;
};
