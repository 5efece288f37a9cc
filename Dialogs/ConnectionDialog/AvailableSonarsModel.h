#pragma once
// The table of known sonar heads: found by discovery, entered by address or remembered in the
// per-sonar stores. Keeps each head's online state, lets the user give the selected heads their
// roles (0 primary, 1 secondary, 2 unlinked) and names, and makes a ConnectionRequest of the
// selection. GUI thread only. Log category "AvailableSonarsModel".
//
// A head is stored (its per-sonar file) only when the user keeps it: connects it, adds it by
// address or names it. A discovery reply never changes the address of a stored head: the row
// then shows the address the reply came from, marked, beside the stored one.
//
// One row per head: a reply from the address and serial of a row with another part number (the
// head was exchanged, or reports another model) replaces that row and its stored record. Two
// selected rows of one head (one address) never make a pair.

#include "Engine/SonarInfo.h"

#include <QList>
#include <QModelIndex>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTimer;

class AvailableSonarsModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Column {
        OnlineColumn = 0,
        PrimaryColumn,
        UnlinkedColumn,
        IpColumn,
        NameColumn,
        SerialColumn,
        PartNumberColumn,
        ColumnCount
    };
    static constexpr int kColourRole = Qt::UserRole + 1;
    static constexpr qint64 kOfflineAfterMs = 45000;
    // More rows than this are not added (logged).
    static constexpr int kMaxRows = 256;

    explicit AvailableSonarsModel(QObject* parent = nullptr);
    ~AvailableSonarsModel() override;

    // The clock of the time-out pass in ms since the epoch (the system clock by default).
    void SetClock(std::function<qint64()> clock);
    void EnableTimeoutCheck(bool enable);
    std::shared_ptr<SonarInfo> GetSonar(const QModelIndex& index) const;
    int SonarCount() const { return static_cast<int>(m_sonars.size()); }
    void SetSelection(const QList<QModelIndex>& selection);
    std::shared_ptr<ConnectionRequest> CreateConnectionRequest() const;
    void RemoveSonar(const QModelIndex& index);
    void Clear();

    // The heads the user connects or adds by address: stored now, and from now on written when
    // the table goes. A stored head takes the address given here.
    void RememberSonars(const std::vector<std::shared_ptr<SonarInfo>>& sonars);
    // Whether the head's file exists or will be written.
    bool IsStored(const QString& sonarId) const { return m_storedIds.count(sonarId) > 0; }
    // The address a reply for the stored head came from when it differs from the stored one.
    QString AnnouncedAddress(const QString& sonarId) const;

public slots:
    // A head found by discovery (or read from its file): shown, never stored.
    void AddSonar(std::shared_ptr<SonarInfo> sonar);

private slots:
    void _CheckTimeouts();
    void _OnItemChanged(QStandardItem* item);

private:
    void _SetHeaderLabels();
    void _LoadStoredSonars();
    std::shared_ptr<SonarInfo> _FindSonar(const QString& sonarId, int* row) const;
    // Rows of the reply's head (same address and serial) under another part number go: the first
    // takes the reply's record when no row has its id, the others are removed with their records.
    void _ReplaceOtherModelRows(const std::shared_ptr<SonarInfo>& reply);
    void _RemoveRow(int row);
    void _AppendRow(const std::shared_ptr<SonarInfo>& sonar);
    void _UpdateRow(const std::shared_ptr<SonarInfo>& sonar, int row);
    void _FillRow(const SonarInfo& sonar, const QList<QStandardItem*>& items);
    void _ResolvePrivilegeConflicts(QStandardItem* changed);
    void _OnSelectionExtended();
    std::map<int, int> _CountPrivileges() const;
    static int _FirstFreePrivilege(const std::map<int, int>& counts);
    std::shared_ptr<SonarInfo> _SonarAt(int row) const;

    std::vector<std::shared_ptr<SonarInfo>> m_sonars;
    std::set<QString> m_storedIds;
    std::map<QString, QString> m_announced;  // sonar id: the address its last differing reply came from
    QList<QModelIndex> m_selection;
    bool m_updating = false;
    QTimer* m_timer = nullptr;
    std::function<qint64()> m_clock;
};

// Draws the "Online" cell as a 12 x 12 square of the row's colour, keeping the selection
// highlight; other cells as the base delegate does.
class AvailableSonarsStyledItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
