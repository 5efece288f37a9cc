/*
 * Turns a receiver's raw channel records into table columns, satellite counts and colours.
 * SetChannels decodes the whole list and replaces the previous one, then signals the change. The
 * tables read the result through data and headerData, while the sky plot reads the rows and counts
 * directly.
 */
#include "navigation/gui/SkyPlotViewModel.h"

#include "navigation/gui/GNSSChannelStatus.h"

#include <QBrush>

namespace {
// Has to match the cases in headerData and _Display, which number the fields 0 to 5 in the same
// order.
constexpr int kFieldCount = 6;
// PRNs from this number on are GLONASS satellites, numbered from 1.
constexpr int kFirstGlonassPrn = 52;
}  // namespace

// The row count does not depend on the satellites, so the field names stay visible in an empty
// table.
int SkyPlotViewModel::rowCount(const QModelIndex&) const
{
    return kFieldCount;
}

int SkyPlotViewModel::columnCount(const QModelIndex&) const
{
    return int(satellites.size());
}

QVariant SkyPlotViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section;
    switch (section) {
    case 0: return QStringLiteral("PRN");
    case 1: return QStringLiteral("Status");
    case 2: return QStringLiteral("Azimuth");
    case 3: return QStringLiteral("Elevation");
    case 4: return QStringLiteral("L1 SNR");
    case 5: return QStringLiteral("L2 SNR");
    default: return QString();
    }
}

QVariant SkyPlotViewModel::_Display(const Row& row, int field) const
{
    switch (field) {
    case 0: return row.label;
    case 1: return GNSSChannelStatus::TrackingStatusText(row.trackingStatus);
    case 2: return row.azimuth;
    case 3: return row.elevation;
    case 4: return row.l1Snr;
    case 5: return row.l2Snr;
    default: return QString();
    }
}

QVariant SkyPlotViewModel::data(const QModelIndex& index, int role) const
{
    // The column is checked against the current list, as an index may come from a longer one. An
    // unknown row passes and ends in _Display's empty string.
    if (!index.isValid() || index.column() < 0 || size_t(index.column()) >= satellites.size())
        return QVariant();
    const Row& row = satellites[size_t(index.column())];
    switch (role) {
    case Qt::ForegroundRole:
        return index.row() == 0 ? QBrush(row.colour, Qt::SolidPattern) : QBrush(Qt::white, Qt::SolidPattern);
    case Qt::BackgroundRole:
        if (index.row() == 0)
            return QBrush(Qt::white, Qt::SolidPattern);
        // An SNR of exactly 0 is marked red; any other value keeps the view's own background.
        if ((index.row() == 4 || index.row() == 5) && _Display(row, index.row()).toDouble() == 0.0)
            return QBrush(Qt::red, Qt::SolidPattern);
        return QVariant();
    case Qt::DisplayRole:
        return _Display(row, index.row());
    default:
        return QVariant();
    }
}

// An empty list clears the table. Every channel adds to one of the two counts, so together they
// equal the number of columns.
void SkyPlotViewModel::SetChannels(const std::vector<ApplanixDataDefinitions::ChannelStatus>& channels)
{
    gpsCount = 0;
    glonassCount = 0;
    emit layoutAboutToBeChanged();
    satellites.clear();
    satellites.reserve(channels.size());
    for (const ApplanixDataDefinitions::ChannelStatus& bytes : channels) {
        const GNSSChannelStatus c = GNSSChannelStatus::Decode(bytes);
        Row row;
        int number = c.prn;
        row.colour = gpsColour;
        if (c.prn >= kFirstGlonassPrn) {
            // PRN 52 becomes 52 - 51 = 1 and PRN 60 becomes 9, while PRN 51 stays 51 and counts as
            // GPS.
            number = c.prn - (kFirstGlonassPrn - 1);
            row.colour = glonassColour;
            ++glonassCount;
        } else {
            ++gpsCount;
        }
        row.label = QString::number(number);
        row.trackingStatus = c.trackingStatus;
        row.azimuth = c.azimuth;
        row.elevation = c.elevation;
        row.l1Snr = c.l1Snr;
        row.l2Snr = c.l2Snr;
        satellites.push_back(row);
    }
    // Emitted last, because the plot's slot reads the counts at once.
    emit layoutChanged();
}
