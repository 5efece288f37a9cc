#pragma once
// A float sidescan picture whose per-sample passes may wait. The nodes behind the sidescan node
// each make one pass over the whole picture; where a node's outputs all read waiting passes, it
// adds its pass to the picture instead, and the first node that needs the samples applies every
// waiting pass in one sweep over blocks of rows small enough to stay in the first-level cache.
// The samples come out as the passes one after another would leave them.

#include "model/NodePackets.h"

#include <cstdint>
#include <memory>
#include <vector>

class IProcessPacketNode;

class StagedSideScan32fPacket : public MassSideScan32fPacket {
public:
    struct Stage {
        enum Kind { kMultiplyLines, kThreshold, kScaleAndShift };
        Kind kind = kMultiplyLines;
        std::vector<float> factors;  // kMultiplyLines: one per column, the same for every line
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;  // threshold: lower, below, upper, above;
                                                        // scale and shift: scale, offset
    };

    // A copy holds the samples with every waiting pass applied.
    std::shared_ptr<ZELKPacket> Clone() const override;

    bool HasStages() const { return m_count > 0; }
    Stage& AddStage(Stage::Kind kind);
    // Applies the waiting passes to the first width × height samples, and with `to16` converts
    // every sample of the image to 16 bits into it as kernels::FloatToU16 does (to16 holds
    // image->size() samples). The image must hold width × height samples.
    void Apply(uint16_t* to16 = nullptr) const;

private:
    mutable std::vector<Stage> m_stages;  // the first m_count in use
    mutable size_t m_count = 0;
};

// Marks the nodes that read waiting passes: they add theirs or apply them all.
class PictureStageReader {
public:
    virtual ~PictureStageReader() = default;
};

namespace picture_stages {
// The staged picture, or null for any other picture.
StagedSideScan32fPacket* Staged(const std::shared_ptr<MassSideScan32fPacket>& packet);
// True when every output of the node reads waiting passes (and there is one at least).
bool OutputsRead(IProcessPacketNode& node);
}  // namespace picture_stages
