/*
 * Writes grids, grid lines, boat positions and reference grid lines to PostgreSQL on a thread of
 * its own. Calls from other threads are passed on to it: writes are queued, and grid and reference
 * writes answer through callbacks, while creating a grid line blocks until the id is known. On
 * that thread GetConnection hands out one connection per database name, made on first use, and
 * _RunOrQueue runs grid and reference writes one after another. A connection takes its settings
 * and password when it is made, so later changes do not reach it.
 */
#include "remote/PostgresWriter.h"

#include "model/ThreadName.h"
#include "services/CredentialStore.h"
#include "services/SettingsStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <log4cpp/Category.hh>

#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

namespace {
log4cpp::Category& PostgresWriterLog() { return log4cpp::Category::getInstance("PostgresWriter"); }
log4cpp::Category& ConnectionLog() { return log4cpp::Category::getInstance("DatabaseConnection"); }

constexpr int64_t kReopenInterval = 300000000;  // 30 s in 100-nanosecond units
constexpr size_t kMaxDatabaseNameBytes = 63;    // PostgreSQL's identifier limit
const char* const kBoatPositionDatabase = "pardo";
const char* const kNotOpen = "Not able to open connection to ";

// The thirteen columns stand in the order in which BuildInsertStatement appends its values; the
// two have to change together. The alias gds names the row already in the table, which
// kConflictClause needs.
const char* const kInsertHead =
    "INSERT INTO public.grid_data_staging AS gds(grid_line_id, utm_zone, easting, northing, points_in_bin, "
    "min_height, max_height, sum_height, sum_height_squared, min_intensity, max_intensity, sum_intensity, "
    "sum_intensity_squared ) VALUES ";
// Merges a cell that is already staged instead of refusing it: counts and sums are added, minima
// and maxima widened. A stored cell with 3 points and a new one with 2 give 5 points. grid_line_id
// is not updated, so the row keeps the line that first wrote it. PostgreSQL needs a unique index
// or constraint on these three columns for the conflict target.
const char* const kConflictClause =
    "ON CONFLICT (utm_zone, easting, northing) DO UPDATE SET points_in_bin             = gds.points_in_bin + "
    "excluded.points_in_bin, min_height         = LEAST( gds.min_height, excluded.min_height), max_height         "
    "= GREATEST( gds.max_height, excluded.max_height), sum_height         = gds.sum_height + excluded.sum_height, "
    "sum_height_squared = gds.sum_height_squared +excluded.sum_height_squared, min_intensity             = "
    "LEAST(gds.min_intensity, excluded.min_intensity), max_intensity             = GREATEST(gds.max_intensity, "
    "excluded.max_intensity), sum_intensity             = gds.sum_intensity + excluded.sum_intensity, "
    "sum_intensity_squared     = gds.sum_intensity_squared +excluded.sum_intensity_squared";

// Wall-clock time since the Unix epoch in units of 100 ns, the unit of kReopenInterval; one second
// is 10,000,000.
int64_t SystemTicks() {
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

// A call queued to another thread copies its arguments by their registered type name, so the types
// passed with Q_ARG have to be known to Qt before the first such call. A new argument type needs
// its line here too.
void RegisterTypes() {
    qRegisterMetaType<GridGeneratorParams>("GridGeneratorParams");
    qRegisterMetaType<std::shared_ptr<Grid>>("std::shared_ptr<Grid>");
    qRegisterMetaType<std::shared_ptr<BoatPosition>>("std::shared_ptr<BoatPosition>");
    qRegisterMetaType<std::function<void()>>("std::function<void ()>");
    qRegisterMetaType<std::function<void(std::string)>>("std::function<void (std::string)>");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<std::vector<int>>("std::vector<int>");
}

// Statement texts in logs and failure texts: a 100,000-row insert is about 15 MB.
QString Cut(const QString& statement) {
    if (statement.size() <= PostgresWriter::kStatementTextLimit)
        return statement;
    return statement.left(PostgresWriter::kStatementTextLimit) +
           QStringLiteral("... (%1 characters)").arg(statement.size());
}

std::string CutName(const std::string& name) {
    return name.size() <= kMaxDatabaseNameBytes ? name : name.substr(0, kMaxDatabaseNameBytes) + "...";
}

std::string Text(const QString& s) { return s.toStdString(); }

// Whole seconds (truncated) as a UTC date-time.
QDateTime PingTimeToDateTime(double seconds) {
    // A time of 1700000000.9 s becomes 17000000009000000 ticks and then 1700000000 whole seconds;
    // -1.5 s becomes -1, since integer division truncates towards zero. NaN, infinite values and
    // those beyond the 64-bit range give the epoch, because converting them to an integer would be
    // undefined.
    const double ticks = seconds * 1e7;
    if (!std::isfinite(ticks) || std::fabs(ticks) > 9.2e18)
        return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const int64_t whole = int64_t(ticks) / 10000000;
    QDateTime t = QDateTime::fromSecsSinceEpoch(whole, Qt::UTC);
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second(), 0), Qt::UTC);
}

void AppendInt(QString& out, int64_t value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(QLatin1String(buf, int(r.ptr - buf)));
}

// Fixed notation, period as decimal separator, whatever the locale.
void AppendFixed(QString& out, double value, int decimals) {
    // The largest double has 309 digits before the point; with sign, point and the 15 decimals
    // used here that makes 326 characters, so 400 are enough.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        out.append(QLatin1String("NULL"));
        return;
    }
    out.append(QLatin1String(buf, int(r.ptr - buf)));
}

// Keeps an exception of a caller's callback away from the writer: it would otherwise pass through
// _RunOrQueue, leave m_busy set and go on into Qt's event loop. The failure is only logged, under
// the name in what.
template <typename F>
void CallSafely(const F& callback, const char* what) {
    try {
        callback();
    } catch (const std::exception& e) {
        PostgresWriterLog().error(std::string(what) + " failed: " + e.what());
    } catch (...) {
        PostgresWriterLog().error(std::string(what) + " failed with an unknown exception");
    }
}
}  // namespace

// ---------------------------------------------------------------- settings

GridDatabaseSettings ReadGridDatabaseSettings() {
    GridDatabaseSettings d;
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("grid_database"));
    GridDatabaseSettings r;
    // A missing key falls back to the default in d. Text that is no number makes toInt give 0,
    // which the checks below replace by the default as well.
    r.host = s->value(QStringLiteral("host"), d.host).toString();
    r.port = s->value(QStringLiteral("port"), d.port).toInt();
    r.user = s->value(QStringLiteral("user"), d.user).toString();
    r.connectTimeoutSeconds = s->value(QStringLiteral("connect_timeout"), d.connectTimeoutSeconds).toInt();
    if (r.port <= 0 || r.port > 65535)
        r.port = d.port;
    if (r.connectTimeoutSeconds < 2)  // libpq treats smaller values as 2 (0: wait for ever)
        r.connectTimeoutSeconds = d.connectTimeoutSeconds;
    return r;
}

void WriteGridDatabaseSettings(const GridDatabaseSettings& settings) {
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(QStringLiteral("grid_database"));
    s->setValue(QStringLiteral("host"), settings.host);
    s->setValue(QStringLiteral("port"), settings.port);
    s->setValue(QStringLiteral("user"), settings.user);
    s->setValue(QStringLiteral("connect_timeout"), settings.connectTimeoutSeconds);
}

QString GridDatabasePasswordKey() { return QStringLiteral("grid_database_password"); }

namespace {
std::mutex& GridPasswordLock() {
    static std::mutex lock;
    return lock;
}
// Outer: whether a password was read at all.
std::optional<std::optional<QString>>& GridPassword() {
    // Three states: nothing read yet (outer empty), read but none stored (outer set, inner empty),
    // and a password. Only the first makes a new connection ask the credential store itself.
    static std::optional<std::optional<QString>> password;
    return password;
}
}  // namespace

// An empty optional is stored as the answer that there is no password, which differs from
// forgetting it. Connections that already exist keep the password they were made with.
void SetGridDatabasePassword(const std::optional<QString>& password) {
    const std::lock_guard<std::mutex> lock(GridPasswordLock());
    GridPassword() = password;
}

void ForgetGridDatabasePassword() {
    const std::lock_guard<std::mutex> lock(GridPasswordLock());
    GridPassword().reset();
}

// ---------------------------------------------------------------- connection

DatabaseConnection::DatabaseConnection(const std::string& databaseName, const GridDatabaseSettings& settings,
                                       WriterClock clock)
    : QSqlDatabase(QStringLiteral("QPSQL")), m_name(databaseName), m_clock(std::move(clock)) {
    // The base constructor used makes a driver without registering a connection name, so two
    // writers cannot clash over one. A Qt SQL connection belongs to the thread that made it.
    setHostName(settings.host);
    setPort(settings.port);
    setDatabaseName(QString::fromStdString(databaseName));
    setUserName(settings.user);
    std::optional<std::optional<QString>> read;
    {
        // Only the copy is made under the lock. The store below may be slow, and holding the lock
        // meanwhile would stop threads that set or forget the password.
        const std::lock_guard<std::mutex> lock(GridPasswordLock());
        read = GridPassword();
    }
    if (!read) {
        if (const std::shared_ptr<ICredentialStore> store = GetCredentialStore())
            read = store->ReadSecret(GridDatabasePasswordKey());
    }
    if (read && *read && !(*read)->isEmpty())
        setPassword(**read);
    setConnectOptions(QStringLiteral("connect_timeout=%1").arg(settings.connectTimeoutSeconds));
}

// Opens the database at most once in 30 s unless forced. Last tried at 10 s, a call at 25 s
// returns the recorded state; one at 41 s closes and opens again, even if the connection was open,
// so one that the server has dropped comes back. With force an open connection is kept and a
// closed one is tried at once, whatever the interval.
bool DatabaseConnection::EnsureOpen(bool force) {
    const int64_t now = m_clock();
    if (force) {
        if (isOpen()) {
            _RecordState(true);
            return true;
        }
    } else if (m_lastOpenAttempt != 0 && now - m_lastOpenAttempt <= kReopenInterval) {
        return m_lastState;
    }
    // 0 in m_lastOpenAttempt means never tried, so this has to be taken before the time is stored.
    const bool firstAttempt = m_lastOpenAttempt == 0;
    m_lastOpenAttempt = now;
    if (isOpen())
        close();  // opened afresh
    const bool state = open();
    // Tells the first failure and each change from open to failed; a server that stays down is not
    // logged again at each retry. m_lastState must still hold the old state here, so _RecordState
    // comes after.
    if (!state && (firstAttempt || m_lastState))
        ConnectionLog().warn("Opening database " + m_name + " failed: " + Text(lastError().text()));
    _RecordState(state);
    return state;
}

void DatabaseConnection::_RecordState(bool state) {
    if (state != m_lastState)
        ConnectionLog().info("Connection state of database: " + m_name + " has changed. Was: " +
                             std::to_string(int(m_lastState)) + " Current: " + std::to_string(int(state)));
    m_lastState = state;
}

// ---------------------------------------------------------------- writer

PostgresWriter::PostgresWriter() : m_thread(new QThread), m_settings(ReadGridDatabaseSettings()), m_clock(SystemTicks) {
    _Init();
}

PostgresWriter::PostgresWriter(const GridDatabaseSettings& settings, WriterClock clock)
    : m_thread(new QThread), m_settings(settings), m_clock(clock ? std::move(clock) : WriterClock(SystemTicks)) {
    _Init();
}

void PostgresWriter::_Init() {
    RegisterTypes();
    // A lambda connected without a receiver object runs directly in the thread that emits started,
    // which is the new one, so the right thread gets the name.
    connect(m_thread, &QThread::started, [] { SetCurrentThreadName("PostgresWriterThread"); });
    // From here on thread() is the writer's thread, and the public methods compare against it to
    // choose between a direct and a passed-on call.
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

// Posted calls are delivered in order, so writes queued before the blocking close are done first.
// On the writer's own thread the close is called directly, since a blocking call to the own thread
// would deadlock.
PostgresWriter::~PostgresWriter() {
    if (m_thread->isRunning()) {
        if (QThread::currentThread() == m_thread)
            _CloseConnections();
        else
            QMetaObject::invokeMethod(this, "_CloseConnections", Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
    m_connections.clear();
    delete m_thread;
}

void PostgresWriter::_CloseConnections() {
    for (auto& entry : m_connections)
        if (entry.second->isOpen())
            entry.second->close();
    // The drivers were made on this thread; they go here too.
    m_connections.clear();
}

// For the writer's thread only. The pointer belongs to m_connections and stays good until
// _CloseConnections; it is null for a refused name or when the map is full. A connection that did
// not open is returned as well, so callers must check isOpen.
DatabaseConnection* PostgresWriter::GetConnection(const std::string& databaseName) {
    auto it = m_connections.find(databaseName);
    if (it == m_connections.end()) {
        if (databaseName.empty() || databaseName.size() > kMaxDatabaseNameBytes ||
            databaseName.find('\0') != std::string::npos) {
            PostgresWriterLog().error("Database name refused (empty, or longer than 63 bytes): " + CutName(databaseName));
            return nullptr;
        }
        if (m_connections.size() >= kMaxConnections) {
            PostgresWriterLog().error("Database " + databaseName + " refused: the writer keeps at most " +
                        std::to_string(kMaxConnections) + " connections");
            return nullptr;
        }
        it = m_connections.emplace(databaseName, std::make_unique<DatabaseConnection>(databaseName, m_settings, m_clock))
                 .first;
    }
    // Not forced: while the server is down, a stream of writes waits for a connect attempt at most
    // once in 30 s per database instead of each time.
    it->second->EnsureOpen(false);
    return it->second.get();
}

void PostgresWriter::OnNewBoatPosition(std::shared_ptr<BoatPosition> boatPos) {
    if (!boatPos)
        return;
    if (QThread::currentThread() != thread()) {  // connections live on the writer's thread only
        QMetaObject::invokeMethod(this, "OnNewBoatPosition", Qt::QueuedConnection,
                                  Q_ARG(std::shared_ptr<BoatPosition>, boatPos));
        return;
    }
    try {
        DatabaseConnection* connection = GetConnection(kBoatPositionDatabase);
        // Without an open database the position is dropped: it is not kept for later, and no
        // callback tells the caller.
        if (!connection || !connection->isOpen())
            return;
        QSqlQuery query(*connection);
        if (!query.prepare(QStringLiteral("SELECT public.gui_write_boat_position( :timestamp, :lat, :lon, :heading, :speed);"))) {
            PostgresWriterLog().error("Write boat position query preparation error: " + Text(query.lastError().text()) + ".");
            return;
        }
        query.bindValue(QStringLiteral(":timestamp"), boatPos->utc_timestamp.toUTC());
        query.bindValue(QStringLiteral(":lat"), boatPos->lat);
        query.bindValue(QStringLiteral(":lon"), boatPos->lon);
        query.bindValue(QStringLiteral(":heading"), boatPos->heading);
        query.bindValue(QStringLiteral(":speed"), boatPos->speed);
        if (!query.exec())
            PostgresWriterLog().error("Write boat position query execution error: " + Text(query.lastError().text()) + ".");
    } catch (const std::exception& e) {
        PostgresWriterLog().error(std::string("Error while writing a boat position: ") + e.what());
    }
}

// Waits for the writer's thread and returns the new id, or -1 on failure. The call takes its turn
// behind the writes already queued, so it can last as long as they do.
int PostgresWriter::CreateGridLine(const GridGeneratorParams& params) {
    if (QThread::currentThread() == thread())
        return _CreateLineGetId(params);
    // A blocking call to a thread that does not run would never return.
    if (!m_thread->isRunning())
        return -1;
    int id = -1;
    if (!QMetaObject::invokeMethod(this, "_CreateLineGetId", Qt::BlockingQueuedConnection, Q_RETURN_ARG(int, id),
                                   Q_ARG(GridGeneratorParams, params)))
        return -1;
    return id;
}

int PostgresWriter::_CreateLineGetId(GridGeneratorParams params) {
    try {
        DatabaseConnection* connection = GetConnection(params.database_name);
        // Forced, unlike the writes: if an attempt failed 5 s ago, GetConnection still gives the
        // closed connection, and this tries again at once, as a caller is waiting for the id.
        if (!connection || !connection->EnsureOpen(true)) {
            PostgresWriterLog().error(std::string("PostgresWriter::_CreateLineGetId") + kNotOpen + CutName(params.database_name));
            return -1;
        }
        QSqlQuery query(*connection);
        if (!query.prepare(QStringLiteral("SELECT public.gui_create_grid_line(:bin_size, :name, :record_type, "
                                          ":roll_offset, :pitch_offset, :heading_offset);"))) {
            PostgresWriterLog().error("Create grid line query preparation error: " + Text(query.lastError().text()) + ".");
            return -1;
        }
        query.bindValue(QStringLiteral(":bin_size"), params.bin_size);
        query.bindValue(QStringLiteral(":name"), QString::fromStdString(params.name));
        query.bindValue(QStringLiteral(":record_type"), QString::fromStdString(params.record_type));
        query.bindValue(QStringLiteral(":roll_offset"), 0);
        query.bindValue(QStringLiteral(":pitch_offset"), 0);
        query.bindValue(QStringLiteral(":heading_offset"), 0);
        if (!query.exec()) {
            PostgresWriterLog().error("Create grid line query execution error: " + Text(query.lastError().text()) + ".");
            PostgresWriterLog().error("Executed Query: " + Text(Cut(query.lastQuery())));
            return -1;
        }
        bool ok = false;
        // No row leaves ok false, as does text that is no integer, so both end in -1 rather than
        // in a line id of 0.
        const int id = query.next() ? query.value(0).toInt(&ok) : 0;
        if (!ok) {
            PostgresWriterLog().error("Not able to parse the grid line id");
            return -1;
        }
        PostgresWriterLog().info("Created grid line " + std::to_string(id));
        return id;
    } catch (const std::exception& e) {
        PostgresWriterLog().error(std::string("Error while creating a grid line: ") + e.what());
        return -1;
    }
}

// Used on the writer's thread only, so m_busy and m_queued need no lock. When a callback of grid A
// hands in grid B on this thread, m_busy is still set; B is queued and starts after A's work has
// returned instead of nesting inside it. The outermost call empties the queue in the order of
// arrival.
void PostgresWriter::_RunOrQueue(std::function<void()> work) {
    if (m_busy) {
        m_queued.push_back(std::move(work));
        return;
    }
    m_busy = true;
    CallSafely(work, "Database call");
    while (!m_queued.empty()) {
        // Taken out of the queue before it runs, as the work may add entries itself.
        std::function<void()> next = std::move(m_queued.front());
        m_queued.pop_front();
        CallSafely(next, "Database call");
    }
    // Reached even after a failure, because CallSafely lets no exception out; with m_busy left
    // set, later work would only pile up in the queue.
    m_busy = false;
}

void PostgresWriter::OnGridReady(std::shared_ptr<Grid> grid, std::function<void()> onFinished,
                                 std::function<void(std::string)> onFailure) {
    // The callbacks run on the writer's thread; only when the call cannot be queued does onFailure
    // run on the caller's.
    if (QThread::currentThread() != thread()) {
        if (!QMetaObject::invokeMethod(this, "OnGridReady", Qt::QueuedConnection, Q_ARG(std::shared_ptr<Grid>, grid),
                                       Q_ARG(std::function<void()>, onFinished),
                                       Q_ARG(std::function<void(std::string)>, onFailure))) {
            PostgresWriterLog().error("PostgresWriter::OnGridReady could not be queued to the writer's thread");
            if (onFailure)
                CallSafely([&] { onFailure("The grid could not be queued to the database writer"); },
                           "Grid failure callback");
        }
        return;
    }
    // Captures copies, since the work may run after this call has returned. The grid itself is
    // shared and not copied, so the caller must not change it meanwhile.
    _RunOrQueue([this, grid, onFinished, onFailure] { _WriteGrid(grid, onFinished, onFailure); });
}

// Writes count cells from first on as one INSERT. count has to be at least 1, as VALUES without a
// row is no valid SQL, and that many cells must be left in the map.
void PostgresWriter::BuildInsertStatement(const Grid& grid, std::map<GridCellKey, GridCellStats>::const_iterator first,
                                          size_t count, QString& q) {
    q.resize(0);
    q.append(QLatin1String(kInsertHead));
    for (size_t i = 0; i < count; ++i, ++first) {
        const GridCellKey& k = first->first;
        const GridCellStats& s = first->second;
        // Rows read (7, 32, 500000.250, ...), (7, 32, 500000.750, ...): the separator goes before
        // each row but the first.
        q.append(i == 0 ? QLatin1String("(") : QLatin1String(", ("));
        AppendInt(q, grid.grid_line_id);
        q.append(QLatin1String(", "));
        AppendInt(q, k.zone);
        q.append(QLatin1String(", "));
        // PostgreSQL refuses an INSERT that meets the same conflict row twice, so the cells of one
        // statement must still differ after easting and northing are rounded to three decimals.
        AppendFixed(q, k.easting, 3);
        q.append(QLatin1String(", "));
        AppendFixed(q, k.northing, 3);
        q.append(QLatin1String(", "));
        AppendInt(q, s.points_in_bin);
        q.append(QLatin1String(", "));
        AppendFixed(q, s.min_height, 3);
        q.append(QLatin1String(", "));
        AppendFixed(q, s.max_height, 3);
        q.append(QLatin1String(", "));
        // The conflict clause adds sums up again, so their rounding errors would grow with each
        // chunk; they get 15 decimals, the minima and maxima 3.
        AppendFixed(q, s.sum_height, 15);
        q.append(QLatin1String(", "));
        AppendFixed(q, s.sum_height_squared, 15);
        q.append(QLatin1String(", "));
        AppendFixed(q, s.min_intensity, 3);
        q.append(QLatin1String(", "));
        AppendFixed(q, s.max_intensity, 3);
        q.append(QLatin1String(", "));
        AppendFixed(q, s.sum_intensity, 15);
        q.append(QLatin1String(", "));
        AppendFixed(q, s.sum_intensity_squared, 15);
        q.append(QLatin1String(")"));
    }
    q.append(QLatin1String(kConflictClause));
    q.append(QLatin1String(";"));
}

// Writes one grid in three steps: the line's timestamps with the last chunk, the cells into the
// staging table, then the server function that processes the staged rows. A failed insert or a
// failed last step makes the grid a failure. At the end one of the two callbacks is called, if it
// was given.
void PostgresWriter::_WriteGrid(const std::shared_ptr<Grid>& grid, const std::function<void()>& onFinished,
                                const std::function<void(std::string)>& onFailure) {
    std::string failure;
    bool finished = false;
    // Changes with the steps, so that the handlers at the end can say where an exception came
    // from.
    const char* stage = "Error while writing grid: ";
    try {
        if (!grid) {
            failure = "No grid to write";
            PostgresWriterLog().error(failure);
        } else if (DatabaseConnection* connection = GetConnection(grid->database_name);
                   !connection || !connection->isOpen()) {
            failure = kNotOpen + CutName(grid->database_name);
            PostgresWriterLog().error("PostgresWriter::OnGridReady" + failure);
        } else {
            QElapsedTimer clock;
            clock.start();
            // A query error in this step is logged and no more: the cells are still written and
            // the grid can still count as finished.
            if (grid->is_last_chunk) {
                PostgresWriterLog().info("Starting grid line timestamps update");
                QSqlQuery query(*connection);
                if (!query.prepare(QStringLiteral("SELECT public.gui_update_grid_line_timestamps(:grid_line_id,"
                                                  ":first_bathy,:last_bathy);"))) {
                    PostgresWriterLog().error("Update grid line timestamps query preparation error: " +
                                Text(query.lastError().text()) + ".");
                } else {
                    query.bindValue(QStringLiteral(":grid_line_id"), grid->grid_line_id);
                    query.bindValue(QStringLiteral(":first_bathy"), PingTimeToDateTime(grid->first_ping_time));
                    query.bindValue(QStringLiteral(":last_bathy"), PingTimeToDateTime(grid->last_ping_time));
                    if (!query.exec()) {
                        PostgresWriterLog().error("Update grid line timestamps query execution error: " +
                                    Text(query.lastError().text()) + ".");
                        PostgresWriterLog().error("Executed Query: " + Text(Cut(query.lastQuery())));
                    }
                }
                PostgresWriterLog().info("Grid line timestamps update finished. Time elapsed: " + std::to_string(clock.restart()));
            }
            bool inserted = true;
            // An empty grid is not a failure. It goes on to the staging step, so a last chunk
            // without cells still passes is_last_chunk to the server.
            if (grid->cells.empty()) {
                PostgresWriterLog().info("Grid is empty");
            } else {
                PostgresWriterLog().info("Starting Writing Grid");
                stage = "Error while executing query: ";
                const size_t total = grid->cells.size();
                // Rounds up: at 100,000 rows per insert, 250,000 cells make 3 statements with
                // 100,000, 100,000 and 50,000 rows.
                const size_t chunks = (total + kRowsPerInsert - 1) / kRowsPerInsert;
                auto it = grid->cells.cbegin();
                for (size_t i = 0; i < chunks; ++i) {
                    const size_t rows = std::min(total - kRowsPerInsert * i, kRowsPerInsert);
                    BuildInsertStatement(*grid, it, rows, m_query);
                    std::advance(it, rows);
                    PostgresWriterLog().info("Finished generating the INSERT query grid_data_staging. Number of lines: " +
                               std::to_string(rows) + " time elapsed: " + std::to_string(clock.restart()));
                    QSqlQuery query(*connection);
                    if (!query.exec(m_query)) {
                        failure = "Error Executed Query: " + Text(Cut(m_query)) +
                                  " Error: " + Text(query.lastError().text());
                        PostgresWriterLog().error(failure);
                        // Ends the inserts and skips the staging step below, so onFinished is not
                        // called for a grid with missing rows.
                        inserted = false;
                        break;
                    }
                    PostgresWriterLog().info("Added/Updated " + std::to_string(rows) + " bins. Time elapsed " +
                               std::to_string(clock.restart()));
                }
                m_query.resize(0);
            }
            if (inserted) {
                PostgresWriterLog().info("Preparing process staging");
                stage = "Error while preparing process staging: ";
                QSqlQuery query(*connection);
                if (!query.prepare(QStringLiteral("SELECT public.gui_process_staging(:is_last_chunk);"))) {
                    failure = "Failed preparing gui_process_staging with the error: " + Text(query.lastError().text());
                    PostgresWriterLog().error(failure);
                } else {
                    stage = "Error while staging processes: ";
                    query.bindValue(QStringLiteral(":is_last_chunk"), grid->is_last_chunk);
                    if (!query.exec()) {
                        failure = "Error processing staging: " + Text(query.lastError().text());
                        PostgresWriterLog().error(failure);
                    } else {
                        PostgresWriterLog().info("Staging processes, time elapsed: " + std::to_string(clock.restart()));
                        finished = true;
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        failure = stage + std::string(e.what());
        PostgresWriterLog().error(failure);
        finished = false;
    } catch (...) {
        failure = stage + std::string("unknown exception");
        PostgresWriterLog().error(failure);
        finished = false;
    }
    // Each path that leaves finished false has filled failure. An empty callback is skipped, since
    // calling an empty std::function throws.
    if (finished) {
        if (onFinished)
            CallSafely(onFinished, "Grid completion callback");
    } else if (onFailure) {
        CallSafely([&] { onFailure(failure); }, "Grid failure callback");
    }
}

void PostgresWriter::SetReferenceGridLines(std::string databaseName, std::vector<int> gridLineIds,
                                           std::function<void()> onFinished,
                                           std::function<void(std::string)> onFailure) {
    // Same path as OnGridReady: over to the writer's thread, then behind the work in progress, so
    // a reference write does not start inside a grid write.
    if (QThread::currentThread() != thread()) {
        if (!QMetaObject::invokeMethod(this, "SetReferenceGridLines", Qt::QueuedConnection,
                                       Q_ARG(std::string, databaseName), Q_ARG(std::vector<int>, gridLineIds),
                                       Q_ARG(std::function<void()>, onFinished),
                                       Q_ARG(std::function<void(std::string)>, onFailure)))
            PostgresWriterLog().error("PostgresWriter::SetReferenceGridLines could not be queued to the writer's thread");
        return;
    }
    _RunOrQueue([this, databaseName, gridLineIds, onFinished, onFailure] {
        _WriteReferenceGridLines(databaseName, gridLineIds, onFinished, onFailure);
    });
}

void PostgresWriter::_WriteReferenceGridLines(const std::string& databaseName, const std::vector<int>& gridLineIds,
                                              const std::function<void()>& onFinished,
                                              const std::function<void(std::string)>& onFailure) {
    std::string failure;
    bool finished = false;
    try {
        PostgresWriterLog().info("Set design template reference grid lines");
        DatabaseConnection* connection = GetConnection(databaseName);
        if (!connection || !connection->isOpen()) {
            failure = kNotOpen + CutName(databaseName);
            PostgresWriterLog().error("PostgresWriter::SetReferenceGridLines" + failure);
        } else {
            // Ids 3, 5 and 8 give the array literal '{3, 5, 8}'; an empty list gives '{}', an
            // empty array. The text consists of numbers, so it needs no quoting.
            QString ids;
            for (size_t i = 0; i < gridLineIds.size(); ++i) {
                if (i)
                    ids += QLatin1String(", ");
                ids += QString::number(gridLineIds[i]);
            }
            PostgresWriterLog().info("Prepare set reference grid line query.");
            QSqlQuery query(*connection);
            if (!query.prepare(QStringLiteral("SELECT public.nd_set_reference_grid_line( '{%1}', TRUE );").arg(ids))) {
                failure = "Prepare set reference grid line query: " + Text(query.lastError().text());
                PostgresWriterLog().error(failure);
            } else {
                PostgresWriterLog().info("Execute set reference grid line query.");
                if (!query.exec()) {
                    failure = "Execute set reference grid line query: " + Text(query.lastError().text());
                    PostgresWriterLog().error(failure);
                } else {
                    PostgresWriterLog().info("Finished setting reference grid lines.");
                    finished = true;
                }
            }
        }
    } catch (const std::exception& e) {
        failure = std::string("Error while setting reference grid lines: ") + e.what();
        PostgresWriterLog().error(failure);
        finished = false;
    }
    // The query is gone by now. A callback that starts another write from here only adds it to the
    // queue of _RunOrQueue.
    if (finished) {
        if (onFinished)
            CallSafely(onFinished, "Reference grid lines completion callback");
    } else if (onFailure) {
        CallSafely([&] { onFailure(failure); }, "Reference grid lines failure callback");
    }
}

#include "moc_PostgresWriter.cpp"
