/*
 * Bins georeferenced points into square cells and hands the result on in chunks whose answers are
 * tallied. Packet processing adds to the current grid under the node's mutex; the timer emits that
 * grid and continues with an empty one for the same grid line. A cell hit in several intervals
 * thus appears in several chunks, each with partial statistics. Cleanup emits the remaining grid
 * flagged as last, and the tally lets a caller wait for the answers.
 */
#include "remote/nodes/GridGenerator.h"

#include "services/SettingsKeys.h"

#include <QMetaMethod>
#include <QThread>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {
log4cpp::Category& GridGeneratorLog() { return log4cpp::Category::getInstance("GridGeneratorNode"); }

// Queued connections look up argument types at run time, so the types carried by the signal are
// registered by name.
[[maybe_unused]] const int kParamsType = qRegisterMetaType<GridGeneratorParams>("GridGeneratorParams");
[[maybe_unused]] const int kGridType = qRegisterMetaType<std::shared_ptr<Grid>>("std::shared_ptr<Grid>");
[[maybe_unused]] const int kDoneType = qRegisterMetaType<std::function<void()>>("std::function<void ()>");
[[maybe_unused]] const int kFailureType =
    qRegisterMetaType<std::function<void(std::string)>>("std::function<void (std::string)>");
}  // namespace

GridGeneratorParams::GridGeneratorParams() {
    if (auto settings = ReadGeoreferencingSettings()) georeferencing = *settings;
}

bool operator<(const GridCellKey& a, const GridCellKey& b) {
    // Iterating a grid's cells goes zone by zone, then from south to north, and from west to east
    // within a row.
    return std::tie(a.zone, a.northing, a.easting) < std::tie(b.zone, b.northing, b.easting);
}

bool Grid::AddPoint(const GridPoint& point, double b) {
    const GridPoint p = point;  // packed record: read the fields by value
    // Tested before the cell lookup: a NaN in the key would break the ordering the map relies on,
    // and a NaN height or intensity would spoil the cell's sums for good.
    if (!std::isfinite(p.northing) || !std::isfinite(p.easting) || !std::isfinite(p.z) || !std::isfinite(p.value))
        return false;
    GridCellKey key;
    key.zone = p.zone;
    // floor rounds towards minus infinity, so cells have equal width on both sides of zero: with b
    // = 0.5, 10.7 gives 10.5 and -0.2 gives -0.5. A point on an edge belongs to the cell that
    // starts there.
    key.northing = std::floor(p.northing / b) * b;
    key.easting = std::floor(p.easting / b) * b;
    // A new cell starts with its minima and maxima at opposite extremes, so the first point sets
    // both.
    GridCellStats& c = cells[key];
    ++c.points_in_bin;
    const double h = p.z, v = p.value;
    if (h < c.min_height) c.min_height = h;
    if (h > c.max_height) c.max_height = h;
    c.sum_height += h;
    // Count, sum and sum of squares are enough for mean and variance: heights 2 and 4 give 6 and
    // 20, so mean 3 and variance 20 / 2 - 9 = 1.
    c.sum_height_squared += h * h;
    if (v < c.min_intensity) c.min_intensity = v;
    if (v > c.max_intensity) c.max_intensity = v;
    c.sum_intensity += v;
    c.sum_intensity_squared += v * v;
    return true;
}

GridGeneratorNode::GridGeneratorNode(const GridGeneratorParams& params, int chunkIntervalMs)
    : m_binSize(params.bin_size), m_timer(new QTimer(this)), m_grid(std::make_shared<Grid>()) {
    if (!std::isfinite(m_binSize) || !(m_binSize > 0.0))
        throw GridGeneration::GridGenerationError("Grid bin size must be a positive number of metres, not " +
                                                  std::to_string(m_binSize));
    m_grid->database_name = params.database_name;
    m_grid->grid_line_id = params.grid_line_id;
    connect(m_timer, &QTimer::timeout, this, &GridGeneratorNode::_OnTimer);
    m_timer->start(chunkIntervalMs);
}

GridGeneratorNode::~GridGeneratorNode() = default;

bool GridGeneratorNode::HasGridReceivers() const {
    // A chunk sent without a receiver is never answered, and WaitForAnswers would then run until
    // its timeout.
    return isSignalConnected(QMetaMethod::fromSignal(&GridGeneratorNode::GridReady));
}

std::pair<std::function<void()>, std::function<void(std::string)>> GridWriteTally::Send(
    const std::shared_ptr<GridWriteTally>& tally, bool lastChunk) {
    {
        std::lock_guard<std::mutex> lock(tally->m_mutex);
        // Counted before the caller emits the chunk, so an answer given during the emission cannot
        // run ahead of the sent count.
        ++tally->m_counts.sent;
    }
    // Each chunk is answered once, whichever callback comes first.
    auto once = std::make_shared<std::once_flag>();
    // Both callbacks share the flag and hold the tally, so an answer that arrives after the node
    // is gone still has a place to be counted.
    return {[tally, lastChunk, once] { std::call_once(*once, [&] { tally->_Answer(lastChunk, true, std::string()); }); },
            [tally, lastChunk, once](std::string error) {
                std::call_once(*once, [&] { tally->_Answer(lastChunk, false, error); });
            }};
}

void GridWriteTally::_Answer(bool lastChunk, bool written, const std::string& error) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (written) {
            ++m_counts.written;
        } else {
            ++m_counts.failed;
            // Only the first failure is kept. An empty firstError means none was recorded, so an
            // empty message is replaced by a text.
            if (m_counts.firstError.empty()) m_counts.firstError = error.empty() ? "unknown error" : error;
        }
        if (lastChunk) m_counts.lastAnswered = true;
    }
    m_answered.notify_all();
}

GridWriteTally::Counts GridWriteTally::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

bool GridWriteTally::WaitForAnswers(std::chrono::milliseconds timeout, const std::function<void()>& turn) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Runs before the lock is taken, because a receiver called from turn may answer a chunk,
        // and _Answer needs the same mutex.
        if (turn) turn();
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto answered = [this] { return m_counts.written + m_counts.failed >= m_counts.sent; };
        if (answered()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Waits at most 10 ms so that turn gets to run again; with 4 ms left until the deadline it
        // waits only those 4.
        m_answered.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(10)),
                            answered);
        if (answered()) return true;
    }
}

int64_t GridGeneratorNode::GetSkippedPoints() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_skipped;
}

void GridGeneratorNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (packet && packet->GetData()) {
        const BathyPoints& bathy = *packet->GetData();
        if (!bathy.georef_points.empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const double t = bathy.GetTime();
            // Zero marks an unset time. The timer copies both times into the next grid, so the
            // first ping time is that of the whole line and not of the chunk.
            if (m_grid->first_ping_time == 0.0) m_grid->first_ping_time = t;
            m_grid->last_ping_time = t;
            for (const GridPoint& p : bathy.georef_points)
                if (!m_grid->AddPoint(p, m_binSize)) {
                    ++m_skipped;
                    ++m_skippedInChunk;
                }
        }
    }
    // The mutex is released by now, so work done by the outputs does not hold up the timer slot.
    SendToOutputs(packet);
}

void GridGeneratorNode::_OnTimer() {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto next = std::make_shared<Grid>();
    next->database_name = m_grid->database_name;
    next->grid_line_id = m_grid->grid_line_id;
    next->is_last_chunk = m_grid->is_last_chunk;
    next->first_ping_time = m_grid->first_ping_time;
    next->last_ping_time = m_grid->last_ping_time;
    if (m_skippedInChunk > 0) {
        GridGeneratorLog().warn(std::to_string(m_skippedInChunk) + " points with a non-finite coordinate, height or intensity left out of grid line " +
                   std::to_string(m_grid->grid_line_id));
        m_skippedInChunk = 0;
    }
    auto answers = GridWriteTally::Send(m_tally, m_grid->is_last_chunk);
    emit GridReady(m_grid, answers.first, answers.second);
    // From here on packets fill the new grid, and the emitted one is left to its receivers. A
    // chunk is sent even when no point arrived.
    m_grid = next;
}

void GridGeneratorNode::_Cleanup() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_grid->is_last_chunk = true;
    auto answers = GridWriteTally::Send(m_tally, true);
    emit GridReady(m_grid, answers.first, answers.second);
}

void GridGeneratorNode::Cleanup() {
    QThread* own = thread();
    if (own == QThread::currentThread()) {
        _Cleanup();
    } else if (own && own->isRunning()) {
        // Runs the slot on the node's thread and blocks until it returns, which needs that
        // thread's event loop. On the node's own thread this call would deadlock, hence the direct
        // call above.
        QMetaObject::invokeMethod(this, "_Cleanup", Qt::BlockingQueuedConnection);
    } else {
        // The node's thread has ended: the last chunk leaves from here, under the grid mutex.
        _Cleanup();
    }
}

#include "moc_GridGenerator.cpp"
