#pragma once
// Leakage node: motion masks heat a map (every moving pixel gains heat, every pixel cools a
// little); hot regions larger than the area threshold become leak points, offered to the serial
// and the Ethernet alarm messengers. On request the heat map with the accepted outlines is
// emitted as an image. Scans pass on unchanged.

#include "imaging/LeakageDetectionMachine.h"
#include "imaging/LeakageDetectionPoint.h"
#include "model/ProcessPacketNodeBase.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <opencv2/core/mat.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CoordinateConverter;
class LeakageDetectionEithernetMessenger;
class LeakageDetectionSerialMessenger;
class MotionDetectProcessor;

namespace log4cpp {
class Category;
}

class LeakageDetectionNode : public QObject, public ProcessPacketNodeNoChange, public LeakageDetectionMachine {
    Q_OBJECT
public:
    // The waits of the Ethernet messenger's modem strings (reply, write), in milliseconds.
    explicit LeakageDetectionNode(int modemReplyWaitMs = 3000, int modemWriteWaitMs = 1000);
    ~LeakageDetectionNode() override;

    void EnableLeakageDetection(bool on) override;
    void ShowLeakageHeatMap(bool on) override { m_showHeatMap = on; }
    void SetLeakageDetectionPars(LeakageDetectionParameters parameters) override;
    void EnableSerialMessenger(bool) override {}
    void SetSerialParams(LeakageSerialMessengerParameters) override {}
    void EnableEthernetMessenger(bool) override {}
    void SetEthernetParams(LeakageEthernetMessengerParameters) override {}

    void ResetHeatMap();
    void SetSendMessages(bool on) { m_sendMessages = on; }
    bool GetSendMessages() const { return m_sendMessages.load(); }
    void SetMotionDetector(MotionDetectProcessor* detector);
    void ApplyEthernetSettings(const LeakageEthernetMessengerParameters& parameters);
    void ApplySerialSettings(const LeakageSerialMessengerParameters& parameters);
    void ResetModem();

    // Link states of the two alarm outputs, as they really are.
    bool IsSerialOutputConnected();
    bool IsEthernetOutputConnected() const;

    // Copies, taken under the node mutex.
    cv::Mat GetHeat();
    std::vector<LeakageDetectionPoint> GetLastDetections();
    LeakageDetectionParameters GetParameters();

    void ProcessScanEntry(const SCAN_PACKET& scan) override;

    static log4cpp::Category& s_log;

signals:
    void HeatMapReady(QImage image, QString text);

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;

private:
    struct Heat_ {
        cv::Mat heat;  // 8-bit, image height x image width
        std::vector<uint8_t> warmRows;  // per row of heat: 0 when the row holds no heat
    };

    void _Analyse(const SonarScan& scan);
    // The regions of the heat map hotter than the heat threshold; only the part in hot (which
    // holds every such pixel) is searched.
    void _Detect(const cv::Mat& heat, const cv::Rect& hot, std::vector<std::vector<cv::Point>>& outlines,
                 std::vector<LeakageDetectionPoint>& batch);
    QImage _HeatMapImage(const cv::Mat& image);

    std::recursive_mutex m_mutex;
    std::unique_ptr<LeakageDetectionSerialMessenger> m_serial;
    std::unique_ptr<LeakageDetectionEithernetMessenger> m_ethernet;  // destroyed first
    std::shared_ptr<Heat_> m_heat;
    LeakageDetectionParameters m_parameters;
    std::shared_ptr<CoordinateConverter> m_converter;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_showHeatMap{false};
    std::atomic<bool> m_sendMessages{true};
    std::atomic<bool> m_drawContour{true};
    cv::Mat m_display;
    cv::Mat m_binary;  // the thresholded heat map, kept from ping to ping
    std::vector<LeakageDetectionPoint> m_lastDetections;
};
