// CPU time of every thread of a process (the benchmark's own, or a program it started) by name,
// for the benchmarks that show where a ping's time goes across a program's threads.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct ThreadTime {
    std::string name;
    double seconds = 0.0;
};

// CPU seconds of one thread: the scheduler's nanosecond count where the kernel keeps it, else
// user + system clock ticks.
inline bool ReadThreadSeconds(const std::string& base, double& seconds) {
    std::ifstream schedstat(base + "/schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns) {
        seconds = double(ns) / 1e9;
        return true;
    }
    std::ifstream statFile(base + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    const double tick = double(sysconf(_SC_CLK_TCK));
    if (close == std::string::npos || tick <= 0) return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {  // fields 14 and 15: utime, stime
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    seconds = double(utime + stime) / tick;
    return true;
}

// Every thread of the process by thread id: this process, or the one of the id given.
inline std::map<long, ThreadTime> ThreadTimes(long pid = 0) {
    std::map<long, ThreadTime> out;
    const std::string tasks = (pid > 0 ? "/proc/" + std::to_string(pid) : std::string("/proc/self")) + "/task/";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return out;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string base = tasks + e->d_name;
        ThreadTime t;
        if (!ReadThreadSeconds(base, t.seconds)) continue;
        std::ifstream commFile(base + "/comm");
        std::getline(commFile, t.name);
        out[std::atol(e->d_name)] = t;
    }
    closedir(dir);
    return out;
}

// Each thread name's CPU time per ping between two snapshots, the largest first, one line each.
// A pool's workers take the name of the thread that started them, so the first thread of a name
// (the lowest id) is shown apart from the others of that name.
inline std::string FormatThreadTimes(const char* run, const std::map<long, ThreadTime>& before,
                                     const std::map<long, ThreadTime>& after, long pings) {
    if (pings <= 0) return {};
    struct Row {
        double first = 0.0, rest = 0.0;
        int count = 0;
    };
    std::map<std::string, Row> byName;
    for (const auto& [tid, t] : after) {  // ascending thread ids
        const auto b = before.find(tid);
        const double used = t.seconds - (b != before.end() ? b->second.seconds : 0.0);
        Row& row = byName[t.name];
        (row.count == 0 ? row.first : row.rest) += used;
        ++row.count;
    }
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [name, row] : byName) {
        if (row.first + row.rest <= 0.0) continue;
        char line[160];
        if (row.count > 1)
            std::snprintf(line, sizeof(line), "%-16s %9.1f us  + %d more of that name %9.1f us", name.c_str(),
                          row.first / double(pings) * 1e6, row.count - 1, row.rest / double(pings) * 1e6);
        else
            std::snprintf(line, sizeof(line), "%-16s %9.1f us", name.c_str(), row.first / double(pings) * 1e6);
        rows.emplace_back(row.first + row.rest, line);
    }
    std::sort(rows.rbegin(), rows.rend());
    double total = 0.0;
    for (const auto& row : rows) total += row.first;
    char head[160];
    std::snprintf(head, sizeof(head), "%s, CPU per ping by thread (%ld pings; %.1f us over all threads):\n", run,
                  pings, total / double(pings) * 1e6);
    std::string out = head;
    for (const auto& row : rows) out += "  " + row.second + "\n";
    return out;
}
