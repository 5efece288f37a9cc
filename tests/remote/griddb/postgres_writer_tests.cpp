// Grid database writer against a real PostgreSQL server holding the stub schema: chunked inserts
// and the conflict rule, staging and time stamps, grid lines, reference lines, boat positions,
// the 30 s open rule, refusals and failures, passwords kept out of every text.

#include "PgServer.h"

#include "remote/PostgresWriter.h"
#include "services/CredentialStore.h"
#include "support/LogCapture.h"
#include "support/MemoryCredentialStore.h"

#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <map>

namespace {

constexpr int64_t kSecond = 10000000;  // 100-ns units

// The outcome of one write: "" when onFinished ran, else the failure text.
struct Outcome {
    // Shared with the callbacks, so a write that finishes after Wait has given up still finds its
    // promise alive. A promise takes one value: exactly one of the two callbacks may run, and only
    // once, as a second set_value throws.
    std::shared_ptr<std::promise<std::string>> promise = std::make_shared<std::promise<std::string>>();
    std::function<void()> Done() {
        auto p = promise;
        return [p] { p->set_value(""); };
    }
    std::function<void(std::string)> Failed() {
        auto p = promise;
        return [p](std::string text) { p->set_value("FAILED: " + text); };
    }
    // Call it once for each Outcome, because a second get_future throws. The time limit turns a
    // callback that never comes into the text TIMEOUT instead of a hanging test.
    std::string Wait() {
        auto f = promise->get_future();
        if (f.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
            return "TIMEOUT";
        return f.get();
    }
};

// Builds a grid whose cells all have different positions, so the number of cells is also the
// number of rows to expect in an empty staging table. With 0 cells the grid holds nothing but its
// line id and flags.
std::shared_ptr<Grid> MakeGrid(const std::string& db, int lineId, size_t cells, bool last = false) {
    auto g = std::make_shared<Grid>();
    g->database_name = db;
    g->grid_line_id = lineId;
    g->is_last_chunk = last;
    for (size_t i = 0; i < cells; ++i) {
        GridPoint p{};
        p.zone = 32;
        // The integer division is meant: cells fill rows of 1000, one metre apart. Cell 1234 gets
        // northing 6500001, easting 500234 and, as 1234 % 7 is 2, the height -12.
        p.northing = 6500000.0 + double(i / 1000);
        p.easting = 500000.0 + double(i % 1000);
        p.z = -10.0 - double(i % 7);
        p.value = 1.0;
        g->AddPoint(p, 1.0);
    }
    return g;
}

class PostgresWriterTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body, but TearDown still runs; it therefore must not rely
    // on store being set.
    void SetUp() override {
        const std::string why = PgUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        store = std::make_shared<MemoryCredentialStore>();
        SetCredentialStore(store);
        // Both databases are emptied because the tests count whole tables. The reset also restarts
        // the sequences, so the first grid line of a test has id 1.
        ResetStub("pardo");
        ResetStub("other");
        settings.host = QString::fromStdString(PgHost());
        settings.port = PgPort();
    }
    void TearDown() override { SetCredentialStore(nullptr); }

    // The writer reads the time through this fixture, so it has to be destroyed before the fixture
    // is. Tests move time by changing now, which is atomic because the writer may read it on its
    // own thread.
    std::unique_ptr<PostgresWriter> MakeWriter() {
        return std::make_unique<PostgresWriter>(settings, [this] { return now.load(); });
    }
    // Makes the asynchronous write synchronous: returns "" once the chunk is written, else the
    // failure text. Do not call it from a writer callback, where the writer's thread would wait
    // for itself.
    std::string Write(PostgresWriter& w, std::shared_ptr<Grid> g) {
        Outcome o;
        w.OnGridReady(std::move(g), o.Done(), o.Failed());
        return o.Wait();
    }

    std::shared_ptr<MemoryCredentialStore> store;
    GridDatabaseSettings settings;
    std::atomic<int64_t> now{int64_t(1700000000) * kSecond};
};

TEST_F(PostgresWriterTest, ChunksOfAtMostOneHundredThousandRows) {
    struct Case {
        size_t cells;
        std::vector<std::string> statements;  // row counts logged per insert statement
    } cases[] = {{100000, {"100000"}}, {100001, {"100000", "1"}}};
    for (const Case& c : cases) {
        // The checks count whole tables, so each case needs them empty.
        ResetStub("other");
        LogCapture log("PostgresWriter");
        auto w = MakeWriter();
        ASSERT_EQ(Write(*w, MakeGrid("other", 5, c.cells)), "") << c.cells;
        const std::string prefix = "Finished generating the INSERT query grid_data_staging. Number of lines: ";
        std::vector<std::string> logged;
        // Takes the number between the prefix and the next space, giving one entry for each insert
        // statement in the order they were logged.
        for (const auto& line : log.Lines())
            if (line.message.rfind(prefix, 0) == 0)
                logged.push_back(line.message.substr(prefix.size(), line.message.find(' ', prefix.size()) - prefix.size()));
        EXPECT_EQ(logged, c.statements) << c.cells;
        // Minimum and maximum both being 5 shows that every row carries the grid's line id.
        EXPECT_EQ(Psql("other", "SELECT count(*), min(grid_line_id), max(grid_line_id) FROM grid_data_staging"),
                  std::to_string(c.cells) + "|5|5");
        EXPECT_EQ(Psql("other", "SELECT is_last_chunk, staged_rows, timestamp_calls FROM stub_staging_calls"),
                  "f|" + std::to_string(c.cells) + "|0")
            << "one staging call after all rows, no time stamps for a chunk that is not the last";
    }
}

TEST_F(PostgresWriterTest, CellsOfOneKeyAddUpAndValuesKeepTheirFormat) {
    auto w = MakeWriter();
    // One point in a fixed cell, with height h and value v. The coordinates have five decimals, so
    // the three that reach the table show the rounding: 1234.56789 becomes 1234.568 and
    // 500000.12349 becomes 500000.123.
    auto cell = [](double h, double v) {
        auto g = std::make_shared<Grid>();
        g->database_name = "other";
        g->grid_line_id = 3;
        GridPoint p{};
        p.zone = -17;
        p.northing = 1234.56789;
        p.easting = 500000.12349;
        p.z = h;
        p.value = v;
        g->AddPoint(p, 0.0001);
        return g;
    };
    ASSERT_EQ(Write(*w, cell(2.0, 10.0)), "");
    // This chunk holds two points of the same cell, which are added up in the grid itself. Joining
    // them with the first chunk's row is left to the insert's conflict rule, so both ways of
    // adding up are covered.
    auto second = cell(4.0, 30.0);
    GridPoint extra{};
    extra.zone = -17;
    extra.northing = 1234.56789;
    extra.easting = 500000.12349;
    extra.z = 1.0;
    extra.value = 20.0;
    second->AddPoint(extra, 0.0001);
    ASSERT_EQ(Write(*w, second), "");
    // Heights 2, 4 and 1 give sum 7 and squares 4 + 16 + 1 = 21; values 10, 30 and 20 give sum 60
    // and squares 100 + 900 + 400 = 1400. Minimum and maximum likewise span both chunks.
    EXPECT_EQ(Psql("other",
                   "SELECT utm_zone, easting, northing, points_in_bin, min_height, max_height, sum_height, "
                   "sum_height_squared, min_intensity, max_intensity, sum_intensity, sum_intensity_squared "
                   "FROM grid_data_staging"),
              "-17|500000.123|1234.568|3|1|4|7|21|10|30|60|1400");
    EXPECT_EQ(Psql("other", "SELECT count(*) FROM stub_staging_calls"), "2");
}

TEST_F(PostgresWriterTest, EmptyLastGridUpdatesTimeStampsAsUtcThenStages) {
    // Ping times are UTC: the workstation's own zone must not shift them.
    const char* oldTz = std::getenv("TZ");
    // Copied, because setenv may invalidate the text getenv returned. The pointer is used later
    // only to tell an unset variable from an empty one.
    const std::string saved = oldTz ? oldTz : "";
    // This zone is five hours behind UTC at the time used, so a conversion through local time
    // would be off by 18000 s. tzset makes the C library take up the change.
    setenv("TZ", "America/New_York", 1);
    tzset();
    auto w = MakeWriter();
    auto g = MakeGrid("other", 11, 0, true);
    // The fractions show that seconds are cut, not rounded: .99 must still give 1700000000. The
    // cast to bigint in the query rounds, so the fraction has to be gone before the value is
    // stored.
    g->first_ping_time = 1700000000.99;
    g->last_ping_time = 1700003600.5;
    // Kept and checked only after the zone is restored, since a failing ASSERT would leave the
    // test with the zone still changed.
    const std::string result = Write(*w, g);
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(result, "");
    EXPECT_EQ(Psql("other", "SELECT count(*) FROM grid_data_staging"), "0");
    EXPECT_EQ(Psql("other", "SELECT grid_line_id, extract(epoch FROM first_bathy)::bigint, "
                            "extract(epoch FROM last_bathy)::bigint FROM stub_timestamps"),
              "11|1700000000|1700003600");
    EXPECT_EQ(Psql("other", "SELECT is_last_chunk, timestamp_calls FROM stub_staging_calls"), "t|1")
        << "the time stamps come before the staging call";
}

TEST_F(PostgresWriterTest, BoatPositionsGoToPardoWhateverTheGridsUse) {
    // Nine hours ahead of UTC: a local conversion would shift the stored time by 32400 s.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    auto w = MakeWriter();
    auto pos = std::make_shared<BoatPosition>();
    pos->utc_timestamp = QDateTime::fromSecsSinceEpoch(1700000123, Qt::UTC);
    pos->lat = "59.123456";
    pos->lon = "10.654321";
    pos->heading = "45.5";
    pos->speed = "3.2";
    // The slot is called by name and its argument copied into an event, so both the slot's name
    // and the registered pointer type must match at run time.
    QMetaObject::invokeMethod(w.get(), "OnNewBoatPosition", Qt::QueuedConnection,
                              Q_ARG(std::shared_ptr<BoatPosition>, pos));
    // Calls on the writer's thread run in order: once this grid is written, so is the position.
    ASSERT_EQ(Write(*w, MakeGrid("other", 1, 3)), "");
    unsetenv("TZ");
    tzset();
    EXPECT_EQ(Psql("pardo", "SELECT extract(epoch FROM ts)::bigint, lat, lon, heading, speed FROM stub_boat_positions"),
              "1700000123|59.123456|10.654321|45.5|3.2");
    EXPECT_EQ(Psql("other", "SELECT count(*) FROM stub_boat_positions"), "0");
    EXPECT_EQ(Psql("other", "SELECT count(*) FROM grid_data_staging"), "3");
}

TEST_F(PostgresWriterTest, GridLinesFromAnyThreadAndIdsThatAreNoIntegers) {
    auto w = MakeWriter();
    GridGeneratorParams p;
    p.database_name = "other";
    p.bin_size = 0.25;
    p.name = "Design template";
    p.record_type = "DT";
    EXPECT_EQ(w->CreateGridLine(p), 1);
    EXPECT_EQ(Psql("other", "SELECT bin_size, name, record_type, roll_offset, pitch_offset, heading_offset "
                            "FROM stub_grid_lines"),
              "0.25|Design template|DT|0|0|0");
    // For this name the answer is not an integer, and CreateGridLine has to turn that into -1.
    p.name = "not-an-integer";
    EXPECT_EQ(w->CreateGridLine(p), -1);

    // On the writer's own thread (a completion callback starting the next line) it never waits on itself.
    p.name = "from the callback";
    // Held through a shared_ptr because std::function needs a copyable callable, and a promise
    // cannot be copied.
    auto id = std::make_shared<std::promise<int>>();
    w->OnGridReady(MakeGrid("other", 1, 1), [&w, p, id] { id->set_value(w->CreateGridLine(p)); });
    auto f = id->get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The first line got 1, so 3 means that the refused line before this one used up 2.
    EXPECT_EQ(f.get(), 3);
}

TEST_F(PostgresWriterTest, ReferenceGridLinesAsArrayLiteral) {
    auto w = MakeWriter();
    struct Case {
        std::vector<int> ids;
        std::string stored;
    } cases[] = {{{}, "{}|t"}, {{7}, "{7}|t"}, {{3, 12, -1}, "{3,12,-1}|t"}};
    for (const Case& c : cases) {
        // Each query expects a single row, so the previous case's call has to go first.
        Psql("other", "TRUNCATE stub_reference_calls");
        Outcome o;
        w->SetReferenceGridLines("other", c.ids, o.Done(), o.Failed());
        ASSERT_EQ(o.Wait(), "");
        EXPECT_EQ(Psql("other", "SELECT ids, flag FROM stub_reference_calls"), c.stored);
    }
}

TEST_F(PostgresWriterTest, FailuresReachOnFailureWithBoundedTexts) {
    auto w = MakeWriter();
    // One character more than the 63 bytes PostgreSQL keeps of a name.
    const std::string longName(64, 'd');
    // The grid is made by a function so that its preparation runs inside the loop, after
    // ResetStub. The control row that makes staging fail would otherwise be truncated before the
    // write.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Grid>()> grid;
        std::string failurePrefix;
        const char* stagingCalls;
    } cases[] = {
        {"insert refused", [] { return MakeGrid("other", 9999, 120000); }, "FAILED: Error Executed Query: INSERT INTO",
         "0"},
        {"staging refused",
         [] {
             Psql("other", "INSERT INTO stub_control VALUES (true)");
             return MakeGrid("other", 4, 2);
         },
         "FAILED: Error processing staging: ", "0"},
        {"no such database", [] { return MakeGrid("nosuchdb", 4, 2); },
         "FAILED: Not able to open connection to nosuchdb", "0"},
        {"name longer than 63 bytes", [&] { return MakeGrid(longName, 4, 2); },
         "FAILED: Not able to open connection to " + longName.substr(0, 63), "0"},
    };
    for (const Case& c : cases) {
        ResetStub("other");
        const std::string r = Write(*w, c.grid());
        EXPECT_EQ(r.rfind(c.failurePrefix, 0), 0u) << c.what << ": " << r.substr(0, 300);
        // The insert of 120000 cells is far longer than the limit, so its text must arrive cut.
        // The extra 600 leave room for the prefix and the server's message.
        EXPECT_LT(r.size(), size_t(PostgresWriter::kStatementTextLimit + 600)) << c.what;
        EXPECT_EQ(Psql("other", "SELECT count(*) FROM stub_staging_calls"), c.stagingCalls) << c.what;
    }
    GridGeneratorParams p;
    p.database_name = longName;
    EXPECT_EQ(w->CreateGridLine(p), -1);

    // At most 32 connections: a 33rd database name is refused.
    LogCapture log("PostgresWriter");
    // Databases that cannot be opened take up places too. The 40 new names alone exceed 32, so the
    // refusal must come whatever the cases above have used.
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(Write(*w, MakeGrid("missing" + std::to_string(i), 1, 1)), "");
    EXPECT_TRUE(log.Has("refused: the writer keeps at most 32 connections"));
    EXPECT_EQ(Write(*w, MakeGrid("other", 2, 1)), "") << "databases already connected keep working";
}

TEST_F(PostgresWriterTest, ClosedDatabaseIsRetriedOnlyAfterThirtySeconds) {
    // Removes what an aborted earlier run may have left, since the first write below must find no
    // such database.
    Psql("postgres", "DROP DATABASE IF EXISTS late; DROP DATABASE IF EXISTS late2;");
    LogCapture log("DatabaseConnection");
    auto w = MakeWriter();
    EXPECT_EQ(Write(*w, MakeGrid("late", 1, 1)), "FAILED: Not able to open connection to late");
    Psql("postgres", "CREATE DATABASE late;");
    Psql("late", "\\i " + StubSchemaPath());
    now += 30 * kSecond;  // at most 30 s after the attempt: no new attempt
    EXPECT_EQ(Write(*w, MakeGrid("late", 1, 1)), "FAILED: Not able to open connection to late");
    // One unit of 100 ns beyond the 30 s. The limit itself still counts as too early, so the step
    // before is refused and this one connects.
    now += 1;
    EXPECT_EQ(Write(*w, MakeGrid("late", 1, 1)), "");
    EXPECT_EQ(Psql("late", "SELECT count(*) FROM grid_data_staging"), "1");
    EXPECT_EQ(log.Count("Connection state of database: late has changed. Was: 0 Current: 1"), 1u);
    EXPECT_EQ(log.Count("Connection state of database: late has changed"), 1u) << "a failing start is no change";

    // Creating a grid line opens a closed connection at once.
    EXPECT_EQ(Write(*w, MakeGrid("late2", 1, 1)), "FAILED: Not able to open connection to late2");
    Psql("postgres", "CREATE DATABASE late2;");
    Psql("late2", "\\i " + StubSchemaPath());
    GridGeneratorParams p;
    p.database_name = "late2";
    EXPECT_EQ(w->CreateGridLine(p), 1);
    // Destroying the writer closes its connections; PostgreSQL refuses to drop a database that
    // still has sessions.
    w.reset();
    Psql("postgres", "DROP DATABASE late; DROP DATABASE late2;");
}

TEST_F(PostgresWriterTest, CallbackWritesRunAfterTheCurrentCallInOrder) {
    auto w = MakeWriter();
    std::vector<std::string> events;  // touched only on the writer's thread until the end
    // Completed by the last call of the chain, so waiting for it also covers the writes before it
    // and makes reading events on this thread sound.
    Outcome last;
    PostgresWriter* writer = w.get();
    // The first callback asks for two more writes and returns before either runs, which shows that
    // calls from a callback are queued, not nested. The third write's callback then starts the
    // reference call that completes last.
    w->OnGridReady(MakeGrid("other", 1, 1), [&, writer] {
        writer->OnGridReady(MakeGrid("other", 2, 1), [&] { events.push_back("second written"); });
        writer->OnGridReady(MakeGrid("other", 3, 1), [&, writer] {
            events.push_back("third written");
            writer->SetReferenceGridLines("other", {1, 2, 3}, last.Done(), last.Failed());
        });
        events.push_back("first callback returned");
        throw std::runtime_error("a callback that throws");  // logged, the writer goes on
    });
    ASSERT_EQ(last.Wait(), "");
    EXPECT_EQ(events, (std::vector<std::string>{"first callback returned", "second written", "third written"}));
    EXPECT_EQ(Psql("other", "SELECT count(*) FROM stub_staging_calls"), "3");
    // A single row although the chunks had the line ids 1, 2 and 3: cells at the same position add
    // up whatever their line.
    EXPECT_EQ(Psql("other", "SELECT points_in_bin FROM grid_data_staging"), "3") << "three chunks of one cell";
    EXPECT_EQ(Psql("other", "SELECT ids FROM stub_reference_calls"), "{1,2,3}");
}

TEST_F(PostgresWriterTest, PasswordComesFromTheCredentialStoreAndStaysOutOfTexts) {
    const std::string secret = "Pw-4711-never-logged";
    Psql("postgres", "DROP ROLE IF EXISTS zelk_pw; CREATE ROLE zelk_pw LOGIN PASSWORD '" + secret + "';");
    Psql("other", "GRANT ALL ON ALL TABLES IN SCHEMA public TO zelk_pw; "
                  "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO zelk_pw;");
    settings.user = "zelk_pw";
    LogCapture writerLog("PostgresWriter");
    LogCapture connectionLog("DatabaseConnection");
    GridGeneratorParams p;
    p.database_name = "other";

    // Each state of the store is tried with a new writer, so a connection opened earlier with the
    // right password cannot hide a refusal.
    store->secrets[GridDatabasePasswordKey()] = QString::fromStdString(secret);
    EXPECT_EQ(MakeWriter()->CreateGridLine(p), 1);

    // The wrong password contains the right one, so the search through the log lines below finds
    // either of them.
    store->secrets[GridDatabasePasswordKey()] = "wrong-" + QString::fromStdString(secret);
    auto w = MakeWriter();
    EXPECT_EQ(w->CreateGridLine(p), -1);
    // The caller is told only that the connection failed; the server's reason goes to the log.
    const std::string failure = Write(*w, MakeGrid("other", 1, 1));
    EXPECT_EQ(failure, "FAILED: Not able to open connection to other");

    store->secrets.clear();  // none stored: tried without one, and refused by the server
    EXPECT_EQ(MakeWriter()->CreateGridLine(p), -1);

    EXPECT_TRUE(connectionLog.Has("password authentication failed")) << "the cause is logged";
    for (const auto& lines : {writerLog.Lines(), connectionLog.Lines()})
        for (const auto& line : lines)
            EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
    // PostgreSQL does not drop a role that still holds privileges, so they are revoked first.
    Psql("other", "REVOKE ALL ON ALL TABLES IN SCHEMA public FROM zelk_pw; "
                  "REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM zelk_pw;");
    Psql("postgres", "DROP ROLE zelk_pw;");
}

TEST(GridDatabaseSettings, DefaultsAndNoPasswordEntry) {
    const GridDatabaseSettings d = ReadGridDatabaseSettings();
    EXPECT_EQ(d.host, "localhost");
    EXPECT_EQ(d.port, 40802);
    EXPECT_EQ(d.user, "postgres");
    EXPECT_EQ(d.connectTimeoutSeconds, 5);
    GridDatabaseSettings s;
    s.host = "/run/db";
    s.port = 5433;
    s.connectTimeoutSeconds = 0;  // libpq would wait for ever
    // The 0 written here must read back as the default of 5; whether writing or reading replaces
    // it is left open.
    WriteGridDatabaseSettings(s);
    const GridDatabaseSettings r = ReadGridDatabaseSettings();
    EXPECT_EQ(r.host, "/run/db");
    EXPECT_EQ(r.port, 5433);
    EXPECT_EQ(r.connectTimeoutSeconds, 5);
}

}  // namespace
