#pragma once
// The two modes without windows. The headless mode connects the sonar whose connection data an
// earlier run stored and runs the event loop on the console, so other software drives the head
// through the remote services. The grid mode replays one recording through the grid branch into
// the grid database and ends with an exit code. Messages go to standard output and error.
// Main thread only.

#include "remote/BranchProviderBase.h"
#include "remote/PostgresWriter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QTimer;

namespace zelk_gui_facade {
class Veduru;
}

class HeadlessMode {
public:
    // pingReportMs: interval of the "Pings: " line.
    explicit HeadlessMode(const QStringList& arguments, int pingReportMs = kPingReportMs);
    ~HeadlessMode();

    static constexpr int kPingReportMs = 10000;

    // The event loop's value, or -1 when no usable settings file is named.
    int Run();

    // The sonar id a settings file name stands for ("settings_sonarid_<id>.ini"), empty when the
    // name lacks the prefix.
    static QString SonarIdFromFileName(const QString& fileName);

private:
    void _OnVeduruChanged();
    void _ReportPings();

    QStringList m_arguments;
    int m_pingReportMs;
    std::shared_ptr<zelk_gui_facade::Veduru> m_veduru;
    QString m_sonarId;
    bool m_connectedShown = false;
    int m_watchedProtege = -1;
    uint64_t m_pings = 0;
    QTimer* m_pingTimer = nullptr;
};

struct PardoProcessArguments {
    double binSize = 0.5;
    QString path;
    bool success = false;
};

// Reads "-pardo_process <recording> [-grid_size <metres>]"; logs to "PardoProcessingMode".
PardoProcessArguments ParsePardoProcessArguments(QStringList arguments);

// The grid line name of a recording path: its first "yyyy-MM-dd-hh_mm_ss", else "Unknown".
QString GridLineNameOf(const QString& recordingPath);

class PardoProcessingMode : public BranchProviderBase {
public:
    PardoProcessingMode(const QString& recordingPath, double binSize);
    ~PardoProcessingMode() override;

    // 0 when the recording was gridded, -1 otherwise.
    int Run();

    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& params) override;

private:
    QString m_recordingPath;
    double m_binSize;
    PostgresWriter m_writer;
    bool m_lineFailed = false;
};
