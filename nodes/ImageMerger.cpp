#include "nodes/ImageMerger.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

ImageLineReader::ImageLineReader(std::shared_ptr<std::vector<float>> image, int32_t rowLength)
    : m_image(std::move(image)), m_rowLength(rowLength) {}

const float* ImageLineReader::NextLine() {
    const float* row = m_image->data() + size_t(m_nextRow) * size_t(m_rowLength);
    ++m_nextRow;
    return row;
}

int32_t ImageLineReader::GetLength() const { return m_rowLength; }

ImageHalfLineReader::ImageHalfLineReader(std::shared_ptr<std::vector<float>> image, int32_t rowLength,
                                         bool secondHalf)
    : ImageLineReader(std::move(image), rowLength), m_secondHalf(secondHalf) {}

const float* ImageHalfLineReader::NextLine() {
    const float* row = ImageLineReader::NextLine();
    return m_secondHalf ? row + GetLength() : row;
}

int32_t ImageHalfLineReader::GetLength() const { return m_rowLength / 2; }

namespace {
// Throws unless the picture holds `rows` rows of its own width.
void CheckReadable(const MassSideScan32fPacket* p, int32_t rows, const char* which) {
    if (!p || !p->image) throw std::runtime_error(std::string("merge: ") + which + " picture without an image");
    if (p->width < 0 || rows < 0)
        throw std::runtime_error(std::string("merge: ") + which + " picture of negative size");
    if (p->height < rows || uint64_t(p->image->size()) < uint64_t(p->width) * uint64_t(rows))
        throw std::runtime_error(std::string("merge: ") + which + " picture of " + std::to_string(p->width) + " x " +
                                 std::to_string(p->height) + " (" + std::to_string(p->image->size()) +
                                 " samples) is smaller than the " + std::to_string(rows) + " rows read");
}
// Copies n samples in blocks of 16 while asking for the next run's cache lines. The rows are a few
// kilobytes long: the C library's copy routine takes a string-move path for them that is several
// times slower on some processors, and each new run would otherwise start on a cold stream.
float* CopyRun(const float* in, size_t n, float* out, const float* next, size_t nextLength)
{
    const size_t ahead = std::min(n, nextLength);
    size_t i = 0;
    for (; i + 16 <= ahead; i += 16) {
        __builtin_prefetch(next + i);
        std::memcpy(out + i, in + i, 16 * sizeof(float));
    }
    for (; i + 16 <= n; i += 16)
        std::memcpy(out + i, in + i, 16 * sizeof(float));
    for (; i < n; ++i)
        out[i] = in[i];
    return out + n;
}
}  // namespace

SideScanPicture<float> DualImageMerger::Merge(const Images& images) {
    if (images.size() != 2) throw std::runtime_error("images must contain exactly 2 items");
    const MassSideScan32fPacket* a = images.at(0).get();
    const MassSideScan32fPacket* b = images.at(1).get();
    if (!a) throw std::runtime_error("merge: primary picture missing");
    CheckReadable(a, a->height, "primary");
    CheckReadable(b, a->height, "secondary");

    SideScanPicture<float> result = PictureOf(*a);
    result.width = b->width / 2 + a->width / 2;
    const size_t needed = size_t(result.height) * size_t(result.width);
    if (m_output->size() < needed) m_output->resize(needed, 0.0f);

    ImageHalfLineReader left(a->image, a->width, false);
    ImageHalfLineReader right(b->image, b->width, true);
    float* out = m_output->data();
    const size_t leftLength = size_t(left.GetLength()), rightLength = size_t(right.GetLength());
    for (int32_t row = 0; row < result.height; ++row) {
        const float* l = left.NextLine();
        const float* r = right.NextLine();
        // The next row's left run follows this row's in the primary picture.
        const float* nextLeft = row + 1 < result.height ? l + a->width : l;
        out = CopyRun(l, leftLength, out, r, rightLength);
        out = CopyRun(r, rightLength, out, nextLeft, leftLength);
    }
    result.image = m_output;
    return result;
}
