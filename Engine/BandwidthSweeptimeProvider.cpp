#include "Engine/BandwidthSweeptimeProvider.h"

#include "services/FilePath.h"
#include "services/SettingRange.h"
#include "services/SettingsStore.h"

#include <QFileInfo>

#include <log4cpp/Category.hh>

#include <stdexcept>

log4cpp::Category& BandwidthSweeptimeProvider::s_log = log4cpp::Category::getInstance("BandwidthSweeptimeProvider");

namespace {
// A head has a handful of frequencies and a few ranges each: far more is a damaged file.
constexpr int kMaxFrequencies = 256;
constexpr int kMaxRangesPerFrequency = 1024;
}  // namespace

void BandwidthSweeptimeProvider::ReadTable(SettingsStore& store) {
    std::vector<FrequencyEntry> table;
    const int frequencies = BeginBoundedReadArray(store, QStringLiteral("freq2rangebwst"), kMaxFrequencies);
    for (int i = 0; i < frequencies; ++i) {
        store.setArrayIndex(i);
        FrequencyEntry f{store.value(QStringLiteral("frequency")).toDouble(), {}};
        const int ranges = BeginBoundedReadArray(store, QStringLiteral("range2bwst"), kMaxRangesPerFrequency);
        for (int j = 0; j < ranges; ++j) {
            store.setArrayIndex(j);
            f.ranges.push_back({store.value(QStringLiteral("range")).toDouble(),
                                store.value(QStringLiteral("bandwidth")).toDouble(),
                                store.value(QStringLiteral("sweeptime")).toDouble()});
        }
        store.endArray();
        table.push_back(std::move(f));
    }
    store.endArray();
    m_table = std::move(table);
}

void BandwidthSweeptimeProvider::UseFallBackValues() {
    m_table = {{1000.0, {{10, 60, 200}, {20, 30, 500}, {50, 10, 500}, {1000, 0, 500}}}};
}

std::pair<double, double> BandwidthSweeptimeProvider::Lookup(double frequency, double range) const {
    for (const FrequencyEntry& f : m_table) {
        if (!(f.frequency > frequency)) continue;
        for (const RangeEntry& r : f.ranges)
            if (r.range > range) return {r.bandwidth, r.sweepTime};
    }
    return {0.0, 500.0};
}

std::unique_ptr<BandwidthSweeptimeProvider> OpenSurveyTypeTable() {
    const QString file = GetConfigFolder() + QStringLiteral("SurveyType.ini");
    if (!QFileInfo::exists(file)) throw std::runtime_error("SurveyType.ini file does not exist");
    SettingsPtr store = OpenIniFile(file);
    if (!store) throw std::runtime_error("SurveyType.ini could not be opened");
    auto table = std::make_unique<BandwidthSweeptimeProvider>();
    table->ReadTable(*store);
    return table;
}
