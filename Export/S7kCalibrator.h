#pragma once
// Calibration sources of the 7k records: the detection uncertainty table of record 7027.
// Log category "S7kCalibrator".

#include <QString>

#include <array>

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
