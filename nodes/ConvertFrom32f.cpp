/*
 * Turns float records into 8-bit or 16-bit ones and sends those instead. Scans, sidescans and
 * snippets each refill one output packet owned by the node, so a receiver that keeps such a packet
 * sees it change with the next input. Pictures get a new packet each time, but its image is the
 * shared m_massBuffer. A deferred scan goes through _ConvertDeferred, which runs the pending row
 * stages during the conversion; the others already hold their floats, apart from pictures with
 * pending stages. Nothing is sent when RunGuarded returns false.
 */
#include "nodes/ConvertFrom32f.h"

#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "nodes/SampleKernels.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <stdexcept>

using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& ConvertFrom32f::s_log = log4cpp::Category::getInstance("ConvertFrom32f");

namespace {
// Writes the floats into the buffer as 8-bit (one byte per sample) or 16-bit samples; the
// buffer grows to hold them all and keeps any bytes beyond.
void ConvertInto(std::vector<uint8_t>& buffer, const std::vector<float>& floats, int bytesPerSample) {
    const size_t width = bytesPerSample == 1 ? 1 : 2;
    const size_t needed = floats.size() * width;
    // Only growth is allowed here: 100 floats at 16 bits need 200 bytes, and a 260-byte buffer
    // keeps its last 60.
    if (buffer.size() < needed) buffer.resize(needed);
    if (width == 1)
        kernels::FloatToU8(floats.data(), floats.size(), buffer.data());
    else
        kernels::FloatToU16(floats.data(), floats.size(), reinterpret_cast<uint16_t*>(buffer.data()));
}

// Called inside the guarded lambdas, so a missing source ends the conversion before anything is
// sent.
template <typename Record>
Record& SourceOf(const std::shared_ptr<Record>& source) {
    if (!source) throw std::invalid_argument("float record without its source record");
    return *source;
}
}  // namespace

// The output records exist from the start, which lets the handlers dereference GetData() on them
// without a test.
ConvertFrom32f::ConvertFrom32f()
    : m_scan(std::make_shared<SonarScanPacket>(std::make_shared<SonarScan>())),
      m_sideScan(std::make_shared<SideScanPacket>(std::make_shared<SideScan>())),
      m_snippet(std::make_shared<SnippetScanPacket>(std::make_shared<SnippetScan>())) {}

void ConvertFrom32f::_ProcessScan32f(const SCAN32F_PACKET& packet) {
    if (!RunGuarded(s_log, "ConvertFrom32f::_ProcessScan32f", [&] {
            SonarScan32f& in = RecordOf(packet);
            SonarScan& source = SourceOf(in.GetScan());
            SonarScan& own = *m_scan->GetData();
            if (in.IsDeferred()) {
                _ConvertDeferred(in, source);
            } else {
                // The source gives up its buffer here, unlike in the deferred branch, where its
                // samples are only read.
                std::vector<uint8_t> samples = source.TakeSamples();
                ConvertInto(samples, in.GetSamples(), source.StoredBytesPerSample());
                own.samples = std::move(samples);
            }
            own.header = source.header;
            own.beam_angles = source.TakeBeamAngles();
            own.CopyRangesFrom(source);
        }))
        return;
    SendToOutputs(m_scan);
}

void ConvertFrom32f::_ConvertDeferred(SonarScan32f& in, SonarScan& source) {
    const uint8_t* src = in.DeferredSource();
    const size_t rows = in.Rows(), columns = in.Columns(), n = rows * columns;
    const size_t inWidth = size_t(in.SourceBytesPerSample());
    const size_t outWidth = source.StoredBytesPerSample() == 1 ? 1 : 2;
    // As the buffer taken from the source would be: its size, and its bytes beyond the samples.
    std::vector<uint8_t>& out = m_scan->GetData()->samples;
    // For 400 samples at 16 bits and a source buffer of 1000 bytes, the output gets 1000 bytes, of
    // which 800 to 999 are copied from the source below.
    const size_t size = std::max(source.samples.size(), n * outWidth);
    // A ready integer form is usable only if the output is 16-bit and it holds exactly two bytes
    // per sample.
    const bool made = in.HasIntegerForm() && outWidth == 2 && in.IntegerForm().size() == n * 2;
    // The integers made on the way change places with this node's last buffer.
    if (made) {
        out.swap(in.IntegerForm());
        // After the swap the record holds this node's previous output, which must not be taken for
        // its integer form again.
        in.SetIntegerFormMade(false);
    }
    // Resizing comes after the swap so that it acts on the buffer now in the output; the converted
    // samples at its front are kept.
    out.resize(size);
    if (size > n * outWidth) {
        const size_t from = std::min(source.samples.size(), n * outWidth);
        std::copy(source.samples.begin() + std::ptrdiff_t(from), source.samples.end(), out.begin() + std::ptrdiff_t(from));
    }
    // Returning on an empty record also protects the division by columns below.
    if (n == 0 || made) return;
    // The limit of 4 is the size of the steps array; records with more stages or another width
    // take the block loop.
    if (inWidth == 2 && outWidth == 2 && in.StagesEnd() - in.StagesBegin() <= 4) {
        kernels::RowStep steps[4];
        size_t count = 0;
        for (const SonarScan32f::RowStage* s = in.StagesBegin(); s != in.StagesEnd(); ++s)
            steps[count++] = kernels::RowStep{s->divide, s->values.data()};
        kernels::U16ThroughRowsToU16(reinterpret_cast<const uint16_t*>(src), rows, columns, steps, count,
                                     reinterpret_cast<uint16_t*>(out.data()), 65535.0f);
        return;
    }
    // Whole rows in blocks that stay in the first-level cache from the conversion to the write.
    constexpr size_t kBlockSamples = 4096;
    // 300 columns give blocks of 13 rows, 3900 samples; rows longer than 4096 samples are handled
    // one at a time.
    const size_t block = std::max<size_t>(1, kBlockSamples / columns);
    m_work.resize(std::min(rows, block) * columns);
    float* const work = m_work.data();
    for (size_t first = 0; first < rows; first += block) {
        // The last block may be shorter: 30 rows in blocks of 13 are done as 13, 13 and 4.
        const size_t k = std::min(block, rows - first), count = k * columns, at = first * columns;
        if (inWidth == 1)
            kernels::U8ToFloat(src + at, count, work);
        else
            kernels::U16ToFloat(reinterpret_cast<const uint16_t*>(src) + at, count, work);
        // The stages run in their stored order. Each has one value per row of the whole record, so
        // the pointer is moved on to the block's first row.
        for (const SonarScan32f::RowStage* s = in.StagesBegin(); s != in.StagesEnd(); ++s) {
            if (s->divide)
                kernels::DivideRowsBy(work, s->values.data() + first, k, columns);
            else
                kernels::MultiplyRows(work, s->values.data() + first, k, columns);
        }
        if (outWidth == 1)
            kernels::FloatToU8(work, count, out.data() + at);
        else
            kernels::FloatToU16(work, count, reinterpret_cast<uint16_t*>(out.data()) + at);
    }
}

void ConvertFrom32f::_ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) {
    if (!RunGuarded(s_log, "ConvertFrom32f::_ProcessSideScan32f", [&] {
            SideScan32f& in = RecordOf(packet);
            SideScan& source = SourceOf(in.GetScan());
            std::vector<uint8_t> samples = source.TakeSamples();
            ConvertInto(samples, in.GetSamples(), source.StoredBytesPerSample());
            // A copy, so the format change below does not reach the source record.
            SideScanHeader header = source.header;
            if (header.ping.sample_format == 35) {
                // The floats are the magnitudes of the complex samples: they go back as 16-bit.
                header.ping.sample_format = 2;
                // ConvertInto keeps bytes beyond the samples, so the buffer is cut to match the
                // new format: 1000 floats leave 2000 bytes.
                samples.resize(in.GetSamples().size() * 2);
            }
            m_sideScan->GetData()->Set(header, std::move(samples));
        }))
        return;
    SendToOutputs(m_sideScan);
}

void ConvertFrom32f::_ProcessSnippet32f(const SNIPPET32F_PACKET& packet) {
    if (!RunGuarded(s_log, "ConvertFrom32f::_ProcessSnippet32f", [&] {
            SnippetScan32f& in = RecordOf(packet);
            SnippetScan& source = SourceOf(in.GetScan());
            SnippetScan& own = *m_snippet->GetData();
            // Into this node's last buffer, made as the source's buffer would be (its size and its
            // bytes beyond the samples): the source keeps its own buffer for its next ping.
            const std::vector<uint8_t>& from = source.samples;
            const size_t needed = in.GetSamples().size() * (source.StoredBytesPerSample() == 1 ? 1 : 2);
            // Moving the buffer out and back reuses its allocation from ping to ping.
            std::vector<uint8_t> samples = std::move(own.samples);
            // If the source buffer is smaller than needed, ConvertInto grows this one later.
            samples.resize(from.size());
            if (from.size() > needed)
                std::copy(from.begin() + std::ptrdiff_t(needed), from.end(), samples.begin() + std::ptrdiff_t(needed));
            // These three are taken from the source, in contrast to its samples.
            std::vector<float> angles = source.TakeBeamAngles();
            std::vector<uint16_t> starts = source.TakeWindowStart();
            std::vector<uint16_t> bottoms = source.TakeBottomSample();
            ConvertInto(samples, in.GetSamples(), source.StoredBytesPerSample());
            own.header = source.header;
            own.samples = std::move(samples);
            own.beam_angles = std::move(angles);
            own.window_start = std::move(starts);
            own.bottom_sample = std::move(bottoms);
            own.angle_offset = source.angle_offset;
        }))
        return;
    SendToOutputs(m_snippet);
}

void ConvertFrom32f::_ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) {
    std::shared_ptr<MassSideScan16uPacket> out;
    if (!RunGuarded(s_log, "ConvertFrom32f::_ProcessMassSideScan32f", [&] {
            if (!packet || !packet->image) throw std::invalid_argument("sidescan picture without an image");
            const std::vector<float>& image = *packet->image;
            const size_t n = image.size();
            // The buffer is shared with pictures already sent, so their pixels are overwritten
            // here. After a picture of 1000 pixels, one of 600 still carries 1000 values, the last
            // 400 left from before; readers must go by width and height.
            if (!m_massBuffer) m_massBuffer = std::make_shared<std::vector<unsigned short>>(n, 0);
            if (m_massBuffer->size() < n) m_massBuffer->resize(n, 0);
            StagedSideScan32fPacket* staged = picture_stages::Staged(packet);
            if (staged && staged->HasStages()) {
                // Apply receives a bare pointer without a length, so the dimensions are checked
                // against the image first.
                node_support::CheckedSampleCount(packet->width, packet->height, sizeof(float), n * sizeof(float), "sidescan picture");
                // The pending stages are worked in while writing the 16-bit pixels, so no separate
                // float pass is needed here.
                staged->Apply(m_massBuffer->data());
            } else {
                kernels::FloatToU16(image.data(), n, m_massBuffer->data());
            }
            out = std::make_shared<MassSideScan16uPacket>();
            out->image = m_massBuffer;
            out->width = packet->width;
            out->height = packet->height;
            out->start_time = packet->start_time;
            out->end_time = packet->end_time;
            out->sound_velocity = packet->sound_velocity;
            out->min_range = packet->min_range;
            out->max_range = packet->max_range;
            out->sonar_id_number = packet->sonar_id_number;
        }))
        return;
    SendToOutputs(out);
}
