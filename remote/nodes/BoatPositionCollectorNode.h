#pragma once
// Branch node that keeps the latest position, attitude, heave, velocity and time of the
// position packets passing by, and hands out a snapshot every 200 ms (status service) and
// every 1000 ms (grid database). Packets pass on unchanged.

#include "model/ProcessPacketNodeBase.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class QTimer;

struct BoatPosition {
    QDateTime utc_timestamp;  // whole seconds, UTC
    QString lat;
    QString lon;
    QString roll;
    QString pitch;
    QString heading;
    QString heave;
    QString speed;
    QString track_angle;
};
Q_DECLARE_METATYPE(std::shared_ptr<BoatPosition>)

class BoatPositionCollectorNode : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    explicit BoatPositionCollectorNode(int highFreqIntervalMs = 200, int lowFreqIntervalMs = 1000);
    ~BoatPositionCollectorNode() override;

    void Stop() override;

signals:
    void NewHighFreqBoatPosition(std::shared_ptr<BoatPosition> position);
    void NewLowFreqBoatPosition(std::shared_ptr<BoatPosition> position);

private slots:
    void _SendHighFreqBoatPosition();
    void _SendLowFreqBoatPosition();

protected:
    void _ProcessPosData(const POSDATA_PACKET& packet) override;

private:
    std::shared_ptr<BoatPosition> m_highFreq;
    std::shared_ptr<BoatPosition> m_lowFreq;
    QTimer* m_highFreqTimer;
    QTimer* m_lowFreqTimer;
    bool m_highFreqUpdated = false;
    bool m_lowFreqUpdated = false;
    std::mutex m_mutex;
};
