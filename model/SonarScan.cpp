/*
 * Sizes and fills integer ping records, and turns them into floats on demand. For the float form,
 * Defer notes a source scan and its dimensions, AddRowStage queues per-row factors, and Resolve
 * later converts and scales everything in one pass. Between Defer and Resolve the record relies on
 * the source's sample buffer keeping its address and size, which DeferredSource checks before
 * handing it out.
 */
#include "model/SonarScan.h"

#include <cstring>
#include <stdexcept>

SonarScan::SonarScan() { std::memset(&header, 0, sizeof(header)); }

SonarScan::SonarScan(const SonarScanHeader& h, std::vector<uint8_t>&& s, std::vector<float>&& a)
    : header(h), samples(std::move(s)), beam_angles(std::move(a)) {}

void SonarScan::Set(const SonarScanHeader& h, std::vector<uint8_t>&& s, const std::vector<float>& a) {
    header = h;
    samples = std::move(s);
    beam_angles = a;
}

void SonarScan::SetHeaderAndResize(const SonarScanHeader& source, int beamCount, int sampleCount) {
    header = source;
    header.ping.beam_count = beamCount;
    header.ping.sample_count = sampleCount;
    // Must follow the two count assignments, because SampleBufferBytes reads them from the header:
    // 256 beams by 1000 samples at 2 stored bytes give 512000 zero bytes.
    samples.assign(SampleBufferBytes(), 0);
    beam_angles.assign(source.ping.beam_count > 0 ? size_t(source.ping.beam_count) : 0, 0.0f);
}

void SonarScan::CopyRangesFrom(const SonarScan& other) {
    beam_range = other.beam_range;
    sample_range = other.sample_range;
    angle_offset = other.angle_offset;
}

// Depths other than 8 and 16 leave the format as it was; the sample buffer is not converted or
// resized.
void SonarScan::SetBitDepth(int bits) {
    if (bits == 8) header.ping.sample_format = 0;
    else if (bits == 16) header.ping.sample_format = 2;
}

size_t SonarScan::SampleBufferBytes() const {
    // Widened to 64 bits so the product below is not computed in int.
    const int64_t beams = header.ping.beam_count, count = header.ping.sample_count;
    if (beams <= 0 || count <= 0) return 0;
    return size_t(beams * count * StoredBytesPerSample());
}

double SonarScan::MaxRange() const {
    const PingHeader& p = header.ping;
    return (double(p.t0) + p.sample_count) * ping_math::SoundVelocity(p.sound_velocity) /
           (ping_math::RangeDivisor(p.test_point) * p.sample_rate);
}

double SonarScan::GetLastSampleTime() const {
    const PingHeader& p = header.ping;
    return double(float(p.t0 + p.sample_count) / p.sample_rate);
}

std::vector<float> SonarScan::GetBeamAnglesWithOffset() const {
    std::vector<float> out(beam_angles);
    const float off = float(angle_offset);
    for (float& a : out) a += off;
    return out;
}

void SonarScan32f::SetHeader(const SonarScanHeader& h) {
    if (!scan) scan = std::make_shared<SonarScan>();
    scan->header = h;
}

void SonarScan32f::Defer(std::shared_ptr<SonarScan> s, size_t rows, size_t columns, int bytesPerSample) {
    // Every width other than 1 is treated as 2. The check below runs before any member changes, so
    // a throw leaves the record as it was.
    const size_t width = bytesPerSample == 1 ? 1 : 2;
    if (!s || s->samples.size() / width < rows * columns) throw std::length_error("deferred float record beyond its source");
    scan = std::move(s);
    m_rows = rows;
    m_columns = columns;
    m_sourceWidth = int(width);
    m_sourceData = scan->samples.data();
    m_sourceSize = scan->samples.size();
    m_stageCount = 0;
    m_hasIntegers = false;
    m_deferred = true;
}

// Slots outlive Defer, which only resets the count, so a reused one still holds factors of an
// earlier record and every row must be filled. Fill it before adding another stage: growing
// m_stages can invalidate the returned reference.
SonarScan32f::RowStage& SonarScan32f::AddRowStage(bool divide) {
    if (!m_deferred) throw std::logic_error("row stage on a float record that is not deferred");
    if (m_stageCount == m_stages.size()) m_stages.emplace_back();
    m_hasIntegers = false;
    RowStage& stage = m_stages[m_stageCount++];
    stage.divide = divide;
    stage.values.resize(m_rows);
    return stage;
}

const uint8_t* SonarScan32f::DeferredSource() const {
    // Compares address and size only, not contents.
    if (!scan || scan->samples.data() != m_sourceData || scan->samples.size() != m_sourceSize)
        throw std::logic_error("the source of a deferred float record changed before it was read");
    return m_sourceData;
}

void SonarScan32f::Resolve() const {
    if (!m_deferred) return;
    const uint8_t* src = DeferredSource();
    m_samples.resize(m_rows * m_columns);
    float* out = m_samples.data();
    for (size_t r = 0; r < m_rows; ++r, out += m_columns) {
        const size_t at = r * m_columns;
        if (m_sourceWidth == 1) {
            for (size_t c = 0; c < m_columns; ++c) out[c] = float(src[at + c]);
        } else {
            for (size_t c = 0; c < m_columns; ++c) {
                uint16_t v;
                // Copied through memcpy because a byte buffer may not be read through a uint16_t
                // pointer.
                std::memcpy(&v, src + 2 * (at + c), 2);
                out[c] = float(v);
            }
        }
        // Stages run in the order they were added: a sample of 300 with a divide by 2 and then a
        // multiply by 3 ends as 450.
        for (size_t k = 0; k < m_stageCount; ++k) {
            const float f = m_stages[k].values[r];
            if (m_stages[k].divide)
                for (size_t c = 0; c < m_columns; ++c) out[c] /= f;
            else
                for (size_t c = 0; c < m_columns; ++c) out[c] *= f;
        }
    }
    // Cleared last, so if the source check or the resize throws, the record is still deferred.
    m_deferred = false;
}
