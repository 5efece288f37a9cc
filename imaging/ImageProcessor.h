#pragma once
// Node that turns each water-column scan into the wedge image of its CoordinateConverter's
// geometry; the image leaves as the node's own SonarScan (beams = image width, samples =
// image height), overwritten by the next ping. Follows setup and state packets (sector,
// total range while following the bottom, roll compensation, orientation override).

#include "imaging/ImageRemapper.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/SystemStateRecords.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CoordinateConverter;
class SonarSetup;
class SystemState;

namespace log4cpp {
class Category;
}

// What the data machine sets on an image node.
class GraphicsMachine {
public:
    virtual ~GraphicsMachine() = default;
    virtual void SetGraphicsPreferences(GraphicsParameters parameters) = 0;
    // 2 → 1024 pixels high, 1 → 768, any other value → 384.
    virtual void SetImageQuality(int quality) = 0;
};

class ImageProcessor : public ProcessPacketNodeNoChange, public GraphicsMachine {
public:
    ImageProcessor();
    ~ImageProcessor() override;

    void SetGraphicsPreferences(GraphicsParameters parameters) override;
    void SetImageQuality(int quality) override;

    // Image height for a quality value.
    static int HeightForQuality(int quality);

    // Asked before each scan is made into an image (on the chain's thread): false leaves the
    // scan out, and nothing is sent on for it. For a chain whose images go only to a presenter
    // that shows some of them (ImagePresenter::ClaimWaterColumn). None by default: every scan.
    void SetWanted(std::function<bool(const SonarScan&)> wanted);

    const std::shared_ptr<CoordinateConverter>& GetConverter() const { return m_converter; }
    const ImageRemapper& GetRemapper() const { return *m_remapper; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;

private:
    void _MakeImageAndPush(const SonarScan& scan);
    void _CheckTotalRange();

    std::mutex m_lock;  // guards the image height in m_parameters
    std::shared_ptr<CoordinateConverter> m_converter;
    std::shared_ptr<SystemState> m_state;
    std::unique_ptr<ImageRemapper> m_remapper;
    std::shared_ptr<SonarSetup> m_setup;
    bool m_haveSetupPacket = false;
    RemapParameters m_parameters;
    std::atomic<bool> m_recompute{true};
    bool m_followingBottom = false;
    SCAN_PACKET m_image;
    std::function<bool(const SonarScan&)> m_wanted;
};
