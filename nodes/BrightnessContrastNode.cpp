/*
 * Applies one brightness and contrast setting to scans and sidescan pictures, in integer or float
 * form. SetBrightnessContrast writes the pair into four CompensateBrightness members, one per
 * packet kind, each with its own work buffer. The handlers check the dimensions against the buffer
 * where they hold it themselves, then change the samples in place; a staged float picture can
 * instead carry the map along as a pending stage. A packet is forwarded only when RunGuarded
 * returns true.
 */
#include "nodes/BrightnessContrastNode.h"

#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "nodes/PictureStages.h"
#include "nodes/SampleKernels.h"

#include <log4cpp/Category.hh>

#include <stdexcept>

using node_support::ApplyToSideScan16u;
using node_support::ApplyToSideScan32f;
using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& BrightnessContrastNode::s_log = log4cpp::Category::getInstance("BrightnessContrastNode");

namespace {
float Offset(float contrast, double half) { return float(half - double(contrast) * half); }
}  // namespace

void CompensateBrightness::ApplyFloat(float* data, size_t n) {
    // Each setting is read once, so a Set during the call cannot change the map partway through
    // the samples.
    const float b = m_brightness.load(), c = m_contrast.load();
    if (b == 1.0f && c == 1.0f) return;
    kernels::ScaleAndShift(data, b, Offset(c, 32767.5), n);
}

bool CompensateBrightness::ScaleAndOffset(float& scale, float& offset) const {
    const float b = m_brightness.load(), c = m_contrast.load();
    // On false both output arguments keep the caller's values.
    if (b == 1.0f && c == 1.0f) return false;
    scale = b;
    offset = Offset(c, 32767.5);
    return true;
}

void CompensateBrightness::ApplyInteger(uint8_t* samples, size_t n, int bytesPerSample) {
    const float b = m_brightness.load(), c = m_contrast.load();
    if (b == 1.0f && c == 1.0f) return;
    m_work.resize(n);
    if (bytesPerSample == 1) {
        kernels::U8ToFloat(samples, n, m_work.data());
        // With brightness 1.5 and contrast 0.5, an 8-bit 100 becomes 150 + 63.75 = 213.75 and is
        // written back as 214.
        kernels::ScaleAndShift(m_work.data(), b, Offset(c, 127.5), n);
        kernels::FloatToU8(m_work.data(), n, samples);
    } else {
        uint16_t* wide = reinterpret_cast<uint16_t*>(samples);
        kernels::U16ToFloat(wide, n, m_work.data());
        kernels::ScaleAndShift(m_work.data(), b, Offset(c, 32767.5), n);
        kernels::FloatToU16(m_work.data(), n, wide);
    }
}

void BrightnessContrastNode::SetBrightnessContrast(float brightness, float contrast) {
    // All four get the same pair, which is why the node's getters may read m_scan alone.
    for (CompensateBrightness* c : {&m_scan, &m_scan32f, &m_mass16u, &m_mass32f}) c->Set(brightness, contrast);
}

void BrightnessContrastNode::_ProcessScan(const SCAN_PACKET& packet) {
    if (RunGuarded(s_log, "BrightnessContrastNode::_ProcessScan", [&] {
            SonarScan& s = RecordOf(packet);
            const PingHeader& h = s.header.ping;
            const int bps = s.StoredBytesPerSample();
            // Any width other than 1 is counted as two bytes, matching the 16-bit branch of
            // ApplyInteger.
            const size_t n =
                CheckedSampleCount(h.beam_count, h.sample_count, bps == 1 ? 1 : 2, s.samples.size(), "water-column scan");
            m_scan.ApplyInteger(s.samples.data(), n, bps);
        }))
        SendToOutputs(packet);
}

void BrightnessContrastNode::_ProcessScan32f(const SCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "BrightnessContrastNode::_ProcessScan32f", [&] {
            SonarScan32f& r = RecordOf(packet);
            if (!r.GetScan()) throw std::invalid_argument("float record without its source record");
            // The dimensions come from the source record's header, so a float record without a
            // source cannot be checked.
            const PingHeader& h = r.GetScan()->header.ping;
            const size_t n = CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float),
                                                r.GetSamples().size() * sizeof(float), "float water-column scan");
            m_scan32f.ApplyFloat(r.GetSamples().data(), n);
        }))
        SendToOutputs(packet);
}

void BrightnessContrastNode::_ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) {
    if (RunGuarded(s_log, "BrightnessContrastNode::_ProcessMassSideScan16u",
                   [&] { ApplyToSideScan16u(m_mass16u, packet); }))
        SendToOutputs(packet);
}

void BrightnessContrastNode::_ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "BrightnessContrastNode::_ProcessMassSideScan32f", [&] {
            StagedSideScan32fPacket* staged = picture_stages::Staged(packet);
            // A picture without stage support has its pixels changed right here.
            if (!staged) return ApplyToSideScan32f(m_mass32f, packet);
            if (!packet->image) throw std::invalid_argument("sidescan picture without an image");
            CheckedSampleCount(packet->width, packet->height, sizeof(float), packet->image->size() * sizeof(float),
                               "sidescan picture");
            float scale = 1.0f, offset = 0.0f;
            // A neutral setting adds no stage, though stages added by earlier nodes remain
            // pending.
            if (m_mass32f.ScaleAndOffset(scale, offset)) {
                StagedSideScan32fPacket::Stage& s = staged->AddStage(StagedSideScan32fPacket::Stage::kScaleAndShift);
                s.a = scale;
                s.b = offset;
            }
            // Unless the outputs read stages themselves, the pending ones must be worked into the
            // pixels before the picture is sent.
            if (!picture_stages::OutputsRead(*this)) staged->Apply();
        }))
        SendToOutputs(packet);
}
