/*
 * Collects passes over a float picture and later runs them together on its samples. AddStage
 * queues a pass; Apply runs the queue in place, optionally writes the 16-bit form, and empties the
 * queue. With AVX2 and passes queued in rising Kind order, one combined loop handles each line;
 * otherwise the kernels run pass by pass over blocks of lines. Apply and Clone are const yet
 * change samples and queue without a lock, so callers must keep other threads away from the
 * picture meanwhile.
 */
#include "nodes/PictureStages.h"

#include "model/ProcessPacketNodeBase.h"
#include "nodes/SampleKernels.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
struct LineStages {
    const float* factors = nullptr;
    float lower = 0.0f, below = 0.0f, upper = 0.0f, above = 0.0f, scale = 1.0f, offset = 0.0f;
};

// One sample through the passes in their usual order (multiplied, clamped, scaled and shifted),
// each as its kernel does it, and its 16-bit form as kernels::FloatToU16 makes it (clamped into
// [0, 65535], NaN to 0, rounded to nearest with ties to even).
template <bool Multiply, bool Clamp, bool Scale>
inline float Through(float x, const LineStages& s, size_t i) {
    if (Multiply) x *= s.factors[i];
    // NaN fails both comparisons and stays NaN.
    if (Clamp) x = x < s.lower ? s.below : (x > s.upper ? s.above : x);
    if (Scale) x = x * s.scale + s.offset;
    return x;
}

inline uint16_t To16(float x) {
    float c = x > 0.0f ? x : 0.0f;
    c = c < 65535.0f ? c : 65535.0f;
    // From 2^23 on, neighbouring floats are 1 apart, so the addition rounds to a whole number and
    // the subtraction gives it back: 2.5 becomes 2 and 3.5 becomes 4. Folding the two operations
    // together would lose the rounding.
    return uint16_t(int32_t((c + 8388608.0f) - 8388608.0f));
}

#if defined(__x86_64__)
// The same sixteen samples a step in AVX2 lanes (no FMA: every product and sum rounds alone).
template <bool Multiply, bool Clamp, bool Scale>
__attribute__((target("avx2"))) inline __m256 Through8(__m256 x, const LineStages& s, size_t i) {
    if (Multiply) x = _mm256_mul_ps(x, _mm256_loadu_ps(s.factors + i));
    if (Clamp) {
        const __m256 below = _mm256_cmp_ps(x, _mm256_set1_ps(s.lower), _CMP_LT_OQ);
        const __m256 above = _mm256_cmp_ps(x, _mm256_set1_ps(s.upper), _CMP_GT_OQ);
        // Both masks come from the unchanged x, and the lower bound is blended last so that it
        // wins where both hold, as in Through.
        x = _mm256_blendv_ps(x, _mm256_set1_ps(s.above), above);
        x = _mm256_blendv_ps(x, _mm256_set1_ps(s.below), below);
    }
    if (Scale) x = _mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(s.scale)), _mm256_set1_ps(s.offset));
    return x;
}

__attribute__((target("avx2"))) inline __m256i Round8(__m256 x) {
    // max gives its second operand for NaN: 0.
    const __m256 c = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f));
    return _mm256_cvtps_epi32(c);
}

template <bool Multiply, bool Clamp, bool Scale, bool Convert>
__attribute__((target("avx2"))) void RunLineAvx2(float* v, size_t n, const LineStages& s, uint16_t* out) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 a = Through8<Multiply, Clamp, Scale>(_mm256_loadu_ps(v + i), s, i);
        const __m256 b = Through8<Multiply, Clamp, Scale>(_mm256_loadu_ps(v + i + 8), s, i + 8);
        _mm256_storeu_ps(v + i, a);
        _mm256_storeu_ps(v + i + 8, b);
        if (Convert) {
            // Packing works per 128-bit half and gives a0-3, b0-3, a4-7, b4-7; 0xD8 swaps the
            // middle two quadwords to restore the sample order.
            const __m256i packed = _mm256_packus_epi32(Round8(a), Round8(b));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
        }
    }
    // The rest of the line, one by one: for a width of 1000, the 8 samples after 62 steps of 16.
    for (; i < n; ++i) {
        v[i] = Through<Multiply, Clamp, Scale>(v[i], s, i);
        if (Convert) out[i] = To16(v[i]);
    }
}

using LineRun = void (*)(float*, size_t, const LineStages&, uint16_t*);

// Bit 0 multiplies, bit 1 clamps, bit 2 scales and bit 3 converts. Apply sets 1 << kind, so the
// order of Stage::Kind must match these bits.
template <int Bits>
constexpr LineRun RunFor() {
    return &RunLineAvx2<(Bits & 1) != 0, (Bits & 2) != 0, (Bits & 4) != 0, (Bits & 8) != 0>;
}

constexpr LineRun kRuns[16] = {RunFor<0>(),  RunFor<1>(),  RunFor<2>(),  RunFor<3>(), RunFor<4>(),  RunFor<5>(),
                               RunFor<6>(),  RunFor<7>(),  RunFor<8>(),  RunFor<9>(), RunFor<10>(), RunFor<11>(),
                               RunFor<12>(), RunFor<13>(), RunFor<14>(), RunFor<15>()};
#endif
}  // namespace

std::shared_ptr<ZELKPacket> StagedSideScan32fPacket::Clone() const {
    // Run on this picture itself, so the copy starts with an empty queue.
    if (HasStages()) Apply();
    return std::make_shared<StagedSideScan32fPacket>(*this);
}

StagedSideScan32fPacket::Stage& StagedSideScan32fPacket::AddStage(Stage::Kind kind) {
    // Entries left from an earlier Apply are reused with their old values, so the caller has to
    // set each field its kind reads. The reference holds only until the next AddStage, which may
    // move the entries.
    if (m_count == m_stages.size()) m_stages.emplace_back();
    Stage& s = m_stages[m_count++];
    s.kind = kind;
    return s;
}

void StagedSideScan32fPacket::Apply(uint16_t* to16) const {
    if (!image) return;
    float* data = image->data();
    const size_t width = size_t(std::max(this->width, 0)), height = size_t(std::max(this->height, 0));
    // The passes in their usual order, each once at most: one loop over each line does them all.
    int bits = to16 ? 8 : 0, last = -1;
    LineStages line;
    for (size_t i = 0; i < m_count && last < 3; ++i) {
        const Stage& s = m_stages[i];
        const int kind = int(s.kind);
        // The combined loop has one fixed order, so kinds must rise strictly. Multiply then scale
        // ends with last = 2; a repeat or a step back, such as scale then threshold, sets 3 and
        // leads to the block loop.
        last = kind > last ? kind : 3;
        bits |= 1 << kind;
        if (s.kind == Stage::kMultiplyLines) {
            line.factors = s.factors.data();
        } else if (s.kind == Stage::kThreshold) {
            line.lower = s.a;
            line.below = s.b;
            line.upper = s.c;
            line.above = s.d;
        } else {
            line.scale = s.a;
            line.offset = s.b;
        }
    }
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && last < 3) {
        const LineRun run = kRuns[bits];
        for (size_t r = 0; r < height; ++r) run(data + r * width, width, line, to16 ? to16 + r * width : nullptr);
        const size_t n = width * height;
        // Samples beyond width x height get no pass but are converted too.
        if (to16 && image->size() > n) kernels::FloatToU16(data + n, image->size() - n, to16 + n);
        m_count = 0;
        return;
    }
#endif
    // Whole lines, about 4096 samples a block. The conversion runs behind, in runs of whole
    // eight-sample steps, so that its steps fall where they fall over the whole image.
    constexpr size_t kBlockSamples = 4096;
    const size_t lines = width > 0 ? std::max<size_t>(1, kBlockSamples / width) : 1;
    size_t converted = 0;
    for (size_t first = 0; first < height && width > 0; first += lines) {
        const size_t k = std::min(lines, height - first);
        float* block = data + first * width;
        const size_t count = k * width;
        for (size_t i = 0; i < m_count; ++i) {
            const Stage& s = m_stages[i];
            switch (s.kind) {
            case Stage::kMultiplyLines:
                for (size_t line = 0; line < k; ++line) kernels::Multiply(block + line * width, s.factors.data(), width);
                break;
            case Stage::kThreshold:
                kernels::ThresholdLowerUpper(block, count, s.a, s.b, s.c, s.d);
                break;
            case Stage::kScaleAndShift:
                kernels::ScaleAndShift(block, s.a, s.b, count);
                break;
            }
        }
        if (to16) {
            // Rounded down to a multiple of 8: at width 1001 the first block ends at 4004 and
            // converts up to 4000, and the other 4 wait for the next block.
            const size_t upTo = (first * width + count) / 8 * 8;
            kernels::FloatToU16(data + converted, upTo - converted, to16 + converted);
            converted = upTo;
        }
    }
    // Takes the remainder under 8 and any samples beyond the lines.
    if (to16) kernels::FloatToU16(data + converted, image->size() - converted, to16 + converted);
    m_count = 0;
}

namespace picture_stages {
StagedSideScan32fPacket* Staged(const std::shared_ptr<MassSideScan32fPacket>& packet) {
    return dynamic_cast<StagedSideScan32fPacket*>(packet.get());
}

bool OutputsRead(IProcessPacketNode& node) {
    const std::list<IProcessPacketNode*> outputs = node.GetOutputs();
    if (outputs.empty()) return false;
    // One output that does not read waiting passes is enough to refuse, since it would see the
    // samples without them.
    for (IProcessPacketNode* o : outputs)
        if (!dynamic_cast<PictureStageReader*>(o)) return false;
    return true;
}
}  // namespace picture_stages
