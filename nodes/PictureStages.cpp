#include "nodes/PictureStages.h"

#include "model/ProcessPacketNodeBase.h"
#include "nodes/SampleKernels.h"

#include <algorithm>

std::shared_ptr<ZELKPacket> StagedSideScan32fPacket::Clone() const {
    if (HasStages()) Apply();
    return std::make_shared<StagedSideScan32fPacket>(*this);
}

StagedSideScan32fPacket::Stage& StagedSideScan32fPacket::AddStage(Stage::Kind kind) {
    if (m_count == m_stages.size()) m_stages.emplace_back();
    Stage& s = m_stages[m_count++];
    s.kind = kind;
    return s;
}

void StagedSideScan32fPacket::Apply(uint16_t* to16) const {
    if (!image) return;
    float* data = image->data();
    const size_t width = size_t(std::max(this->width, 0)), height = size_t(std::max(this->height, 0));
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
            const size_t upTo = (first * width + count) / 8 * 8;
            kernels::FloatToU16(data + converted, upTo - converted, to16 + converted);
            converted = upTo;
        }
    }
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
    for (IProcessPacketNode* o : outputs)
        if (!dynamic_cast<PictureStageReader*>(o)) return false;
    return true;
}
}  // namespace picture_stages
