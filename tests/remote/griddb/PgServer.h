#pragma once
// The private PostgreSQL server that ctest's fixture (pg_server.sh) starts, and psql to read back
// what the stub functions recorded.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

inline std::string PgHost() {
    const char* h = std::getenv("ZELK_PG_HOST");
    return h ? h : "";
}
inline int PgPort() {
    const char* p = std::getenv("ZELK_PG_PORT");
    return p ? std::atoi(p) : 40802;
}

// Empty when the server is there, else why not.
inline std::string PgUnavailable() {
    const std::string host = PgHost();
    if (host.empty())
        return "ZELK_PG_HOST is not set (run the tests through ctest, whose fixture starts the server)";
    std::ifstream skip(host + "/SKIP");
    if (skip) {
        std::stringstream s;
        s << skip.rdbuf();
        return "no PostgreSQL server: " + s.str();
    }
    struct stat st {};
    const std::string socket = host + "/.s.PGSQL." + std::to_string(PgPort());
    if (::stat(socket.c_str(), &st) != 0)
        return "no PostgreSQL server socket at " + socket;
    return "";
}

// Runs one SQL text with psql (as "postgres") and returns the unaligned, tuples-only output
// without the trailing line break.
inline std::string Psql(const std::string& database, const std::string& sql) {
    const std::string path = ::testing::TempDir() + "query.sql";
    {
        std::ofstream f(path);
        f << sql << "\n";
    }
    const std::string cmd = "psql -X -q -At -v ON_ERROR_STOP=1 -h '" + PgHost() + "' -p " + std::to_string(PgPort()) +
                            " -U postgres -d " + database + " -f '" + path + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

inline void ResetStub(const std::string& database) {
    Psql(database,
         "TRUNCATE grid_data_staging, stub_control, stub_boat_positions, stub_grid_lines, stub_timestamps, "
         "stub_staging_calls, stub_reference_calls RESTART IDENTITY;");
}

inline std::string StubSchemaPath() { return std::string(ZELK_TEST_SOURCE_DIR) + "/tests/remote/sql/grid_stub.sql"; }
