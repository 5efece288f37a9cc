/*
 * Expands colour stops into a flat lookup table. Load(), SetGradient() and _SetDefault() replace
 * the stop list, SetRange() moves the index window, and _Rebuild() then writes the colours. Stops
 * keep positions from 0 to 1, independent of the table size, so a new range needs no reload.
 * Parsing does not fail: a number that cannot be read counts as 0.
 */
#include "app/colourmaps/ColourMap.h"

#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>

namespace {
log4cpp::Category& s_colourMapLog = log4cpp::Category::getInstance("ColourMap");

double ReadNumber(QString token) {
    bool ok = false;
    const double v = token.toDouble(&ok);
    return (ok && std::isfinite(v)) ? v : 0.0;
}

double Token(const QStringList& tokens, int index) {
    return index < tokens.size() ? ReadNumber(tokens[index]) : 0.0;
}

int32_t Channel(double fraction) {
    const double v = fraction * 255.0;
    // The negated test sends NaN to 0 as well. Truncation below means 0.5 becomes 127, not 128.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return int32_t(v);  // truncated
}

// Channels must already lie in 0 to 255, as red is not masked. Example: (255, 128, 0) gives
// 0xFFFF8000.
uint32_t Argb(int32_t r, int32_t g, int32_t b) {
    return 0xFF000000u + uint32_t(r) * 65536u + ((uint32_t(g) * 256u) & 0xFF00u) + (uint32_t(b) & 0xFFu);
}
}  // namespace

ColourMap::ColourMap(int bits) {
    bits = std::clamp(bits, 1, 16);
    m_size = int32_t(1) << bits;
    m_upper = m_size - 1;
    m_table.assign(size_t(m_size), 0u);
    _SetDefault();
}

void ColourMap::_SetDefault() {
    m_stops = {ColourMapStop{0.0, 0, 0, 0}, ColourMapStop{1.0, 255, 255, 255}};
    _Rebuild();
}

// Tokens are found by index, so single spaces must separate them. "[0.5 color rgbt <1.0, 0.5, 0,
// 0>]" has red in token 3, green in 4 and blue in 5, giving position 0.5 and colour (255, 127, 0);
// the fourth number is ignored.
ColourMapStop ColourMap::ParseStopLine(const QString& line) {
    const QStringList tokens = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    ColourMapStop stop;
    QString t0 = tokens.value(0);
    stop.position = std::clamp(ReadNumber(t0.remove(QLatin1Char('['))), 0.0, 1.0);
    QString t3 = tokens.value(3);
    t3.remove(QLatin1Char('<')).remove(QLatin1Char(','));
    stop.red = Channel(ReadNumber(t3));
    QStringList rest = tokens;
    for (int i = 4; i <= 5 && i < rest.size(); ++i) rest[i].remove(QLatin1Char(','));
    stop.green = Channel(Token(rest, 4));
    stop.blue = Channel(Token(rest, 5));
    return stop;
}

void ColourMap::Load(const QString& path) {
    m_stops.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        s_colourMapLog.errorStream() << "Unable to open colourmap at " << path.toLocal8Bit().constData();
        _SetDefault();
        return;
    }
    QTextStream in(&file);
    QString last;
    bool haveLast = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Skips a stop line equal to the previous stop line. Other lines do not update last, so a
        // comment between two equal stops does not keep the second.
        if (!line.startsWith(QLatin1Char('[')) || (haveLast && line == last)) continue;
        last = line;
        haveLast = true;
        m_stops.push_back(ParseStopLine(line));
    }
    if (m_stops.empty()) {
        s_colourMapLog.errorStream() << "No colour stops in colourmap at " << path.toLocal8Bit().constData();
        _SetDefault();
        return;
    }
    _Rebuild();
}

void ColourMap::SetGradient(int r1, int g1, int b1, int r2, int g2, int b2) {
    auto c = [](int v) { return int32_t(std::clamp(v, 0, 255)); };
    m_stops = {ColourMapStop{0.0, c(r1), c(g1), c(b1)}, ColourMapStop{1.0, c(r2), c(g2), c(b2)}};
    _Rebuild();
}

void ColourMap::SetRange(int lower, int upper) {
    lower = std::clamp(lower, 0, m_size - 1);
    // Clamped against the lower bound already corrected, so the spread in _Rebuild() cannot be
    // negative.
    upper = std::clamp(upper, lower, m_size - 1);
    if (lower == m_lower && upper == m_upper) return;
    m_lower = lower;
    m_upper = upper;
    _Rebuild();
}

void ColourMap::_Rebuild() {
    if (m_stops.empty()) return;
    const ColourMapStop& first = m_stops.front();
    for (int32_t i = 0; i < m_lower; ++i) m_table[size_t(i)] = Argb(first.red, first.green, first.blue);
    const double spread = double(m_upper - m_lower);
    for (size_t k = 1; k < m_stops.size(); ++k) {
        const ColourMapStop& p = m_stops[k - 1];
        const ColourMapStop& c = m_stops[k];
        // Positions lie in 0..1, so both indices stay within lower..upper.
        const uint32_t d = uint32_t(std::floor(spread * p.position + 0.5));
        const uint32_t e = uint32_t(std::floor(spread * c.position + 0.5));
        // Stops that round to the same index add no entries, which also keeps e - d from being a
        // zero divisor.
        if (e <= d) continue;
        // Half-open: the entry at e belongs to the next pair, or to the closing loop that starts
        // at m_upper.
        for (uint32_t j = d; j < e; ++j) {
            const double u = double(j - d) / double(e - d);
            // floor(x + 0.5) also rounds falling channels to the nearest value: -2.6 becomes -3,
            // where a plain cast would give -2.
            const int32_t r = p.red + int32_t(std::floor((c.red - p.red) * u + 0.5));
            const int32_t g = p.green + int32_t(std::floor((c.green - p.green) * u + 0.5));
            const int32_t b = p.blue + int32_t(std::floor((c.blue - p.blue) * u + 0.5));
            m_table[size_t(m_lower) + j] = Argb(r, g, b);
        }
    }
    const ColourMapStop& lastStop = m_stops.back();
    for (int32_t i = m_upper; i < m_size; ++i) m_table[size_t(i)] = Argb(lastStop.red, lastStop.green, lastStop.blue);
}

QString ColourMapFilePath(const QString& name) {
    if (!CheckPathComponent(name, "colour map name")) return QString();
    return GetColourMapsFolder() + name + QStringLiteral(".povray");
}
