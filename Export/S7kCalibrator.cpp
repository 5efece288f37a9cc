/*
 * Reads a calibration XML into a kept document and an index of its settings, then decodes the
 * tables of the setting nearest to the sonar's current one each time a new selection is made. The
 * backscatter computation combines those tables with the beam widths and the ping header to give a
 * footprint area and a strength per sample. It returns nothing until a selection has filled the
 * tables, so selecting comes first. Apart from that, a text table of detection uncertainties is
 * read whole and interpolated over range. Two free functions at the end pass the beam geometry and
 * the two band setups to an array of three calibrators.
 */
#include "Export/S7kCalibrator.h"

#include "Export/S7kSettingsRecords.h"
#include "model/SideScan.h"
#include "model/SonarSetupData.h"
#include "services/FilePath.h"
#include "services/SonarModelCatalogue.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {
log4cpp::Category& s_s7kCalibratorLog = log4cpp::Category::getInstance("S7kCalibrator");

// Qt writes 0 to v when the text is no number, so the result must be checked before v is used. The
// decimal sign is a point whatever the user's locale.
bool ToFloat(const QString& text, float& v)
{
    bool ok = false;
    v = text.toFloat(&ok);
    return ok;
}

// The decoded bytes are taken as raw 8-byte doubles in the machine's own byte order. A remainder
// shorter than 8 bytes is dropped: 20 bytes give 2 values. Empty text gives an empty vector, which
// ComputeBackscatter treats as a missing table.
std::vector<double> DecodeDoubles(const QString& base64)
{
    const QByteArray bytes = QByteArray::fromBase64(base64.trimmed().toLatin1());
    std::vector<double> v(size_t(bytes.size()) / 8);
    if (!v.empty()) std::memcpy(v.data(), bytes.constData(), v.size() * 8);
    return v;
}

// Element children of a node, in document order.
std::vector<QDomElement> ChildElements(const QDomElement& parent)
{
    std::vector<QDomElement> out;
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement()) out.push_back(n.toElement());
    return out;
}

// out is written only after all four attributes are present and numeric, so a rejected element
// leaves no half-filled entry.
bool ReadSgtAttributes(const QDomElement& e, S7kCalibrator::SgtEntry& out)
{
    float bw, freq, mf, pl;
    if (!e.hasAttribute("BW") || !e.hasAttribute("FREQ") || !e.hasAttribute("MF") || !e.hasAttribute("PL"))
        return false;
    if (!ToFloat(e.attribute("BW"), bw) || !ToFloat(e.attribute("FREQ"), freq) || !ToFloat(e.attribute("MF"), mf) ||
        !ToFloat(e.attribute("PL"), pl))
        return false;
    out.bandwidth = bw;
    out.frequency = freq;
    // Parsed as a float and cut to a whole number, so "1" and "1.0" both give 1.
    out.matched_filter = int(mf);
    out.pulse_length = pl;
    return true;
}

}  // namespace

// ---- backscatter calibration

S7kCalibrator::S7kCalibrator() { Read(GetCalibrationFilePath()); }

S7kCalibrator::S7kCalibrator(const QString& path) { Read(path); }

// Each early return leaves m_loaded false, which makes SelectCalibration refuse. Only the list of
// available settings is gathered here; LoadSga and LoadSgt decode the large tables when a setting
// is chosen.
void S7kCalibrator::Read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        s_s7kCalibratorLog.info("Not able to open file: %s", path.toLocal8Bit().constData());
        return;
    }
    auto doc = std::make_unique<QDomDocument>(QStringLiteral("calib"));
    if (!doc->setContent(&f)) {
        s_s7kCalibratorLog.warn("Not able to parse file: %s", path.toLocal8Bit().constData());
        return;
    }
    // Kept for the object's lifetime, because the table loaders search it again at each new
    // selection.
    m_doc = std::move(doc);
    // The search covers the whole document at any depth and respects case, so the "sga" table
    // nodes don't count as "SGA" sections.
    const QDomNodeList sga = m_doc->elementsByTagName(QStringLiteral("SGA"));
    if (sga.size() != 1) {
        s_s7kCalibratorLog.warn("Incorrect number SGA elements found: %d", sga.size());
        return;
    }
    for (const QDomElement& e : ChildElements(sga.at(0).toElement())) {
        float v;
        if (e.hasAttribute("FREQ") && ToFloat(e.attribute("FREQ"), v))
            m_sgaFrequencies.push_back(v);
    }
    const QDomNodeList sgt = m_doc->elementsByTagName(QStringLiteral("SGT"));
    if (sgt.size() != 1) {
        s_s7kCalibratorLog.warn("Incorrect number SGT elements found: %d", sgt.size());
        return;
    }
    // Elements with a missing or unreadable attribute are left out and can't be selected later.
    for (const QDomElement& e : ChildElements(sgt.at(0).toElement())) {
        SgtEntry entry;
        if (ReadSgtAttributes(e, entry))
            m_sgt.push_back(entry);
    }
    // Reached only when both sections were found exactly once. Either list may still be empty, and
    // SelectCalibration checks for that.
    m_loaded = true;
}

// Only stored: the next ComputeBackscatter reads these values, and no table depends on them.
void S7kCalibrator::SetBeamGeometry(float receive, float transmit, float nominal)
{
    m_receiveBeamWidth = receive;
    m_transmitBeamWidth = transmit;
    m_nominalFrequency = nominal;
}

// Makes two separate choices: the SGT entry by a weighted distance over all four parameters, the
// SGA setting by frequency alone. m_selected holds the entry found, not the request, so a request
// lying between entries is searched again at each call.
bool S7kCalibrator::SelectCalibration(float bandwidth, float frequency, bool matchedFilter, float pulseLength)
{
    if (!m_loaded)
        return false;
    const int mf = matchedFilter ? 1 : 0;
    if (bandwidth != m_selected.bandwidth || frequency != m_selected.frequency || mf != m_selected.matched_filter ||
        pulseLength != m_selected.pulse_length) {
        const SgtEntry* best = nullptr;
        double bestCost = 0.0;
        for (const SgtEntry& e : m_sgt) {
            // The weights rank the parameters. In Hz and seconds, 10 kHz off in frequency costs
            // 10000 x 1000 / 400000 = 25, 8 kHz off in bandwidth costs 10, and 50 µs off in pulse
            // length costs 1, as much as a matched-filter mismatch.
            const double cost = std::fabs(double(e.pulse_length) - double(pulseLength)) * 10.0 / 0.0005 +
                                std::fabs(double(e.matched_filter - mf)) +
                                std::fabs(double(e.bandwidth) - double(bandwidth)) * 100.0 / 80000.0 +
                                std::fabs(double(e.frequency) - double(frequency)) * 1000.0 / 400000.0;
            // The strict comparison keeps the earlier entry of the file when two cost the same.
            if (!best || cost < bestCost) {
                best = &e;
                bestCost = cost;
            }
        }
        if (best) {
            m_selected = *best;
            LoadSgt();
        }
    }
    // The emptiness check guards front() below. On equal distance the earlier frequency stays
    // chosen.
    if (frequency != m_selectedSga && !m_sgaFrequencies.empty()) {
        float best = m_sgaFrequencies.front();
        for (float f : m_sgaFrequencies)
            if (std::fabs(double(f) - double(frequency)) < std::fabs(double(best) - double(frequency)))
                best = f;
        m_selectedSga = best;
        LoadSga();
    }
    // True says only that a file was loaded, not that tables were found for the choice.
    return true;
}

// Finds the setting whose frequency is exactly m_selectedSga. Exact float comparison works because
// that value came from the same attribute through the same conversion.
void S7kCalibrator::LoadSga()
{
    if (!m_doc) {
        s_s7kCalibratorLog.info("No DOM");
        return;
    }
    const QDomNodeList sga = m_doc->elementsByTagName(QStringLiteral("SGA"));
    if (sga.size() != 1) {
        s_s7kCalibratorLog.warn("Incorrect no of SGA nodes");
        return;
    }
    for (const QDomElement& e : ChildElements(sga.at(0).toElement())) {
        float f;
        if (e.tagName() != QLatin1String("Setting") || !ToFloat(e.attribute("FREQ"), f) || f != m_selectedSga)
            continue;
        const QDomNodeList gains = e.elementsByTagName(QStringLiteral("sga"));
        if (gains.size() != 1) {
            s_s7kCalibratorLog.error("Incorrect number of sga nodes:%d", gains.size());
            continue;
        }
        const QDomNodeList angles = e.elementsByTagName(QStringLiteral("tet"));
        if (angles.size() != 1) {
            s_s7kCalibratorLog.error("Incorrect number of tet nodes: %d", angles.size());
            continue;
        }
        // Both nodes are known to exist before either table is replaced, so gains and angles come
        // from the same setting. With several settings of one frequency the last one wins.
        m_sgaTable = DecodeDoubles(gains.at(0).toElement().text());
        m_tetTable = DecodeDoubles(angles.at(0).toElement().text());
    }
}

// Works like LoadSga, but matches all four parameters of m_selected, which is a copy of an entry
// parsed by the same ReadSgtAttributes.
void S7kCalibrator::LoadSgt()
{
    if (!m_doc) {
        s_s7kCalibratorLog.info("No DOM");
        return;
    }
    const QDomNodeList sgt = m_doc->elementsByTagName(QStringLiteral("SGT"));
    if (sgt.size() != 1) {
        s_s7kCalibratorLog.warn("Incorrect no of SGT nodes");
        return;
    }
    for (const QDomElement& e : ChildElements(sgt.at(0).toElement())) {
        SgtEntry a;
        if (e.tagName() != QLatin1String("Setting") || !ReadSgtAttributes(e, a))
            continue;
        if (a.bandwidth != m_selected.bandwidth || a.frequency != m_selected.frequency ||
            a.matched_filter != m_selected.matched_filter || a.pulse_length != m_selected.pulse_length)
            continue;
        const QDomNodeList fs = e.elementsByTagName(QStringLiteral("Fs"));
        if (fs.size() != 1) {
            s_s7kCalibratorLog.error("Incorrect number of Fs nodes:%d", fs.size());
            continue;
        }
        const QDomNodeList table = e.elementsByTagName(QStringLiteral("sgt"));
        if (table.size() != 1) {
            s_s7kCalibratorLog.error("Incorrect number of sgt nodes:%d", table.size());
            continue;
        }
        bool ok = false;
        const double v = fs.at(0).toElement().text().trimmed().toDouble(&ok);
        // An unreadable rate becomes 0, and ComputeBackscatter then uses the first table value for
        // every sample.
        m_fs = ok ? v : 0.0;
        m_sgtTable = DecodeDoubles(table.at(0).toElement().text());
    }
}

// The packet is validated before the tables are looked at, so a malformed one throws even without
// a calibration. Input samples are stored ping sample by ping sample, output beam by beam: with
// 256 beams and 100 samples, sample 3 of beam 2 is read at 3 x 256 + 2 = 770 and written at 2 x
// 100 + 3 = 203.
S7kCalibrator::Result S7kCalibrator::ComputeBackscatter(const SnippetScanBS& bs) const
{
    if (!bs.GetScan())
        throw std::invalid_argument("Snippet backscatter record without its snippet scan");
    const SnippetScan& scan = *bs.GetScan();
    const PingHeader& p = scan.GetHeader().ping;
    // A negative count would turn into a huge size_t in the conversion below.
    if (p.beam_count < 0 || p.sample_count < 0)
        throw std::invalid_argument("Snippet scan with negative counts");
    const size_t n = size_t(p.beam_count), m = size_t(p.sample_count);
    if (scan.GetBeamAngles().size() < n || scan.GetWindowStart().size() < n || scan.GetBottomSample().size() < n)
        throw std::invalid_argument("Snippet scan of " + std::to_string(n) + " beams with shorter beam vectors");
    // Multiplied in 64 bits so that the product can't wrap where size_t has 32.
    if (uint64_t(bs.GetSamples().size()) < uint64_t(n) * uint64_t(m))
        throw std::invalid_argument("Snippet backscatter holds " + std::to_string(bs.GetSamples().size()) +
                                    " samples, " + std::to_string(uint64_t(n) * m) + " needed");
    Result out;
    if (m_tetTable.empty() || m_sgaTable.empty() || m_sgtTable.empty() || n == 0 || m == 0)
        return out;  // no calibration values: nothing is made up

    // A sound velocity of 0 or NaN is replaced by 1500 m/s, and a negative one counts by its
    // magnitude.
    const double c = std::fabs(double((p.sound_velocity == 0.0f || std::isnan(p.sound_velocity)) ? 1500.0f
                                                                                                   : p.sound_velocity));
    const double fs = p.sample_rate, f = p.tx_frequency;
    // The effective pulse length is the shorter of 1 / bandwidth and the pulse itself: 80 kHz and
    // 500 µs give 12.5 µs, so h is 1500 x 0.0000125 / 2 = 0.0094 m. A bandwidth of 0 makes the
    // first term infinite and leaves the pulse length.
    const double tau = std::min(std::fabs(1.0 / double(p.bandwidth)), double(p.pulse_length));
    const double h = c * tau / 2.0;
    const double phiT = double(m_nominalFrequency) * double(m_transmitBeamWidth) / f;
    // Beam width grows as frequency falls. The receive width is given for 400 kHz, so at 200 kHz
    // it doubles.
    const double phiR = double(m_receiveBeamWidth) * 400000.0 / f;
    auto& areas = out.first;
    auto& strengths = out.second;
    areas.resize(n * m);
    strengths.resize(n * m);
    const std::vector<float>& samples = bs.GetSamples();
    // The angle and gain tables may differ in length; an index below the shorter one is valid in
    // both.
    const size_t usable = std::min(m_tetTable.size(), m_sgaTable.size());
    for (size_t i = 0; i < n; ++i) {
        const double theta = scan.GetBeamAngles()[i];
        // Samples count two-way travel time, hence the 2: sample 1000 at 78125 Hz and 1500 m/s
        // lies at 9.6 m.
        const double R = double(scan.GetBottomSample()[i]) * c / (2.0 * fs);
        // Steering widens the receive beam by 1 / cos(theta); the width is capped at 0.08726646
        // rad, which also bounds it near 90 degrees.
        const double phi = std::min(phiR / std::fabs(std::cos(theta)), 0.08726646);
        // The footprint is limited by the pulse at slanted beams and by the beam near nadir. At
        // theta 0 the pulse term is infinite, so the beam term is taken.
        const double X = std::min(std::fabs(h / std::sin(theta)), std::fabs(phi * R / std::cos(theta)));
        const double A = X * R * phiT;

        const double d = theta * 57.29578;
        // Nearest angle in degrees. lower_bound needs m_tetTable in ascending order and gives the
        // first entry not below d; the step back takes the entry before it unless that one is
        // farther. With entries 10 and 12 and d = 11 the tie goes to 10.
        size_t k = size_t(std::lower_bound(m_tetTable.begin(), m_tetTable.end(), d) - m_tetTable.begin());
        k = std::min(k, usable - 1);
        const double before = k == 0 ? m_tetTable[0] : m_tetTable[k - 1];
        if (!(std::fabs(before - d) > std::fabs(m_tetTable[k] - d)) && k > 0)
            --k;
        const double G = m_sgaTable[k];
        const double areaTerm = 10.0 * std::log10(A);
        for (size_t j = 0; j < m; ++j) {
            // Converts the sample's position in the ping to the table's own rate, rounded up. With
            // m_fs half of fs, window start 100 and j = 21 give 60.5 and so index 61.
            const double x = double(j + scan.GetWindowStart()[i]) * m_fs / fs;
            const double qd = std::ceil(x);
            // Clamped while still a double, since casting an out-of-range value to size_t is
            // undefined. Samples past the table use its last value, and a non-finite position uses
            // the first.
            const size_t q = size_t(std::clamp(std::isfinite(qd) ? qd : 0.0, 0.0, double(m_sgtTable.size() - 1)));
            const double a = samples[j * n + i];
            // The area is the same for the whole beam but repeated, as Result holds one value per
            // sample.
            areas[i * m + j] = float(A);
            // In decibels: amplitude 100, G = 10, a table value of 20 and an area of 0.01 give 40
            // - 10 - 20 + 20 = 30.
            strengths[i * m + j] = float(20.0 * std::log10(a) - G - m_sgtTable[q] - areaTerm);
        }
    }
    return out;
}

// ---- detection table

S7kDetectionTable::S7kDetectionTable() { Read(GetConfigFolder() + QStringLiteral("data1.txt")); }

S7kDetectionTable::S7kDetectionTable(const QString& path) { Read(path); }

// The static is built once, even with several threads calling, and is const afterwards. A file
// changed after the first call isn't read again.
const S7kDetectionTable& S7kDetectionTable::Instance()
{
    static const S7kDetectionTable table;
    return table;
}

// A missing file counts as a valid table of zeros, a malformed one as invalid. Lookup gives 0 in
// both cases; IsValid tells them apart. The exceptions thrown here don't leave the method.
void S7kDetectionTable::Read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_valid = true;  // all zero: every lookup gives 0
        return;
    }
    try {
        QTextStream in(&f);
        int row = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1String("//")))
                continue;
            // Runs of spaces count as one separator, so columns may be padded; tabs don't
            // separate.
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() != kColumns)
                throw std::runtime_error("Line has incorrect number of columns");
            // Checked before the row is stored, so that a file with too many lines can't write
            // past the table.
            if (row >= kRows)
                throw std::runtime_error("Incorrect number of row");
            for (int c = 0; c < kColumns; ++c) {
                bool ok = false;
                const float v = parts[c].toFloat(&ok);
                if (!ok)
                    throw std::runtime_error("Couldn't convert QString to float");
                m_table[size_t(row)][size_t(c)] = v;
            }
            ++row;
        }
        if (row != kRows)
            throw std::runtime_error("Incorrect number of row");
        m_valid = true;
    } catch (const std::exception&) {
        // Rows read before the error stay in m_table, but Lookup ignores them while m_valid is
        // false.
        m_valid = false;
    }
}

float S7kDetectionTable::Lookup(double range, double angle) const
{
    if (!m_valid || range == 0.0 || !std::isfinite(range) || !std::isfinite(angle))
        return 0.0f;
    // The table is symmetric in angle: -45.6 uses row 46, and anything beyond 80 degrees uses row
    // 80.
    const int row = int(std::min(std::round(std::fabs(angle)), double(kRows - 1)));
    const auto& t = m_table[size_t(row)];
    // Column position, with 10 m at 0. A range of 25 m gives 1.5, so the value is half of column 1
    // (20 m) and half of column 2 (30 m). Below 10 m the first column holds, from 200 m on the
    // last.
    const float u = float((range - 10.0) / 10.0);
    const double k = std::floor(u);
    float v;
    if (k < 0)
        v = t[0];
    else if (k <= 18) {
        // Cast only once k is known to be 0 to 18, which also keeps column i + 1 inside the table.
        const int i = int(k);
        v = (u - float(i)) * t[size_t(i) + 1] + (float(i) + 1.0f - u) * t[size_t(i)];
    } else
        v = t[kColumns - 1];
    return float(double(v) / range);
}

// Needs three non-null calibrators. Both widths are converted from degrees, as ComputeBackscatter
// works in radians.
void SetCalibratorBeamGeometry(const std::shared_ptr<S7kCalibrator> (&calibrators)[3], const std::string& partNumber)
{
    constexpr float kDegToRad = 0.017453292f;
    const float rx = S7kDataDefinitions::ReceiveBeamWidthByPartNumber(partNumber) * kDegToRad;
    const float tx = GetBeamWidthByOption(QString::fromStdString(partNumber)) * kDegToRad;
    const float nominal = S7kDataDefinitions::NominalFrequencyByPartNumber(partNumber);
    for (const auto& c : calibrators)
        c->SetBeamGeometry(rx, tx, nominal);
}

// Calibrator 0 isn't touched. The factors bring the setup to the units of the calibration entries:
// 400 kHz becomes 400000 Hz and 500 µs becomes 0.0005 s. Both sets are looked up as
// matched-filtered.
void SelectMsbCalibrations(const std::shared_ptr<S7kCalibrator> (&calibrators)[3], const MsbSettings& msb)
{
    calibrators[1]->SelectCalibration(msb.set1.bandwidth * 1000.0f, msb.set1.frequency * 1000.0f, true,
                                      msb.set1.sweep_time / 1000000.0f);
    calibrators[2]->SelectCalibration(msb.set2.bandwidth * 1000.0f, msb.set2.frequency * 1000.0f, true,
                                      msb.set2.sweep_time / 1000000.0f);
}
