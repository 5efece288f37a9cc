/*
 * Declares the model that a table view and a sky plot share, so that both show the same decoded
 * satellites. SetChannels is the one way to change its contents.
 */
#pragma once
// One GNSS receiver's satellites as a table: one column per satellite, one row per field.

#include "navigation/records/ApplanixDataDefinitions.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <vector>

class SkyPlotViewModel : public QAbstractTableModel {
public:
    // One decoded channel, ready to show. The label holds the number within the satellite's own
    // system, not the raw PRN.
    struct Row {
        QString label;
        QColor colour;
        uint16_t trackingStatus = 0;
        float azimuth = 0.0f;
        float elevation = 0.0f;
        float l1Snr = 0.0f;
        float l2Snr = 0.0f;
    };

    SkyPlotViewModel() = default;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces the whole list; nothing is merged with earlier channels.
    void SetChannels(const std::vector<ApplanixDataDefinitions::ChannelStatus>& channels);

    int GetGpsCount() const { return gpsCount; }
    int GetGlonassCount() const { return glonassCount; }
    QColor GetGpsColour() const { return gpsColour; }
    QColor GetGlonassColour() const { return glonassColour; }
    // The reference stays valid, but SetChannels replaces the rows behind it, so do not keep
    // pointers to single rows.
    const std::vector<Row>& GetSatellites() const { return satellites; }

private:
    QVariant _Display(const Row& row, int field) const;

    int gpsCount = 0;
    int glonassCount = 0;
    QColor gpsColour = QColor(Qt::darkRed);
    QColor glonassColour = QColor(Qt::blue);
    std::vector<Row> satellites;
};
