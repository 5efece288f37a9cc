#pragma once
// Last node of the display chain: colours water-column images and sidescan pictures, turns
// bathymetry into metric points with colour classes, keeps the latest of each and announces
// them by signal, at most at the configured rates shared by all counted presenters. Setup,
// state and status packets are republished as signals for the GUI.

#include "app/colourmaps/ColourMap.h"
#include "imaging/ProcessedData.h"
#include "model/ProcessPacketNodeBase.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ISonarSetup;
class SystemState;
struct SonarStatus;

namespace log4cpp {
class Category;
}

class PresenterConfig {
public:
    virtual ~PresenterConfig() = default;
    // Loads the colour map of that name (one file name in the colour-map folder).
    virtual void SetColorMap(const QString& name) = 0;
};

class ImagePresenter : public QObject, public ProcessPacketNodeNoChange, public PresenterConfig {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Reads "FPS"/"WC", "FPS"/"bathy" and "Gui"/"visualize_gates" from the GUI settings.
    // The clock defaults to the steady clock.
    explicit ImagePresenter(bool counted, Clock clock = Clock());
    ~ImagePresenter() override;

    void SetColorMap(const QString& name) override;
    void SetCounted(bool counted);
    bool IsCounted() const { return m_counted; }
    // Number of live presenters that take part in the shared rate.
    static int CountedPresenters();

    std::shared_ptr<ProcessedWaterColData> GetWaterColumnImage() const;
    std::shared_ptr<ProcessedSideScanData> GetProcessedSideScanData() const;
    std::shared_ptr<ProcessedBathyData> GetProcessedBathyData() const;

    // Whether a water-column image would be made of the scan now (its rate limit included).
    // True holds the image for the next scan that arrives here, which is then made whatever
    // the time: the image processor in front asks before it makes each image, and so makes
    // only those shown. On the thread that delivers the scans.
    bool ClaimWaterColumn(const SonarScan& scan);

    double GetWaterColumnRate() const { return m_wcRate; }
    double GetBathyRate() const { return m_bathyRate; }
    void SetVisualizeGates(bool on) { m_visualizeGates = on; }
    // Off: every bathymetry record is made, whatever the rate (an export draws each ping's own).
    void SetBathyRateLimited(bool limited) { m_bathyLimited = limited; }

    // Range resolution in centimetres (c m/s, bandwidth Hz, pulse length s, sample rate Hz).
    double RangeResolution(double c, double bandwidth, double pulseLength, double sampleRate) const;

    static log4cpp::Category& s_log;

signals:
    void WCReady();
    void BathyReady();
    void SSReady();
    void DisplaySetupChanged(std::shared_ptr<ISonarSetup> setup, uint64_t hint);
    void SystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint);
    void SonarStatusChanged(std::shared_ptr<SonarStatus> status, uint64_t hint);

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessSonarStatus(const SONAR_STATUS_PACKET& packet) override;

private:
    // True (and the next time point moved on) when a record of this kind may be made now.
    bool _Due(std::chrono::steady_clock::time_point& next, double rate);
    // Water-column images of this scan are made at most m_wcRate a second.
    bool _RateLimited(const SonarScan& scan) const;
    void _MakeWaterColumn(const SonarScan& scan);
    void _MakeBathy(const BathyPoints& bathy);
    void _MakeSideScan(const MassSideScan16uPacket& packet);

    Clock m_clock;
    std::shared_ptr<ISonarSetup> m_setup;
    ColourMap m_map8{8};
    ColourMap m_map16{16};
    mutable QMutex m_colourLock;
    mutable std::recursive_mutex m_imageLock;
    mutable std::recursive_mutex m_bathyLock;
    std::shared_ptr<ProcessedWaterColData> m_latestWc;
    std::shared_ptr<ProcessedBathyData> m_latestBathy;
    std::shared_ptr<ProcessedSideScanData> m_latestSs;
    // The records replaced by the latest ones: their pictures are coloured into again when free.
    std::shared_ptr<ProcessedWaterColData> m_retiredWc;
    std::shared_ptr<ProcessedSideScanData> m_retiredSs;
    bool m_counted;
    double m_wcRate = 20.0;
    double m_bathyRate = 50.0;
    std::chrono::steady_clock::time_point m_nextWc;
    std::atomic<bool> m_wcClaimed{false};
    std::chrono::steady_clock::time_point m_nextBathy;
    std::atomic<bool> m_bathyLimited{true};
    bool m_visualizeGates = false;
};

// End of the motion chain: the detection mask as an indexed image (254 blue, 255 red, the rest
// transparent). An image handed on earlier that nobody holds any more is written into again; a
// mask without a set byte is handed on as one shared all-zero image that is never written.
class MotionProcessPresenter : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    MotionProcessPresenter();
    ~MotionProcessPresenter() override;

signals:
    void MotionDetectImageReady(QImage image);

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;

private:
    // The image of w × h the next mask is written into: a kept one with no other holder, or a
    // new one in place of the kept image written longest ago.
    QImage& _Target(int w, int h);
    // The all-zero image of w × h, one kept per size and never written once cleared.
    const QImage& _Empty(int w, int h);

    QVector<QRgb> m_colours;
    std::vector<QImage> m_kept;
    QImage m_empty;
    size_t m_nextReplaced = 0;
};
