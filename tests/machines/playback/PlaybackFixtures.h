#pragma once
// Recorded sessions written with the recording file class, and a node that writes down what
// reaches it.

#include "RecordedSession/RecTestSupport.h"

#include "RecordedSession/ZelkFile_V7.h"
#include "model/BathyPoints.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "navigation/records/Tss1Position.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace playtest {

// One ping of a fixture recording.
struct Ping {
    int ping;
    double stamp;        // reception time: the pace of playback
    bool bathy = true;
    bool scan = true;
    int head = 0;        // 1: the secondary head of a pair
    int beams = 4;
    int samples = 8;
    int format = 2;      // 16-bit magnitudes
    float scanSampleRate = 0.0f;  // of the water-column record
    uint32_t bottomSample = 0;    // sample of the first detection (0: the fixture's 100)
    int detections = 3;           // more than 3: spread over ±0.6 rad
};

inline std::vector<Ping> Pings(const std::vector<double>& stamps, int firstPing = 1) {
    std::vector<Ping> out;
    for (size_t i = 0; i < stamps.size(); ++i)
        out.push_back({firstPing + int(i), stamps[i]});
    return out;
}

// The head's setup; its gain (10 + privilege) tells the heads apart.
inline void WriteSetup(ZelkFile_V7& f, unsigned index, int privilege, bool rollCompensation = false) {
    SonarSetup setup;
    setup.GetSetupData().roll_compensation = rollCompensation ? 1 : 0;
    setup.GetSetupData().privilege = privilege;
    setup.GetSetupData().gain = 10 + privilege;
    setup.SetSoundVelocity(1480.0f);
    setup.SetStartRange(1.0);
    setup.SetStopRange(40.0);
    f.WriteSonarSetup(index, &setup);
}

// A session folder "<tmp>/session" with run "0"; positions every 0.1 s from 15 s before the first ping
// when withPositions is set.
struct SessionFolder {
    QTemporaryDir dir;
    QString Path() const { return dir.filePath("session"); }
    std::string File() const { return (Path() + "/0/sonarFile.zqm").toStdString(); }
    bool rollCompensation = false;  // in the written setups

    // extra writes further records (navigation, profiles, component texts) before the close.
    void Write(const std::vector<Ping>& pings, bool withPositions = false,
               const std::function<void(ZelkFile_V7&)>& extra = {}) {
        QDir().mkpath(Path() + "/0");
        ZelkFile_V7 f;
        f.Create(File());
        int heads[2][2] = {{0, 0}, {0, 0}};  // per head: bathy count, scan count
        for (const Ping& p : pings) {
            if (p.bathy) {
                auto b = rectest::MakeBathy(p.ping, p.head, p.head, p.detections, p.stamp);
                b->GetHeader().sample_rate = 10000.0f;
                if (p.detections > 3) {
                    // All main detections, across the swath.
                    BathyPoints::PointLists lists;
                    for (int i = 0; i < p.detections; ++i) {
                        BathyPoint point{};
                        point.sample = uint32_t(100 + i);
                        point.angle = float(-0.6 + 1.2 * double(i) / double(p.detections));
                        point.quality = 3;
                        lists[0].push_back(point);
                    }
                    b->points = lists;
                }
                if (p.bottomSample)
                    for (BathyPoint& point : b->points[0])
                        point.sample += p.bottomSample - 100;
                ASSERT_TRUE(f.WriteBathy(*b));
                ++heads[p.head][0];
            }
            if (p.scan) {
                auto scan = rectest::MakeScan(p.ping, p.head, p.head, p.beams, p.samples, p.format, p.stamp);
                scan->header.ping.sample_rate = p.scanSampleRate;
                ASSERT_TRUE(f.WriteScan(*scan));
                ++heads[p.head][1];
            }
        }
        if (withPositions && !pings.empty()) {
            for (double t = pings.front().stamp - 15.0; t <= pings.back().stamp + 0.05; t += 0.1)
                ASSERT_TRUE(f.WritePositionData(Tss1Position(1.0, 2.0, 0.1, 0.2, 0.3, 'U', t, t)));
        }
        for (int head = 0; head < 2; ++head) {
            if (!heads[head][0] && !heads[head][1])
                continue;
            SegmentInfo s;
            if (heads[head][0]) {
                s.absoluteStartBathy = 0;
                s.absoluteStopBathy = heads[head][0] - 1;
            }
            if (heads[head][1]) {
                s.absoluteStartScan = 0;
                s.absoluteStopScan = heads[head][1] - 1;
            }
            s.privilege = uint32_t(head);
            f.WriteSegment(0, s);
            WriteSetup(f, 0, head, rollCompensation);
        }
        if (extra)
            extra(f);
        f.Close();
    }
};

// What reached the node, in order: type id, ping number and reception time of each packet.
struct Arrival {
    int type;
    int ping;
    double stamp;
    uint64_t hint;
};

class CollectorNode : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        Arrival a{packet->GetType(), -1, 0.0, 0};
        if (auto scan = std::dynamic_pointer_cast<SonarScanPacket>(packet)) {
            a.ping = scan->GetData()->GetPingNumber();
            a.stamp = scan->GetData()->GetTimeStamp();
        } else if (auto bathy = std::dynamic_pointer_cast<BathyPointsPacket>(packet)) {
            a.ping = bathy->GetData()->GetPingNumber();
            a.stamp = bathy->GetData()->GetTimeStamp();
        } else if (auto pos = std::dynamic_pointer_cast<PosDataPacket>(packet)) {
            a.stamp = pos->GetData()->GetTime();
        } else if (auto setup = std::dynamic_pointer_cast<SonarSetupPacket>(packet)) {
            a.hint = setup->GetHint();
        } else if (auto state = std::dynamic_pointer_cast<SystemStatePacket>(packet)) {
            a.hint = state->GetHint();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arrivals.push_back(a);
    }
    std::vector<Arrival> Arrivals() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivals;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arrivals.clear();
    }
    // The ping numbers of the packets of one type, in order.
    std::vector<int> PingsOf(int type) {
        std::vector<int> out;
        for (const Arrival& a : Arrivals())
            if (a.type == type)
                out.push_back(a.ping);
        return out;
    }
    size_t CountOf(int type) {
        size_t n = 0;
        for (const Arrival& a : Arrivals())
            n += a.type == type;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
};

// A recording made on a computer whose clock ran an hour ahead of this one's: `count` pings two a
// second from ping `firstPing` on, roll compensation on, each ping with enough detections to be
// compensated, and attitude (zero roll) covering the first `withAttitude` pings only.
inline void WriteAheadOfTheClock(SessionFolder& folder, int count, int withAttitude, int firstPing = 1000) {
    const double start = QDateTime::currentMSecsSinceEpoch() / 1000.0 + 3600.0;
    std::vector<double> stamps;
    for (int i = 0; i < count; ++i)
        stamps.push_back(start + 0.5 * i);
    std::vector<Ping> pings = Pings(stamps, firstPing);
    for (Ping& p : pings) {
        p.detections = 600;
        p.beams = 32;
        p.samples = 64;
        p.scanSampleRate = 10000.0f;
    }
    folder.rollCompensation = true;
    folder.Write(pings, false, [&](ZelkFile_V7& f) {
        if (withAttitude <= 0)
            return;
        // Ping times lie 0.25 s before reception; the detections end 0.07 s after the ping time.
        const double last = stamps[size_t(withAttitude - 1)] - 0.25 + 0.08;
        for (double t = stamps.front() - 1.25; t <= last; t += 0.02)
            ASSERT_TRUE(f.WritePositionData(Tss1Position(0.0, 0.0, 0.0, 0.0, 0.0, 'U', t, t)));
    });
}

// A session of `count` small pings, 10 a second, written to `path` (a folder not yet there).
inline void WriteSmallSession(const QString& path, int count) {
    std::vector<double> stamps;
    for (int i = 0; i < count; ++i)
        stamps.push_back(100.0 + 0.1 * i);
    std::vector<Ping> pings = Pings(stamps);
    for (Ping& p : pings) {
        p.beams = 128;
        p.samples = 200;
        p.scanSampleRate = 20000.0f;
    }
    SessionFolder folder;
    folder.Write(pings);
    ASSERT_TRUE(QDir().rename(folder.Path(), path));
}

}  // namespace playtest
