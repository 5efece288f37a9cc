/*
 * Turns sonar packets into finished records for the views: coloured water-column and sidescan
 * pictures, bathymetry points and motion masks. A _Process method checks its packet and, for water
 * column and bathymetry, the frame rate; a _Make method then fills a new record, publishes it
 * under a lock as the latest one and emits a signal, after which a view fetches it with a getter.
 * The replaced picture record is kept back so that its pixels can be used for a later frame. The
 * colour tables have their own lock, held while a picture is coloured. MotionProcessPresenter
 * works apart from this and sends its image within the signal.
 */
#include "imaging/ImagePresenter.h"

#include "imaging/ByteScan.h"
#include "imaging/VectorForm.h"

#include "model/BathyPoints.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "model/SonarStatus.h"
#include "model/SystemState.h"
#include "services/SettingsStore.h"

#include <log4cpp/Category.hh>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

log4cpp::Category& ImagePresenter::s_log = log4cpp::Category::getInstance("ImagePresenter");

namespace {
// Shared by all presenters: _Due divides the frame rate by it, so each increment needs its
// matching decrement.
std::atomic<int> s_countedPresenters{0};
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

// Chooses the sample formats coloured through the 16-bit table; the others become 8-bit indexed
// pictures.
bool IsWideSampleType(int code) {
    return (code >= 2 && code <= 7) || code == 21 || code == 23 || code == 35;
}

// One row of 16-bit samples through the table.
void ColourRowPlain(const uint16_t* in, int w, const uint32_t* lut, uint32_t* out) {
    int col = 0;
    // Eight lookups before their stores keep several table reads in flight.
    for (; col + 8 <= w; col += 8) {
        uint32_t c[8];
        for (int k = 0; k < 8; ++k) c[k] = lut[in[col + k]];
        std::memcpy(out + col, c, sizeof(c));
    }
    // Takes the samples left after the blocks of eight: for a width of 20, the last four.
    for (; col < w; ++col) out[col] = lut[in[col]];
}

#if defined(__x86_64__)
// The vector forms gather sixteen colours a step; sixteen samples of one value (the zeros
// around a wedge) take one lookup.
__attribute__((target("avx2"))) void ColourRowAvx2(const uint16_t* in, int w, const uint32_t* lut, uint32_t* out) {
    const int* const table = reinterpret_cast<const int*>(lut);
    int col = 0;
    for (; col + 16 <= w; col += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + col));
        __m256i* o = reinterpret_cast<__m256i*>(out + col);
        // Equal samples set all their bits, so the byte mask is -1 only when all sixteen match the
        // first.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, _mm256_set1_epi16(int16_t(in[col])))) == -1) {
            const __m256i c = _mm256_set1_epi32(int(lut[in[col]]));
            _mm256_storeu_si256(o, c);
            _mm256_storeu_si256(o + 1, c);
            continue;
        }
        // The samples are widened without sign, so 65535 stays a valid positive index. The scale
        // of 4 is the size of a table entry in bytes.
        _mm256_storeu_si256(o, _mm256_i32gather_epi32(table, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)), 4));
        _mm256_storeu_si256(o + 1,
                            _mm256_i32gather_epi32(table, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)), 4));
    }
    ColourRowPlain(in + col, w - col, lut, out + col);
}

// GCC 12's AVX-512 headers start values from themselves, which -Wmaybe-uninitialized reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw,avx512vl"))) void ColourRowAvx512(const uint16_t* in, int w,
                                                                         const uint32_t* lut, uint32_t* out) {
    for (int col = 0; col < w; col += 16) {
        // The last step may have fewer than sixteen samples. With five left the mask is (1 << 5) -
        // 1 = 31, and the masked loads and stores then leave the memory behind the row alone.
        const __mmask16 lanes = w - col >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (w - col)) - 1u);
        const __m256i v = _mm256_maskz_loadu_epi16(lanes, in + col);
        // Only the active lanes are compared; the zeros that fill the unused ones would otherwise
        // hide a uniform rest of a row.
        if (_mm256_mask_cmpneq_epi16_mask(lanes, v, _mm256_set1_epi16(int16_t(in[col]))) == 0) {
            _mm512_mask_storeu_epi32(out + col, lanes, _mm512_set1_epi32(int(lut[in[col]])));
            continue;
        }
        const __m512i c = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, _mm512_cvtepu16_epi32(v), lut, 4);
        _mm512_mask_storeu_epi32(out + col, lanes, c);
    }
}
#pragma GCC diagnostic pop
#endif

// The forms differ in speed, not in colours. The table is indexed by any 16-bit value without a
// check, so it must hold 65536 entries.
void ColourRow16(const uint16_t* in, int w, const uint32_t* lut, uint32_t* out) {
#if defined(__x86_64__)
    // The vector functions are compiled for instructions that the rest of the file does not
    // assume, so they may run only after this choice; on a processor without them the program
    // would stop with an illegal instruction.
    switch (imaging::WidestVectorForm()) {
    case imaging::VectorForm::Avx512: return ColourRowAvx512(in, w, lut, out);
    case imaging::VectorForm::Avx2: return ColourRowAvx2(in, w, lut, out);
    case imaging::VectorForm::Plain: break;
    }
#endif
    ColourRowPlain(in, w, lut, out);
}

// Colours w × h samples of elementBytes each (the low 16 bits of each element index the table).
// Large images are coloured in row bands on OpenCV's worker threads where it has more than one,
// straight into the image: spare when it has the size and no other holder, a new one otherwise.
QImage Colour16(const uint8_t* data, int elementBytes, int w, int h, const std::vector<uint32_t>& table,
                QImage spare = QImage()) {
    // An image that someone else still shares must not be taken: its pixels are about to be
    // overwritten, and asking for writable bits would copy them first.
    const bool reuse = spare.width() == w && spare.height() == h && spare.format() == QImage::Format_RGB32 &&
                       spare.isDetached();
    QImage image = reuse ? std::move(spare) : QImage(w, h, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null. Throwing here lets the callers log the
    // loss of one picture and go on.
    if (image.isNull()) throw std::bad_alloc();
    // The writable pointer is fetched once, before any worker starts, because bits() may detach
    // the image.
    uchar* const bits = image.bits();
    // Rows of the image are stepped by Qt's line length, whereas the input rows follow each other
    // without padding.
    const size_t outStep = size_t(image.bytesPerLine());
    const size_t inStep = size_t(w) * size_t(elementBytes);
    const uint32_t* const lut = table.data();
    auto colourRows = [=](int from, int to) {
        for (int row = from; row < to; ++row) {
            auto* out = reinterpret_cast<uint32_t*>(bits + size_t(row) * outStep);
            const uint8_t* in = data + size_t(row) * inStep;
            if (elementBytes == 2) {
                ColourRow16(reinterpret_cast<const uint16_t*>(in), w, lut, out);
            } else {
                for (int col = 0; col < w; ++col) {
                    uint16_t v;
                    // Wider elements are stepped by their full size: with 4 bytes, column 3 is
                    // read at offset 12. The copy avoids an access through a wrongly typed
                    // pointer.
                    std::memcpy(&v, in + size_t(col) * size_t(elementBytes), 2);
                    out[col] = lut[v];
                }
            }
        }
    };
    // The graphs run OpenCV serially (one thread): its parallel loop would only wrap the call.
    constexpr int64_t kSerialPixels = 1 << 16;
    // The product is formed in 64 bits so that large sizes cannot overflow. 256 x 255 pixels still
    // run serially, 256 x 256 is the first square size that may be split.
    if (int64_t(w) * h < kSerialPixels || cv::getNumThreads() <= 1) {
        colourRows(0, h);
    } else {
        // One band for about 32 rows, rounded up: 1000 rows ask for 32 bands. The bands cover
        // separate rows, so the workers need no lock.
        const int bands = std::max(1, std::min(h, (h + 31) / 32));
        cv::parallel_for_(
            cv::Range(0, h), [&](const cv::Range& r) { colourRows(r.start, r.end); }, double(bands));
    }
    return image;
}

// The picture of a record that was replaced as the latest one, when nobody holds the record or
// its picture any more (it cannot be handed out again): coloured into again instead of a new
// picture per frame.
template <typename Record>
QImage TakeSpare(std::shared_ptr<Record>& retired) {
    QImage spare;
    // Both tests are needed: the count shows that no one else holds the record, but a view may
    // have copied just the QImage, which shares the pixels without holding the record.
    if (retired && retired.use_count() == 1 && retired->image.isDetached()) spare = std::move(retired->image);
    retired.reset();
    return spare;
}

// Takes the beam angle in radians from the y axis, so a beam at 0 and range 10 lands at x = 0, y =
// 10.
Vector2D PolarPoint(double range, double beamAngle) {
    const double a = beamAngle + kHalfPi;
    return Vector2D(range * std::cos(a), range * std::sin(a));
}
}  // namespace

ImagePresenter::ImagePresenter(bool counted, Clock clock) : m_clock(std::move(clock)), m_counted(counted) {
    if (!m_clock) m_clock = [] { return std::chrono::steady_clock::now(); };
    m_wcRate = ReadSetting(QStringLiteral("FPS"), QStringLiteral("WC"), 20.0).toDouble();
    m_bathyRate = ReadSetting(QStringLiteral("FPS"), QStringLiteral("bathy"), 50.0).toDouble();
    m_visualizeGates = ReadSetting(QStringLiteral("Gui"), QStringLiteral("visualize_gates"), false).toBool();
    // Both limits start as already due, so the first ping is shown without a wait.
    m_nextWc = m_nextBathy = m_clock();
    if (m_counted) ++s_countedPresenters;
}

ImagePresenter::~ImagePresenter() {
    if (m_counted) --s_countedPresenters;
}

int ImagePresenter::CountedPresenters() { return s_countedPresenters.load(); }

void ImagePresenter::SetCounted(bool counted) {
    // Without this return a repeated call would count the presenter twice, while the destructor
    // takes it off once.
    if (counted == m_counted) return;
    m_counted = counted;
    if (counted) ++s_countedPresenters;
    else --s_countedPresenters;
}

void ImagePresenter::SetColorMap(const QString& name) {
    // Held over both loads, so no picture is coloured while a table is being replaced. A name
    // without a path leaves both maps as they were.
    QMutexLocker lock(&m_colourLock);
    const QString path = ColourMapFilePath(name);
    if (path.isEmpty()) {
        s_log.errorStream() << "Colour map not changed: \"" << name.toStdString() << "\" is not a colour-map name";
        return;
    }
    s_log.infoStream() << "Using colourMap: " << path.toStdString();
    m_map8.Load(path);
    m_map16.Load(path);
}

// The caller may go on using the record after the lock is released: while it holds the pointer,
// TakeSpare does not take the picture.
std::shared_ptr<ProcessedWaterColData> ImagePresenter::GetWaterColumnImage() const {
    std::lock_guard<std::recursive_mutex> lock(m_imageLock);
    return m_latestWc;
}

std::shared_ptr<ProcessedSideScanData> ImagePresenter::GetProcessedSideScanData() const {
    std::lock_guard<std::recursive_mutex> lock(m_imageLock);
    return m_latestSs;
}

std::shared_ptr<ProcessedBathyData> ImagePresenter::GetProcessedBathyData() const {
    std::lock_guard<std::recursive_mutex> lock(m_bathyLock);
    return m_latestBathy;
}

// Answers whether a frame may be made now and, if so, books the next slot, so call it once for a
// frame. The rate is split among the counted presenters: 20 per second shared by two gives each
// 10, a period of 100 ms. A rate of zero or less means no limit.
bool ImagePresenter::_Due(std::chrono::steady_clock::time_point& next, double rate) {
    const auto now = m_clock();
    if (now < next) return false;
    // The uncounted presenter of an export graph still limits its bathymetry as if alone.
    const int n = std::max(1, s_countedPresenters.load());
    const double perPresenter = rate / n;
    const auto period = perPresenter > 0.0 ? std::chrono::milliseconds(int64_t(1000.0 / perPresenter))
                                           : std::chrono::milliseconds(0);
    // Counted from now and not from the old due time, so a pause is not followed by a burst of
    // frames.
    next = now + period;
    return true;
}

double ImagePresenter::RangeResolution(double c, double bandwidth, double pulseLength, double sampleRate) const {
    // A pulse length of zero gives an infinite inverse, which makes the pulse term zero.
    const double inverseT = pulseLength != 0.0 ? 1.0 / pulseLength : INFINITY;
    const double p = c / (2.0 * std::max(inverseT, std::fabs(bandwidth)));
    if (!m_setup || m_setup->GetSetupData().mode != 0) return 100.0 * p;
    return 100.0 * std::max(c / (2.0 * sampleRate), p);
}

// Uncounted presenters, and scans with exactly 100 beam angles, get a picture for each scan.
bool ImagePresenter::_RateLimited(const SonarScan& scan) const {
    return m_counted && scan.beam_angles.size() != 100;
}

// Lets a caller ask beforehand whether this scan will be shown. A yes has already used up the time
// slot, so it is remembered for _ProcessScan, which would otherwise find the slot taken and drop
// the picture.
bool ImagePresenter::ClaimWaterColumn(const SonarScan& scan) {
    if (_RateLimited(scan) && !_Due(m_nextWc, m_wcRate)) return false;
    m_wcClaimed.store(true);
    return true;
}

void ImagePresenter::_ProcessScan(const SCAN_PACKET& packet) {
    if (packet && packet->GetData()) {
        const SonarScan& scan = *packet->GetData();
        // The claim is read and cleared first, so it serves one scan only; the rate limit is asked
        // only if there was none.
        if (m_wcClaimed.exchange(false) || !_RateLimited(scan) || _Due(m_nextWc, m_wcRate)) {
            try {
                _MakeWaterColumn(scan);
            } catch (const std::exception& e) {
                s_log.warnStream() << "Water-column image not made: " << e.what();
            }
        }
    }
    // The packet goes on even when its picture was skipped or failed, so the outputs do not depend
    // on the display rate.
    SendToOutputs(packet);
}

void ImagePresenter::_MakeWaterColumn(const SonarScan& scan) {
    const PingHeader& h = scan.header.ping;
    const int w = h.beam_count, ht = h.sample_count;
    if (w <= 0 || ht <= 0) return;
    const int bytes = scan.StoredBytesPerSample();
    // Widened before multiplying, so large dimensions cannot wrap to a small number and pass the
    // size check.
    const uint64_t needed = uint64_t(w) * uint64_t(ht) * uint64_t(bytes);
    if (scan.samples.size() < needed) {
        s_log.warnStream() << "Water-column image not made: " << scan.samples.size() << " sample bytes for " << w
                           << " x " << ht;
        return;
    }
    auto record = std::make_shared<ProcessedWaterColData>();
    QImage spare;
    {
        // The image lock is released before the colour lock is taken. Keep the two from nesting,
        // and readers are not held up while a picture is coloured.
        std::lock_guard<std::recursive_mutex> lock(m_imageLock);
        spare = TakeSpare(m_retiredWc);
    }
    {
        QMutexLocker lock(&m_colourLock);
        // The format code alone is not enough: each sample must also be stored in at least two
        // bytes, or the 16-bit read would run into its neighbour.
        if (IsWideSampleType(h.sample_format) && bytes >= 2) {
            record->image = Colour16(scan.samples.data(), bytes, w, ht, m_map16.GetColorTable(), std::move(spare));
        } else {
            QImage image(w, ht, QImage::Format_Indexed8);
            const auto& table = m_map8.GetColorTable();
            image.setColorTable(QVector<QRgb>(table.begin(), table.end()));
            for (int row = 0; row < ht; ++row)
                std::memcpy(image.scanLine(row), scan.samples.data() + size_t(row) * size_t(w) * size_t(bytes),
                            size_t(w));
            record->image = image;
        }
    }
    // The angles are copied, so the record does not depend on the lifetime of the scan.
    record->beam_angles = std::make_shared<std::vector<float>>(scan.beam_angles);
    record->time = h.ping_time;
    record->receive_time = scan.header.receive_time;
    record->ping_number = h.ping_number;
    for (int i = 0; i < 3; ++i) record->header_values[i] = scan.header.sonar_orientation[i];
    record->ping_rate = h.ping_rate;
    record->frequency = h.tx_frequency;
    record->bandwidth = h.bandwidth;
    record->pulse_length = h.pulse_length;
    record->tx_direction = float(h.tx_steering_angle * kRadToDeg);
    record->sound_velocity = h.sound_velocity;
    // The head's pulse length is in seconds.
    record->range_resolution =
        RangeResolution(ping_math::SoundVelocity(h.sound_velocity), h.bandwidth, double(h.pulse_length), h.sample_rate);
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageLock);
        // The record is complete before it is published. The old one moves to the retired slot,
        // and the next picture tries to reuse its pixels; if a view still holds them then, a new
        // image is made.
        m_retiredWc = std::move(m_latestWc);
        m_latestWc = record;
    }
    // Emitted after the lock is released, so the work of a directly connected slot does not block
    // other readers.
    emit WCReady();
}

void ImagePresenter::_ProcessBathy(const BATHY_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    if (m_bathyLimited && !_Due(m_nextBathy, m_bathyRate)) return;
    _MakeBathy(*packet->GetData());
}

void ImagePresenter::_MakeBathy(const BathyPoints& bathy) {
    const BathyHeader& h = bathy.header;
    const double c = ping_math::SoundVelocity(h.sound_velocity);
    // Range per sample, halved because the sound travels out and back: 1500 / (2 * 50000) = 0.015,
    // so sample 1000 lies at 15 metres.
    const double dr = c / (2.0 * h.sample_rate);
    auto record = std::make_shared<ProcessedBathyData>();
    for (const BathyPoint& p : bathy.GetSupplementaryOrMainPoints()) {
        // Points and classes are parallel lists, so each point pushed needs its class pushed with
        // it. With gates shown, one sounding adds three entries: itself, gate start (class 14) and
        // gate end (class 15).
        record->points.push_back(PolarPoint(p.sample * dr, p.angle));
        record->classes.push_back(p.quality);
        if (m_visualizeGates) {
            // The gate's start and end samples share the bytes 8 to 11 of a point.
            uint16_t gate[2];
            // Reads by byte offset, so a change to the layout of BathyPoint breaks this without a
            // compiler error.
            std::memcpy(gate, reinterpret_cast<const uint8_t*>(&p) + 8, sizeof(gate));
            record->points.push_back(PolarPoint(gate[0] * dr, p.angle));
            record->classes.push_back(14);
            record->points.push_back(PolarPoint(gate[1] * dr, p.angle));
            record->classes.push_back(15);
        }
    }
    for (int kind : {1, 2})
        for (const BathyPoint& p : bathy.points[size_t(kind)]) {
            // Points from these two lists get the fixed class 4 in place of their own quality.
            record->points.push_back(PolarPoint(p.sample * dr, p.angle));
            record->classes.push_back(4);
        }
    record->time = h.ping_time;
    record->ping_number = h.ping_number;
    record->ping_rate = h.ping_rate;
    record->record_angles[0] = bathy.angle_offset * kRadToDeg;
    record->record_angles[1] = bathy.compensation_value * kRadToDeg;
    record->range_resolution = RangeResolution(c, h.bandwidth, h.pulse_length, h.sample_rate);
    record->record_value = bathy.lost_ping_count;
    record->nadir_depth = bathy.GetNadirDepth() * dr;
    record->frequency = h.tx_frequency;
    record->bandwidth = h.bandwidth;
    // Stored in microseconds, so 0.0001 seconds becomes 100; the water-column record keeps the
    // header's value unchanged.
    record->pulse_length = float(double(h.pulse_length) * 1000000.0);
    record->header_angle = float(h.tx_steering_angle * kRadToDeg);
    record->sound_velocity = h.sound_velocity;
    {
        std::lock_guard<std::recursive_mutex> lock(m_bathyLock);
        m_latestBathy = record;
    }
    emit BathyReady();
}

void ImagePresenter::_ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) {
    if (!packet) return;
    try {
        _MakeSideScan(*packet);
    } catch (const std::exception& e) {
        s_log.warnStream() << "Sidescan image not made: " << e.what();
    }
}

void ImagePresenter::_MakeSideScan(const MassSideScan16uPacket& packet) {
    const int w = packet.width, h = packet.height;
    if (w <= 0 || h <= 0 || !packet.image) return;
    // The size here is a count of 16-bit samples, not of bytes as in the water-column check.
    if (uint64_t(packet.image->size()) < uint64_t(w) * uint64_t(h)) {
        s_log.warnStream() << "Sidescan image not made: " << packet.image->size() << " samples for " << w << " x "
                           << h;
        return;
    }
    auto record = std::make_shared<ProcessedSideScanData>();
    QImage spare;
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageLock);
        // Same cycle as for the water column, with a retired record of its own, so the two kinds
        // of picture do not compete for one spare.
        spare = TakeSpare(m_retiredSs);
    }
    {
        QMutexLocker lock(&m_colourLock);
        record->image = Colour16(reinterpret_cast<const uint8_t*>(packet.image->data()), 2, w, h,
                                 m_map16.GetColorTable(), std::move(spare));
    }
    record->start_time = packet.start_time;
    record->end_time = packet.end_time;
    record->sound_velocity = packet.sound_velocity;
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageLock);
        m_retiredSs = std::move(m_latestSs);
        m_latestSs = record;
    }
    emit SSReady();
}

void ImagePresenter::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (packet && packet->GetData()) {
        // Kept for RangeResolution, which reads the mode from it. The signal carries a hint with
        // all bits set.
        m_setup = packet->GetData();
        emit DisplaySetupChanged(m_setup, ~uint64_t(0));
    }
    SendToOutputs(packet);
}

void ImagePresenter::_ProcessSystemState(const STATE_PACKET& packet) {
    // State and status packets end here as signals; unlike scans and setups they are not passed to
    // the outputs.
    if (packet && packet->GetData()) emit SystemStateChanged(packet->GetData(), packet->GetHint());
}

void ImagePresenter::_ProcessSonarStatus(const SONAR_STATUS_PACKET& packet) {
    if (packet && packet->GetData()) emit SonarStatusChanged(packet->GetData(), packet->GetHint());
}

// All mask values start fully transparent, so only two of them show: 254 as opaque blue and 255 as
// opaque red.
MotionProcessPresenter::MotionProcessPresenter() : m_colours(256, 0u) {
    m_colours[254] = 0xFF0000FFu;
    m_colours[255] = 0xFFFF0000u;
}

MotionProcessPresenter::~MotionProcessPresenter() = default;

// Made anew only when the size changes. Callers must only read it, since copies already sent out
// share its pixels.
const QImage& MotionProcessPresenter::_Empty(int w, int h) {
    if (m_empty.width() != w || m_empty.height() != h) {
        QImage image(w, h, QImage::Format_Indexed8);
        if (image.isNull()) throw std::bad_alloc();
        image.setColorTable(m_colours);
        image.fill(0u);
        m_empty = std::move(image);
    }
    return m_empty;
}

QImage& MotionProcessPresenter::_Target(int w, int h) {
    // A view holds an image for a frame or two; a few kept images cover that.
    constexpr size_t kKept = 4;
    // An image whose pixels nobody else shares can be overwritten. The returned reference is for
    // immediate use: a later call may add to the list or replace the entry.
    for (QImage& kept : m_kept)
        if (kept.width() == w && kept.height() == h && kept.isDetached()) {
            // The last holder let go on another thread: its reads come before the writes here.
            std::atomic_thread_fence(std::memory_order_acquire);
            return kept;
        }
    QImage image(w, h, QImage::Format_Indexed8);
    if (image.isNull()) throw std::bad_alloc();
    image.setColorTable(m_colours);
    if (m_kept.size() < kKept) {
        m_kept.push_back(std::move(image));
        return m_kept.back();
    }
    // With all four still in use or of another size, the entries are replaced in turn. A view that
    // holds the old image keeps its pixels, because only the reference kept here is dropped.
    QImage& replaced = m_kept[m_nextReplaced];
    m_nextReplaced = (m_nextReplaced + 1) % m_kept.size();
    replaced = std::move(image);
    return replaced;
}

void MotionProcessPresenter::_ProcessScan(const SCAN_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const SonarScan& scan = *packet->GetData();
    const int w = scan.header.ping.beam_count, h = scan.header.ping.sample_count;
    if (w <= 0 || h <= 0) return;
    // The mask is read as one byte for each sample.
    if (uint64_t(scan.samples.size()) < uint64_t(w) * uint64_t(h)) return;
    const uint8_t* const mask = scan.samples.data();
    // The usual ping has no motion: its image is the kept empty one, shared and never copied into.
    const QImage* empty = nullptr;
    QImage* target = nullptr;
    try {
        if (!byte_scan::AnyNonZero(mask, size_t(w) * size_t(h)))
            empty = &_Empty(w, h);
        else
            target = &_Target(w, h);
    } catch (const std::bad_alloc&) {
        ImagePresenter::s_log.warnStream() << "Motion image not made: no memory for " << w << " x " << h;
        return;
    }
    if (empty) {
        emit MotionDetectImageReady(*empty);
        return;
    }
    // The target has no other holder, so asking for writable bits does not copy it.
    uchar* const bits = target->bits();
    const size_t step = size_t(target->bytesPerLine());
    // Qt pads indexed rows to a multiple of four bytes. A width of 640 needs no padding and is
    // copied in one go; 642 gives a step of 644 and goes row by row, or the picture would slant.
    if (step == size_t(w)) {
        std::memcpy(bits, mask, size_t(w) * size_t(h));
    } else {
        for (int row = 0; row < h; ++row)
            std::memcpy(bits + size_t(row) * step, mask + size_t(row) * size_t(w), size_t(w));
    }
    // A receiver that keeps a copy makes the image shared, and _Target then passes over it at the
    // next ping until the copy is gone.
    emit MotionDetectImageReady(*target);
}

#include "moc_ImagePresenter.cpp"
