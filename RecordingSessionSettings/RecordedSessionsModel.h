#pragma once
// The recorded-session folders of a work area: the folders directly inside it whose names start
// with a date and time ("????-??-??-????????*"), sorted by name. Two columns: the folder name and
// its creation time; role 256 (Qt::UserRole) of any column gives the folder's full path. Empty
// until the first revert. GUI thread only.

#include <QAbstractListModel>
#include <QStringList>

class RecordedSessionsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The folder gets the platform's separator appended unless it ends in '/' or '\'.
    explicit RecordedSessionsModel(const QString& folder, QObject* parent = nullptr);

    QString GetFolder() const { return m_folder; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // Reads the work area again; the model is reset, so views take the new row count.
    void revert() override;

private:
    // The folder's birth time, or its last modification where the file system keeps none.
    QDateTime _CreationTime(const QString& path) const;

    QString m_folder;
    QStringList m_sessions;
};
