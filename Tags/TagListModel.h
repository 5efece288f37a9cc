#pragma once
// The table of the tags of the played recording: ping, description and local time of each
// tag, reloaded whenever the playback facade reports changed tags. Clicking a row makes
// playback jump to the tag's ping. The facade (the selected playback facade, which also offers
// IVeduruSignals and ITagRecorder) is held weakly: once it is gone every operation does
// nothing. GUI thread.

#include "RecordedSession/TagInfo.h"
#include "facade/api/IPlayback.h"
#include "facade/api/VeduruHints.h"

#include <QAbstractTableModel>

#include <memory>

class TagListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TagListModel(std::weak_ptr<zelk_gui_facade::IPlayback> facade, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row's tag; empty when the row has none.
    TAG_INFO TagAt(const QModelIndex& index) const;
    void EditTag(const QModelIndex& index);
    // Exceptions of the facade reach the caller.
    void RemoveTag(const QModelIndex& index);
    // Writes the tag's span as a new recording in "<session folder>/Exports"; true when it was
    // written. Blocks until the export has ended. Nothing before the played recording's first
    // system state has arrived.
    bool ExportTag(const QModelIndex& index, QString* writtenFolder = nullptr);
    bool IsConnected() const { return m_connected; }
    std::weak_ptr<ITagRecorder> GetTagRecorder() const;

signals:
    void ShowEditTagDialog(TAG_INFO tag);

public slots:
    void TagClicked(QModelIndex index);

private:
    void _OnPlaybackChanged(zelk_gui_facade::PlaybackHint hint);
    void _LoadTags();

    std::vector<TAG_INFO> m_tags;  // the set, in its order
    std::weak_ptr<zelk_gui_facade::IPlayback> m_facade;
    bool m_connected = false;
};
