#pragma once
// Gridding: georeferenced bathymetry points binned into square UTM cells with per-cell height
// and intensity statistics, handed to the grid database as one chunk every 3 s; the records
// shared by everything that grids.

#include "model/BathyPoints.h"
#include "model/ProcessPacketNodeBase.h"
#include "services/GeoreferencingSettings.h"

#include <QMetaType>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

class QTimer;

struct GridGeneratorParams {
    GridGeneratorParams();  // reads the georeferencing settings

    bool own_thread = true;
    int grid_line_id = 0;
    double bin_size = 1.0;  // metres; 0: no gridding for a recording request
    std::string name;
    std::string database_name = "pardo";
    std::string record_type;
    std::function<void(std::exception_ptr)> error_function;
    GeoreferencingSettings georeferencing;
};
Q_DECLARE_METATYPE(GridGeneratorParams)

struct GridCellKey {
    int16_t zone = 0;
    double northing = 0.0;  // lower-left corner
    double easting = 0.0;
};
bool operator<(const GridCellKey& a, const GridCellKey& b);

struct GridCellStats {
    int points_in_bin = 0;
    double min_height = 1.7976931348623157e308;
    double max_height = -1.7976931348623157e308;
    double sum_height = 0.0;
    double sum_height_squared = 0.0;
    double min_intensity = 3.4028234663852886e38;
    double max_intensity = -3.4028234663852886e38;
    double sum_intensity = 0.0;
    double sum_intensity_squared = 0.0;
};

struct Grid {
    std::string database_name;
    int grid_line_id = 0;
    bool is_last_chunk = false;
    std::map<GridCellKey, GridCellStats> cells;
    double first_ping_time = 0.0;  // seconds since 1970; 0: not yet set
    double last_ping_time = 0.0;

    // Adds the point to its cell; false (nothing added) for a point with a non-finite
    // coordinate, height or intensity.
    bool AddPoint(const GridPoint& point, double binSize);
};
Q_DECLARE_METATYPE(std::shared_ptr<Grid>)
Q_DECLARE_METATYPE(std::function<void()>)
Q_DECLARE_METATYPE(std::function<void(std::string)>)

namespace GridGeneration {
class GridGenerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class CreatingGridLineError : public GridGenerationError {
public:
    using GridGenerationError::GridGenerationError;
};
class CreatingGridGeneratorBranchError : public GridGenerationError {
public:
    CreatingGridGeneratorBranchError() : GridGenerationError("Failed creating grid generation branch") {}
    using GridGenerationError::GridGenerationError;
};
}  // namespace GridGeneration

// What became of the chunks of one grid line: the receiver of each chunk calls its completion or
// its failure callback. Any thread.
class GridWriteTally {
public:
    struct Counts {
        int sent = 0;
        int written = 0;
        int failed = 0;
        bool lastAnswered = false;  // the line's last chunk was written or failed
        std::string firstError;
    };
    // Counts a chunk as sent and gives the two callbacks that answer it.
    static std::pair<std::function<void()>, std::function<void(std::string)>> Send(
        const std::shared_ptr<GridWriteTally>& tally, bool lastChunk);
    Counts Get() const;
    // Waits until every chunk sent was answered; turn runs between short waits (the caller's
    // events, where the receiver lives on the caller's thread). False on timeout.
    bool WaitForAnswers(std::chrono::milliseconds timeout, const std::function<void()>& turn);

private:
    void _Answer(bool lastChunk, bool written, const std::string& error);
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    Counts m_counts;
};

class GridGeneratorNode : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    // Throws GridGeneration::GridGenerationError for a bin size that is not finite and positive.
    explicit GridGeneratorNode(const GridGeneratorParams& params, int chunkIntervalMs = 3000);
    ~GridGeneratorNode() override;

    // Sends the last chunk; from any thread.
    void Cleanup();
    // Points left out because of a non-finite value, since construction.
    int64_t GetSkippedPoints();
    // The answers to the chunks this node sent; outlives the node.
    std::shared_ptr<GridWriteTally> GetWriteTally() const { return m_tally; }
    // True when something receives the chunks (and so answers them).
    bool HasGridReceivers() const;

signals:
    void GridReady(std::shared_ptr<Grid> grid, std::function<void()> done = std::function<void()>(),
                   std::function<void(std::string)> failure = std::function<void(std::string)>());

private slots:
    void _Cleanup();
    void _OnTimer();

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    double m_binSize;
    QTimer* m_timer;
    std::shared_ptr<Grid> m_grid;
    std::shared_ptr<GridWriteTally> m_tally = std::make_shared<GridWriteTally>();
    std::mutex m_mutex;
    int64_t m_skipped = 0;
    int64_t m_skippedInChunk = 0;
};
