#include "Export/S7kCalibrator.h"

#include "services/FilePath.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <log4cpp/Category.hh>

#include <cmath>
#include <stdexcept>

namespace {
[[maybe_unused]] log4cpp::Category& logger = log4cpp::Category::getInstance("S7kCalibrator");
}  // namespace

// ---- detection table

S7kDetectionTable::S7kDetectionTable() { Read(GetConfigFolder() + QStringLiteral("data1.txt")); }

S7kDetectionTable::S7kDetectionTable(const QString& path) { Read(path); }

const S7kDetectionTable& S7kDetectionTable::Instance()
{
    static const S7kDetectionTable table;
    return table;
}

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
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() != kColumns)
                throw std::runtime_error("Line has incorrect number of columns");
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
        m_valid = false;
    }
}

float S7kDetectionTable::Lookup(double range, double angle) const
{
    if (!m_valid || range == 0.0 || !std::isfinite(range) || !std::isfinite(angle))
        return 0.0f;
    const int row = int(std::min(std::round(std::fabs(angle)), double(kRows - 1)));
    const auto& t = m_table[size_t(row)];
    const float u = float((range - 10.0) / 10.0);
    const double k = std::floor(u);
    float v;
    if (k < 0)
        v = t[0];
    else if (k <= 18) {
        const int i = int(k);
        v = (u - float(i)) * t[size_t(i) + 1] + (float(i) + 1.0f - u) * t[size_t(i)];
    } else
        v = t[kColumns - 1];
    return float(double(v) / range);
}
