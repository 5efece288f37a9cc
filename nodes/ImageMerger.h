#pragma once
// Row cursors over float images stored row after row, and the merger that joins two heads'
// sidescan pictures: the primary's left (port) half beside the secondary's right (starboard) half.

#include "model/NodePackets.h"
#include "nodes/SideScanPicture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ImageLineReader {
public:
    ImageLineReader(std::shared_ptr<std::vector<float>> image, int32_t rowLength);
    virtual ~ImageLineReader() = default;
    // The start of the next row; advances by one row.
    virtual const float* NextLine();
    // Samples to take from each returned pointer.
    virtual int32_t GetLength() const;

protected:
    std::shared_ptr<std::vector<float>> m_image;
    int32_t m_rowLength;
    int32_t m_nextRow = 0;
};

// One half of every row: the left half, or the right one (which starts at column width / 2).
class ImageHalfLineReader : public ImageLineReader {
public:
    ImageHalfLineReader(std::shared_ptr<std::vector<float>> image, int32_t rowLength, bool secondHalf);
    const float* NextLine() override;
    int32_t GetLength() const override;

private:
    bool m_secondHalf;
};

class AImageMerger {
public:
    using Images = std::map<int32_t, std::shared_ptr<MassSideScan32fPacket>>;

    virtual ~AImageMerger() = default;
    // Merges the pictures keyed by head role (0 primary, 1 secondary). The result's image is the
    // merger's own buffer, which the next merge overwrites.
    virtual SideScanPicture<float> Merge(const Images& images) = 0;

protected:
    std::shared_ptr<std::vector<float>> m_output = std::make_shared<std::vector<float>>();
};

class DualImageMerger : public AImageMerger {
public:
    // Throws std::runtime_error unless there are exactly two pictures, std::out_of_range when
    // roles 0 and 1 are not both there, and std::runtime_error when a picture holds fewer rows or
    // samples than the merge reads; the buffer is then left as it was.
    SideScanPicture<float> Merge(const Images& images) override;
};
