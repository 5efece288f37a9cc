/*
 * Lists session folders from a name list that only revert fills; data builds each full path by
 * joining the work folder and the stored name. That join needs the trailing separator, which the
 * constructor ensures. Creation times aren't kept but asked from the file system at each request,
 * so they can change without a reset.
 */
#include "RecordingSessionSettings/RecordedSessionsModel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

RecordedSessionsModel::RecordedSessionsModel(const QString& folder, QObject* parent)
    : QAbstractListModel(parent), m_folder(folder)
{
    if (!m_folder.endsWith(QLatin1Char('/')) && !m_folder.endsWith(QLatin1Char('\\')))
        m_folder += QDir::separator();
}

int RecordedSessionsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : m_sessions.size();
}

int RecordedSessionsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QDateTime RecordedSessionsModel::_CreationTime(const QString& path) const
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

QVariant RecordedSessionsModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before a reset may lie past the new, shorter list.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_sessions.size()) return {};
    const QString& name = m_sessions.at(index.row());
    const QString path = m_folder + name;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) return name;
        if (index.column() == 1) return _CreationTime(path);
        return {};
    case Qt::ToolTipRole:
        return QStringLiteral("Created ") + _CreationTime(path).toString(Qt::ISODate);
    case Qt::UserRole:
        return path;
    default:
        return {};
    }
}

QVariant RecordedSessionsModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("SessionId");
    if (section == 1) return QStringLiteral("Creation Date");
    return {};
}

void RecordedSessionsModel::revert()
{
    // Session names begin with the date and time of the recording's start.
    static const QString filter = QStringLiteral("\?\?\?\?-\?\?-\?\?-\?\?\?\?\?\?\?\?*");
    // The folder is read before the reset begins, so the model spends no disk time in the middle
    // of one.
    const QStringList sessions = QDir(m_folder).entryList({filter}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A reset, not dataChanged: rows may come and go, and a view must take the new count.
    beginResetModel();
    m_sessions = sessions;
    endResetModel();
}

#include "moc_RecordedSessionsModel.cpp"
