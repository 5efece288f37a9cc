#pragma once
// Table from (transmit frequency, range) to (bandwidth, sweep time), read from the survey-type
// INI file ("freq2rangebwst" array of frequencies, each with a "range2bwst" array).

#include <memory>
#include <utility>
#include <vector>

class SettingsStore;
namespace log4cpp {
class Category;
}

class BandwidthSweeptimeProvider {
public:
    struct RangeEntry {
        double range;      // m
        double bandwidth;  // kHz
        double sweepTime;  // microseconds
    };
    struct FrequencyEntry {
        double frequency;  // kHz
        std::vector<RangeEntry> ranges;
    };

    // Replaces the table by the store's arrays (an empty array gives an empty table).
    void ReadTable(SettingsStore& store);
    void UseFallBackValues();
    // The first entry with frequency > f and range > r (file order); (0.0, 500.0) when none.
    std::pair<double, double> Lookup(double frequency, double range) const;
    const std::vector<FrequencyEntry>& GetTable() const { return m_table; }

    static log4cpp::Category& s_log;

private:
    std::vector<FrequencyEntry> m_table;
};

// The survey-type table of the head state: "SurveyType.ini" of the configuration folder read
// into a new table. Throws std::runtime_error("SurveyType.ini file does not exist") when the
// file is missing.
std::unique_ptr<BandwidthSweeptimeProvider> OpenSurveyTypeTable();
