#pragma once
// The one component that talks to the grid database: low-frequency boat positions, gridded depth
// chunks and the grid-line bookkeeping, all through the database's SQL functions, on the writer's
// own thread "PostgresWriterThread".

#include "remote/nodes/BoatPositionCollectorNode.h"
#include "remote/nodes/GridGenerator.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QThread;

// Where the grid database is reached ("grid_database" group of the GUI store). The password is
// no setting: it is read from the credential store (key GridDatabasePasswordKey()); with none
// stored the connection is tried without one, so libpq's password file or a trust or peer rule
// of the server applies.
struct GridDatabaseSettings {
    QString host = QStringLiteral("localhost");  // a host name, or a folder holding the server's socket
    int port = 40802;
    QString user = QStringLiteral("postgres");
    int connectTimeoutSeconds = 5;
};
GridDatabaseSettings ReadGridDatabaseSettings();
void WriteGridDatabaseSettings(const GridDatabaseSettings& settings);
QString GridDatabasePasswordKey();
// The password read from the credential store for the grid exports (read off the GUI thread):
// connections made afterwards take it instead of asking the store on the writer's thread.
// nullopt: none was found (the connection is tried without one).
void SetGridDatabasePassword(const std::optional<QString>& password);
// Forgets it: connections made afterwards ask the store again.
void ForgetGridDatabasePassword();

// Time stamps in 100-nanosecond units.
using WriterClock = std::function<int64_t()>;

class DatabaseConnection : public QSqlDatabase {
public:
    // A "QPSQL" connection outside the registry of named connections.
    DatabaseConnection(const std::string& databaseName, const GridDatabaseSettings& settings, WriterClock clock);

    // Opens the connection at most once every 30 s unless forced; the result of the last attempt
    // (or check) otherwise.
    bool EnsureOpen(bool force);
    const std::string& GetName() const { return m_name; }

private:
    void _RecordState(bool state);

    std::string m_name;
    WriterClock m_clock;
    int64_t m_lastOpenAttempt = 0;
    bool m_lastState = false;
};

class PostgresWriter : public QObject {
    Q_OBJECT
public:
    PostgresWriter();  // reads the settings, system clock
    PostgresWriter(const GridDatabaseSettings& settings, WriterClock clock);
    ~PostgresWriter() override;

    // From any thread: directly on the writer's thread, otherwise a blocking call there; -1 when
    // the writer's thread does not run or the line cannot be made.
    int CreateGridLine(const GridGeneratorParams& params);

    // Longest statement text kept in a log line or a failure text.
    static constexpr int kStatementTextLimit = 1000;
    // Most databases the writer keeps a connection to.
    static constexpr size_t kMaxConnections = 32;
    // Rows of one insert statement.
    static constexpr size_t kRowsPerInsert = 100000;

    // The insert statement of rows [first, first + count) of the grid's cells, in key order.
    static void BuildInsertStatement(const Grid& grid, std::map<GridCellKey, GridCellStats>::const_iterator first,
                                     size_t count, QString& statement);

public slots:
    void OnNewBoatPosition(std::shared_ptr<BoatPosition> boatPos);
    void OnGridReady(std::shared_ptr<Grid> grid, std::function<void()> onFinished = std::function<void()>(),
                     std::function<void(std::string)> onFailure = std::function<void(std::string)>());
    void SetReferenceGridLines(std::string databaseName, std::vector<int> gridLineIds,
                               std::function<void()> onFinished, std::function<void(std::string)> onFailure);
    int _CreateLineGetId(GridGeneratorParams params);

private slots:
    void _CloseConnections();

private:
    void _Init();
    // Null for a name the writer refuses (too long, or one database too many).
    DatabaseConnection* GetConnection(const std::string& databaseName);
    // Runs the work now, or after the current grid or reference-line call when one runs on the
    // writer's thread (a completion callback that writes the next chunk), keeping the order.
    void _RunOrQueue(std::function<void()> work);
    void _WriteGrid(const std::shared_ptr<Grid>& grid, const std::function<void()>& onFinished,
                    const std::function<void(std::string)>& onFailure);
    void _WriteReferenceGridLines(const std::string& databaseName, const std::vector<int>& gridLineIds,
                                  const std::function<void()>& onFinished,
                                  const std::function<void(std::string)>& onFailure);

    std::map<std::string, std::unique_ptr<DatabaseConnection>> m_connections;
    QString m_query;
    QThread* m_thread;
    GridDatabaseSettings m_settings;
    WriterClock m_clock;
    bool m_busy = false;
    std::deque<std::function<void()>> m_queued;
};
