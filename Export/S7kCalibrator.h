#pragma once
// Calibration sources of the 7k records: the backscatter calibration of record 7058 and the
// detection uncertainty table of record 7027. Log category "S7kCalibrator".

#include <QDomDocument>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SnippetScanBS;

// Backscatter calibration read from "CalibrationFiles/CalBSSdata.xml" of the settings folder.
class S7kCalibrator {
public:
    struct SgtEntry {
        float bandwidth = 0.0f;
        float frequency = 0.0f;
        int matched_filter = 0;
        float pulse_length = 0.0f;
    };
    // Footprint areas and backscatter strengths, one per snippet sample, beam after beam.
    using Result = std::pair<std::vector<float>, std::vector<float>>;

    S7kCalibrator();
    explicit S7kCalibrator(const QString& path);

    bool IsLoaded() const { return m_loaded; }
    void SetBeamGeometry(float receiveBeamWidth400kHz, float transmitBeamWidth, float nominalFrequency);
    // Chooses the nearest calibration and loads its tables; false when no file was loaded.
    bool SelectCalibration(float bandwidth, float frequency, bool matchedFilter, float pulseLength);
    // Empty vectors when the selected calibration has no tables (no value is made up);
    // std::invalid_argument when the snippet's vectors are shorter than its counts.
    Result ComputeBackscatter(const SnippetScanBS& snippets) const;

    const std::vector<SgtEntry>& GetSgtEntries() const { return m_sgt; }
    const std::vector<float>& GetSgaFrequencies() const { return m_sgaFrequencies; }
    const SgtEntry& GetSelectedSgt() const { return m_selected; }
    float GetSelectedSgaFrequency() const { return m_selectedSga; }
    const std::vector<double>& GetSga() const { return m_sgaTable; }
    const std::vector<double>& GetTet() const { return m_tetTable; }
    const std::vector<double>& GetSgtTable() const { return m_sgtTable; }
    double GetFs() const { return m_fs; }

private:
    void Read(const QString& path);
    void LoadSga();
    void LoadSgt();

    std::unique_ptr<QDomDocument> m_doc;
    bool m_loaded = false;
    std::vector<SgtEntry> m_sgt;
    std::vector<float> m_sgaFrequencies;
    float m_receiveBeamWidth = 0.5f;
    float m_transmitBeamWidth = 0.9f;
    float m_nominalFrequency = 400.0f;
    SgtEntry m_selected;
    float m_selectedSga = 0.0f;
    std::vector<double> m_sgaTable, m_tetTable, m_sgtTable;
    double m_fs = 0.0;
};

// 81 x 20 table: row = beam angle in whole degrees (0 to 80), column c = range 10 x (c + 1) m.
class S7kDetectionTable {
public:
    static constexpr int kRows = 81;
    static constexpr int kColumns = 20;

    // Reads "data1.txt" of the configuration folder.
    S7kDetectionTable();
    explicit S7kDetectionTable(const QString& path);

    // The process-wide table, read on first use.
    static const S7kDetectionTable& Instance();

    bool IsValid() const { return m_valid; }
    // Uncertainty at a range (m) and beam angle (degrees), divided by the range; 0 when the
    // table is invalid or the range is 0.
    float Lookup(double range, double angleDegrees) const;

private:
    void Read(const QString& path);
    std::array<std::array<float, kColumns>, kRows> m_table{};
    bool m_valid = false;
};

struct MsbSettings;

// The receive and transmit beam widths (radians) and nominal frequency of the head's part number,
// set on each calibrator.
void SetCalibratorBeamGeometry(const std::shared_ptr<S7kCalibrator> (&calibrators)[3], const std::string& partNumber);
// Calibrators 1 and 2 select the calibrations of the two multi-frequency sets (kHz and µs in the
// setup).
void SelectMsbCalibrations(const std::shared_ptr<S7kCalibrator> (&calibrators)[3], const MsbSettings& msb);
