#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"

#include "Engine/SonarInfoManager.h"
#include "services/SettingsStore.h"

#include <QColor>
#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <log4cpp/Category.hh>

namespace {

log4cpp::Category& AvailableSonarsModelLog() { return log4cpp::Category::getInstance("AvailableSonarsModel"); }

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// The reply's values over the row's: keys only the row has (a stored name) stay.
void Merge(SonarInfo& row, const SonarInfo& reply)
{
    std::map<QString, QString> values = row.values;
    for (const auto& entry : reply.values) values[entry.first] = entry.second;
    row.CopyFrom(reply);
    row.values = values;
}

}  // namespace

AvailableSonarsModel::AvailableSonarsModel(QObject* parent)
    : QStandardItemModel(0, ColumnCount, parent), m_timer(new QTimer),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    connect(this, &QStandardItemModel::itemChanged, this, &AvailableSonarsModel::_OnItemChanged);
    connect(m_timer, &QTimer::timeout, this, &AvailableSonarsModel::_CheckTimeouts);
    _SetHeaderLabels();
    _LoadStoredSonars();
    m_timer->setInterval(2000);
    m_timer->setSingleShot(false);
    m_timer->start();
}

AvailableSonarsModel::~AvailableSonarsModel()
{
    std::vector<std::shared_ptr<SonarInfo>> kept;
    for (const auto& sonar : m_sonars)
        if (IsStored(sonar->GetSonarId())) kept.push_back(sonar);
    SonarInfoManager::StoreSonarInfos(kept);
    m_timer->stop();
    delete m_timer;
}

void AvailableSonarsModel::SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

void AvailableSonarsModel::EnableTimeoutCheck(bool enable)
{
    if (enable)
        m_timer->start();
    else
        m_timer->stop();
}

void AvailableSonarsModel::_SetHeaderLabels()
{
    const char* labels[] = {"Online", "Primary", "Unlinked", "Ip Address", "Name", "Serial Number", "Part Number"};
    for (int c = 0; c < ColumnCount; ++c) setHeaderData(c, Qt::Horizontal, QString::fromLatin1(labels[c]), Qt::EditRole);
}

void AvailableSonarsModel::_LoadStoredSonars()
{
    for (const auto& sonar : SonarInfoManager::ReadAllSonarInfos()) {
        m_storedIds.insert(sonar->GetSonarId());
        AddSonar(sonar);
    }
}

QString AvailableSonarsModel::AnnouncedAddress(const QString& sonarId) const
{
    const auto it = m_announced.find(sonarId);
    return it == m_announced.end() ? QString() : it->second;
}

void AvailableSonarsModel::RememberSonars(const std::vector<std::shared_ptr<SonarInfo>>& sonars)
{
    for (const auto& sonar : sonars) {
        if (!sonar || !sonar->HasIpAddress()) continue;
        const QString id = sonar->GetSonarId();
        if (!IsSafePathComponent(id)) continue;  // no file for it; the store layer would refuse it
        int row = -1;
        const auto existing = _FindSonar(id, &row);
        if (existing && existing != sonar) Merge(*existing, *sonar);
        const auto& kept = existing ? existing : sonar;
        SonarInfoManager::SyncSonarInfo(kept);
        m_storedIds.insert(id);
        if (m_announced.erase(id) && AvailableSonarsModelLog().isInfoEnabled())
            AvailableSonarsModelLog().info("Sonar %s is kept at %s", Utf8(id).constData(), Utf8(kept->GetIpAddress()).constData());
        if (existing)
            _UpdateRow(existing, row);
        else
            AddSonar(sonar);
    }
}

std::shared_ptr<SonarInfo> AvailableSonarsModel::_SonarAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_sonars.size())) return nullptr;
    return m_sonars[static_cast<size_t>(row)];
}

std::shared_ptr<SonarInfo> AvailableSonarsModel::GetSonar(const QModelIndex& index) const { return _SonarAt(index.row()); }

std::shared_ptr<SonarInfo> AvailableSonarsModel::_FindSonar(const QString& sonarId, int* row) const
{
    for (size_t i = 0; i < m_sonars.size(); ++i) {
        if (m_sonars[i]->GetSonarId() == sonarId) {
            if (row) *row = static_cast<int>(i);
            return m_sonars[i];
        }
    }
    return nullptr;
}

void AvailableSonarsModel::AddSonar(std::shared_ptr<SonarInfo> sonar)
{
    AvailableSonarsModelLog().debug("AvailableSonarsModel::AddSonar");
    if (!sonar) return;
    if (sonar->online) _ReplaceOtherModelRows(sonar);
    int row = -1;
    const auto existing = _FindSonar(sonar->GetSonarId(), &row);
    if (!existing) {
        if (static_cast<int>(m_sonars.size()) >= kMaxRows) {
            AvailableSonarsModelLog().warn("Sonar list full (%d rows); %s not added", kMaxRows, Utf8(sonar->GetSonarId()).constData());
            return;
        }
        m_sonars.push_back(sonar);
        _AppendRow(sonar);
        return;
    }
    if (!sonar->online) return;
    const QString id = existing->GetSonarId();
    const QString address = sonar->GetIpAddress();
    const bool moved = IsStored(id) && address != existing->GetIpAddress();
    if (moved) {
        // An unsolicited datagram must not move a stored head: only the user does (by address).
        if (AnnouncedAddress(id) != address) {
            AvailableSonarsModelLog().warn("A reply for the stored sonar %s came from %s; its stored address %s is kept",
                       Utf8(id).constData(), Utf8(address).constData(), Utf8(existing->GetIpAddress()).constData());
            m_announced[id] = address;
            _UpdateRow(existing, row);
        }
        return;
    }
    existing->lastSeen = sonar->lastSeen;
    if (m_announced.erase(id)) _UpdateRow(existing, row);
    if (!existing->online && existing != sonar) {
        Merge(*existing, *sonar);
        _UpdateRow(existing, row);
    }
}

void AvailableSonarsModel::_ReplaceOtherModelRows(const std::shared_ptr<SonarInfo>& reply)
{
    const QString part = reply->GetPartNumber();
    const QString serial = reply->GetValue(SonarInfo::Serial);
    const QString address = reply->GetIpAddress();
    if (part.isEmpty() || serial.isEmpty() || address.isEmpty()) return;
    std::vector<int> rows;
    for (size_t i = 0; i < m_sonars.size(); ++i) {
        const auto& entry = m_sonars[i];
        if (entry != reply && entry->GetIpAddress() == address && entry->GetValue(SonarInfo::Serial) == serial &&
            !entry->GetPartNumber().isEmpty() && entry->GetPartNumber() != part)
            rows.push_back(static_cast<int>(i));
    }
    if (rows.empty()) return;
    const QString id = reply->GetSonarId();
    int kept = -1;
    const std::shared_ptr<SonarInfo> own = _FindSonar(id, &kept);
    const bool hasRow = own != nullptr;
    // The record the head's row shows from now on.
    const std::shared_ptr<SonarInfo>& head = hasRow ? own : reply;
    // Backwards, so that removing a row leaves the rows still to do in place.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        const std::shared_ptr<SonarInfo> former = m_sonars[static_cast<size_t>(row)];
        const QString formerId = former->GetSonarId();
        const bool stored = IsStored(formerId);
        if (AvailableSonarsModelLog().isInfoEnabled())
            AvailableSonarsModelLog().info("Sonar %s at %s now reports part number %s: it replaces the row of %s", Utf8(id).constData(),
                       Utf8(address).constData(), Utf8(part).constData(), Utf8(formerId).constData());
        if (stored) {
            SonarInfoManager::RemoveSonarInfo(formerId);
            m_storedIds.erase(formerId);
        }
        m_announced.erase(formerId);
        if (head->GetNickName().isEmpty() && !former->GetNickName().isEmpty()) head->SetNickName(former->GetNickName());
        head->replacedPartNumber = former->GetPartNumber();
        // The record goes whole: a connection made of the former one keeps what it was made of.
        if (!hasRow && row == rows.front()) {
            reply->SetPrivilege(former->GetPrivilege());
            m_sonars[static_cast<size_t>(row)] = reply;
            if (stored && IsSafePathComponent(id)) {
                SonarInfoManager::SyncSonarInfo(reply);
                m_storedIds.insert(id);
            }
            _UpdateRow(reply, row);
        } else {
            if (stored && IsSafePathComponent(id)) m_storedIds.insert(id);
            _RemoveRow(row);
        }
    }
}

void AvailableSonarsModel::_RemoveRow(int row)
{
    m_sonars.erase(m_sonars.begin() + row);
    // The kept selection names rows: the removed one leaves it, the ones after it move up.
    std::vector<std::pair<int, int>> cells;
    for (const QModelIndex& index : m_selection)
        if (index.row() != row) cells.emplace_back(index.row() > row ? index.row() - 1 : index.row(), index.column());
    m_updating = true;
    removeRow(row);
    m_updating = false;
    m_selection.clear();
    for (const auto& cell : cells) m_selection.append(index(cell.first, cell.second));
}

void AvailableSonarsModel::_AppendRow(const std::shared_ptr<SonarInfo>& sonar)
{
    QList<QStandardItem*> items;
    for (int c = 0; c < ColumnCount; ++c) items.append(new QStandardItem);
    _FillRow(*sonar, items);
    m_updating = true;
    appendRow(items);
    m_updating = false;
}

void AvailableSonarsModel::_UpdateRow(const std::shared_ptr<SonarInfo>& sonar, int row)
{
    QList<QStandardItem*> items;
    for (int c = 0; c < ColumnCount; ++c) {
        QStandardItem* it = item(row, c);
        if (!it) return;
        items.append(it);
    }
    _FillRow(*sonar, items);
}

void AvailableSonarsModel::_FillRow(const SonarInfo& sonar, const QList<QStandardItem*>& items)
{
    m_updating = true;
    const auto fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    items[OnlineColumn]->setFlags(fixed);
    items[OnlineColumn]->setData(QColor(sonar.online ? "#00FF77" : "#FF3232"), kColourRole);

    items[PrimaryColumn]->setFlags(fixed | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    items[PrimaryColumn]->setCheckState(sonar.GetPrivilege() == 0 ? Qt::Checked : Qt::Unchecked);
    items[PrimaryColumn]->setText(sonar.online ? QString() : QStringLiteral("?"));
    items[PrimaryColumn]->setTextAlignment(Qt::AlignCenter);

    items[UnlinkedColumn]->setFlags(fixed | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    items[UnlinkedColumn]->setCheckState(sonar.GetPrivilege() == 2 ? Qt::Checked : Qt::Unchecked);

    items[IpColumn]->setFlags(fixed);
    const QString announced = AnnouncedAddress(sonar.GetSonarId());
    if (announced.isEmpty()) {
        items[IpColumn]->setText(sonar.GetValue(SonarInfo::IpAddress));
        items[IpColumn]->setData(QVariant(), Qt::ForegroundRole);
        items[IpColumn]->setToolTip(QString());
    } else {
        items[IpColumn]->setText(sonar.GetValue(SonarInfo::IpAddress) + QStringLiteral(" (now at ") + announced +
                                 QStringLiteral("?)"));
        items[IpColumn]->setData(QColor("#FF8C00"), Qt::ForegroundRole);
        items[IpColumn]->setToolTip(QStringLiteral("A reply for this sonar came from ") + announced +
                                    QStringLiteral(". The stored address is kept: add the sonar by address to use the new one."));
    }
    items[NameColumn]->setFlags(fixed | Qt::ItemIsEditable);
    items[NameColumn]->setText(sonar.GetValue(SonarInfo::NickName));
    items[SerialColumn]->setFlags(fixed);
    items[SerialColumn]->setText(sonar.GetValue(SonarInfo::Serial));
    items[PartNumberColumn]->setFlags(fixed);
    items[PartNumberColumn]->setText(sonar.GetPartNumber());
    m_updating = false;
}

void AvailableSonarsModel::_CheckTimeouts()
{
    const qint64 now = m_clock();
    for (size_t i = 0; i < m_sonars.size(); ++i) {
        const auto& sonar = m_sonars[i];
        if (sonar->lastSeen == 0 || now - sonar->lastSeen <= kOfflineAfterMs) continue;
        int row = -1;
        const auto entry = _FindSonar(sonar->GetSonarId(), &row);
        if (!entry || !entry->online) continue;
        if (AvailableSonarsModelLog().isDebugEnabled()) {
            AvailableSonarsModelLog().debug("Sonar with id %s and index %d is offline. Last seen %lld", Utf8(entry->GetSonarId()).constData(),
                        row, static_cast<long long>((now - entry->lastSeen) / 1000));
        }
        entry->online = false;
        _UpdateRow(entry, row);
    }
}

void AvailableSonarsModel::_OnItemChanged(QStandardItem* changed)
{
    if (m_updating || !changed) return;
    const auto sonar = _SonarAt(changed->row());
    if (!sonar) return;
    switch (changed->column()) {
    case NameColumn:
        // A head the user names is kept.
        sonar->SetNickName(changed->text());
        if (IsSafePathComponent(sonar->GetSonarId())) m_storedIds.insert(sonar->GetSonarId());
        return;
    case PrimaryColumn: sonar->SetPrivilege(changed->checkState() == Qt::Checked ? 0 : 1); break;
    case UnlinkedColumn: sonar->SetPrivilege(changed->checkState() == Qt::Checked ? 2 : 1); break;
    default: return;
    }
    _UpdateRow(sonar, changed->row());
    _ResolvePrivilegeConflicts(changed);
}

void AvailableSonarsModel::_ResolvePrivilegeConflicts(QStandardItem* changed)
{
    const int changedRow = changed->row();
    auto counts = _CountPrivileges();
    if (counts[0] == 0) {
        int row = changedRow;
        for (int i = m_selection.size() - 1; i >= 0; --i) {
            if (m_selection.at(i).row() != changedRow && _SonarAt(m_selection.at(i).row())) {
                row = m_selection.at(i).row();
                break;
            }
        }
        if (const auto head = _SonarAt(row)) {
            head->SetPrivilege(0);
            _UpdateRow(head, row);
        }
    }
    // Each pass moves one head to a free role; more passes than heads mean no progress.
    for (int pass = 0; pass <= m_selection.size(); ++pass) {
        counts = _CountPrivileges();
        int shared = -1;
        bool conflict = false;
        for (const auto& entry : counts) {
            if (entry.second > 1) {
                if (entry.first != 2) conflict = true;
                if (shared < 0) shared = entry.first;
            }
        }
        if (!conflict) return;
        std::shared_ptr<SonarInfo> head;
        int row = -1;
        for (const QModelIndex& index : m_selection) {
            const auto candidate = _SonarAt(index.row());
            if (candidate && index.row() != changedRow && candidate->GetPrivilege() == shared) {
                head = candidate;
                row = index.row();
                break;
            }
        }
        const int free = _FirstFreePrivilege(counts);
        if (!head || free == shared) {
            AvailableSonarsModelLog().error("Why is this happening?");
            return;
        }
        head->SetPrivilege(free);
        _UpdateRow(head, row);
    }
}

void AvailableSonarsModel::SetSelection(const QList<QModelIndex>& selection)
{
    m_selection = selection;
    if (m_selection.isEmpty()) return;
    if (m_selection.size() == 1) {
        const int row = m_selection.first().row();
        if (const auto head = _SonarAt(row)) {
            head->SetPrivilege(0);
            _UpdateRow(head, row);
        }
        return;
    }
    _OnSelectionExtended();
}

void AvailableSonarsModel::_OnSelectionExtended()
{
    const auto counts = _CountPrivileges();
    const int row = m_selection.last().row();
    const auto last = _SonarAt(row);
    if (!last) return;
    if (counts.at(0) == 0) {
        last->SetPrivilege(0);
        _UpdateRow(last, row);
        return;
    }
    const int p = last->GetPrivilege();
    if ((p == 0 || p == 1) && counts.at(p) > 1) {
        last->SetPrivilege(_FirstFreePrivilege(counts));
        _UpdateRow(last, row);
    }
}

std::map<int, int> AvailableSonarsModel::_CountPrivileges() const
{
    std::map<int, int> counts{{0, 0}, {1, 0}, {2, 0}};
    for (const QModelIndex& index : m_selection) {
        if (const auto head = _SonarAt(index.row())) ++counts[head->GetPrivilege()];
    }
    return counts;
}

int AvailableSonarsModel::_FirstFreePrivilege(const std::map<int, int>& counts)
{
    for (const auto& entry : counts) {
        if (entry.second == 0) return entry.first;
    }
    return 2;
}

std::shared_ptr<ConnectionRequest> AvailableSonarsModel::CreateConnectionRequest() const
{
    auto request = std::make_shared<ConnectionRequest>();
    for (const QModelIndex& index : m_selection) {
        const auto head = _SonarAt(index.row());
        if (!head) continue;
        if (head->GetPrivilege() == 0) {
            request->SetPrimary(head);
        } else {
            const QStandardItem* unlinked = item(index.row(), UnlinkedColumn);
            if (unlinked && unlinked->checkState() == Qt::Checked)
                request->AddUnlinked(head);
            else
                request->SetSecondary(head);
        }
    }
    // One head (one address) selected twice, say under two part numbers, makes no pair: it is
    // connected once, in the first role it holds.
    const auto sameHead = [](const std::shared_ptr<SonarInfo>& a, const std::shared_ptr<SonarInfo>& b) {
        return a && b && a->HasIpAddress() && a->GetIpAddress() == b->GetIpAddress();
    };
    const auto drop = [](const std::shared_ptr<SonarInfo>& head, const std::shared_ptr<SonarInfo>& kept) {
        AvailableSonarsModelLog().warn("%s and %s are one head (one address): it is connected once, as %s", Utf8(kept->GetSonarId()).constData(),
                   Utf8(head->GetSonarId()).constData(), Utf8(kept->GetSonarId()).constData());
    };
    if (sameHead(request->secondary, request->primary)) {
        drop(request->secondary, request->primary);
        request->secondary.reset();
    }
    std::vector<std::shared_ptr<SonarInfo>> unlinked;
    for (const auto& head : request->unlinked) {
        std::shared_ptr<SonarInfo> kept;
        for (const auto& other : {request->primary, request->secondary})
            if (!kept && sameHead(head, other)) kept = other;
        for (const auto& other : unlinked)
            if (!kept && sameHead(head, other)) kept = other;
        if (kept)
            drop(head, kept);
        else
            unlinked.push_back(head);
    }
    request->unlinked = unlinked;
    return request;
}

void AvailableSonarsModel::RemoveSonar(const QModelIndex& index)
{
    const auto head = _SonarAt(index.row());
    if (!head || head->online) return;
    SonarInfoManager::RemoveSonarInfo(head->GetSonarId());
    m_storedIds.erase(head->GetSonarId());
    m_announced.erase(head->GetSonarId());
    _RemoveRow(index.row());
}

void AvailableSonarsModel::Clear()
{
    m_updating = true;
    clear();
    m_updating = false;
    m_sonars.clear();
    m_announced.clear();
    setColumnCount(ColumnCount);
    _SetHeaderLabels();
}

void AvailableSonarsStyledItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    if (!qobject_cast<const AvailableSonarsModel*>(index.model())) return;
    if (index.column() != AvailableSonarsModel::OnlineColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    }
    const QVariant colour = index.data(AvailableSonarsModel::kColourRole);
    if (!colour.canConvert<QColor>()) return;
    const QPoint centre = option.rect.center();
    painter->fillRect(QRect(centre.x() - 6, centre.y() - 6, 12, 12), colour.value<QColor>());
}

#include "moc_AvailableSonarsModel.cpp"
