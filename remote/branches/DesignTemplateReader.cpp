#include "remote/branches/DesignTemplateReader.h"

#include "ScatterInterp/ScatterInterp.h"
#include "model/Utm.h"
#include "services/SettingRange.h"
#include "services/SettingsStore.h"

#include <log4cpp/Category.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <tuple>

namespace {
log4cpp::Category& ParserLog() { return log4cpp::Category::getInstance("FileParser"); }

constexpr double kDegreesToRadians = M_PI / 180.0;
}  // namespace

bool operator<(const TemplateCoordinate& a, const TemplateCoordinate& b) {
    return std::tie(a.longitude, a.latitude) < std::tie(b.longitude, b.latitude);
}

std::mutex& TriangleSearchMutex() {
    static std::mutex mutex;
    return mutex;
}

// ---------------------------------------------------------------- file

std::string PrintableFileName(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out;
}

namespace {
// A file descriptor closed on every way out.
struct FileHandle {
    int fd = -1;
    ~FileHandle() {
        if (fd >= 0)
            ::close(fd);
    }
};
}  // namespace

std::map<TemplateCoordinate, double> FileParser::ReadCoordinates(const std::string& path, int64_t maxFileBytes) {
    const std::string name = PrintableFileName(path);
    FileHandle file;
    // Non-blocking, so that a FIFO cannot hold the open; only regular files are read.
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        throw FileNotFoundException("Error opening file: " + name);
    if (!S_ISREG(info.st_mode))
        throw FileNotFoundException("Error opening file: " + name + " is not a regular file");
    if (info.st_size > maxFileBytes)
        throw std::runtime_error("File too large: " + name + " has " + std::to_string(info.st_size) +
                                 " bytes, at most " + std::to_string(maxFileBytes) + " are read");
    if (info.st_size == 0)
        throw std::runtime_error("Empty file: " + name);

    std::map<TemplateCoordinate, double> points;
    long skipped = 0;
    long lineNumber = 0;
    const auto skip = [&](const char* why) {
        ++skipped;
        if (skipped > kLoggedSkippedLines)
            return;
        ParserLog().warn("Could not extract any data from line %ld%s", lineNumber, why);
    };
    const auto parse = [&](std::string& line) {
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);  // UTF-8 byte-order mark
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::replace(line.begin(), line.end(), ',', ' ');
        try {
            std::istringstream fields(line);
            fields.imbue(std::locale::classic());
            double latitude = 0.0, longitude = 0.0, height = 0.0;
            if (!(fields >> latitude >> longitude >> height) || !std::isfinite(latitude) ||
                !std::isfinite(longitude) || !std::isfinite(height) || std::fabs(latitude) > 90.0 ||
                std::fabs(longitude) > 360.0) {
                skip("");
                return;
            }
            points.emplace(TemplateCoordinate{latitude * kDegreesToRadians, longitude * kDegreesToRadians}, height);
        } catch (const std::exception&) {
            skip("");
        }
    };

    // Read in blocks; a line longer than kMaxLineBytes is skipped without being kept.
    std::vector<char> block(64 * 1024);
    std::string line;
    bool overlong = false;
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.fd, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("Error reading file: " + name);
        }
        if (got == 0)
            break;
        total += got;
        if (total > maxFileBytes)  // the file grew while it was read
            throw std::runtime_error("File too large: " + name + " grew past " + std::to_string(maxFileBytes) +
                                     " bytes while it was read");
        const char* p = block.data();
        const char* const stop = p + got;
        while (p < stop) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p)));
            const char* end = newline ? newline : stop;
            if (!overlong) {
                if (line.size() + size_t(end - p) > kMaxLineBytes) {
                    overlong = true;
                    line.clear();
                } else {
                    line.append(p, end);
                }
            }
            if (!newline)
                break;
            ++lineNumber;
            if (overlong)
                skip(": longer than the longest line read");
            else
                parse(line);
            line.clear();
            overlong = false;
            p = newline + 1;
        }
    }
    if (overlong || !line.empty()) {
        ++lineNumber;
        if (overlong)
            skip(": longer than the longest line read");
        else
            parse(line);
    }
    if (skipped > kLoggedSkippedLines)
        ParserLog().warn("Could not extract any data from " + std::to_string(skipped) + " lines in all (" +
                         std::to_string(skipped - kLoggedSkippedLines) + " not shown)");
    if (points.empty())
        throw std::runtime_error("Error reading coordinates from file: " + name +
                                 ". Possible causes include incorrect file encoding (use UTF-8)," +
                                 " comma (,) as decimal symbol (use period .), or missing coordinates.");
    return points;
}

DesignTemplateLimits DesignTemplateLimits::FromSettings() {
    DesignTemplateLimits d;
    DesignTemplateLimits r;
    const QString group = QStringLiteral("remote_services");
    r.maxFileBytes = ReadBoundedGuiInteger(group, QStringLiteral("design_template_max_file_bytes"), d.maxFileBytes, 1,
                                           std::numeric_limits<int64_t>::max());
    r.maxCells = double(ReadBoundedGuiInteger(group, QStringLiteral("design_template_max_cells"), int64_t(d.maxCells),
                                              1, int64_t(1) << 40));
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(group);
    r.minBinSize = BoundedReal(*s, QStringLiteral("design_template_min_bin_size"), d.minBinSize, 1e-6, 1e6);
    return r;
}

// ---------------------------------------------------------------- reader

DesignTemplateReader::DesignTemplateReader(const std::string& path, const std::vector<double>& binSizes,
                                           const std::function<void()>& onParsed, const DesignTemplateLimits& limits)
    : m_limits(limits) {
    std::map<TemplateCoordinate, double> points;
    try {
        points = FileParser::ReadCoordinates(path, limits.maxFileBytes);
    } catch (const FileParser::FileNotFoundException& e) {
        throw FileNotFoundException(e.what());
    } catch (const std::exception& e) {
        throw FileParseException(e.what());
    }
    if (onParsed)
        onParsed();

    try {
        _ConvertToUtm(points);
    } catch (const ProcessingException&) {
        throw;
    } catch (const std::exception& e) {
        throw ProcessingException(std::string("Coordinate conversion failed: ") + e.what());
    }

    try {
        _Triangulate();
    } catch (const ProcessingException&) {
        throw;
    } catch (const std::exception& e) {
        throw ProcessingException(std::string("Triangulation failed: ") + e.what());
    }

    _PrepareCursors(binSizes);
}

void DesignTemplateReader::_ConvertToUtm(const std::map<TemplateCoordinate, double>& points) {
    if (points.empty())
        throw ProcessingException("No lat/lon coordinates to convert");
    const TemplateCoordinate& first = points.begin()->first;
    m_zone = UtmZone(first.latitude, first.longitude);
    m_nodeXY.reserve(points.size() * 2);
    m_heights.reserve(points.size());
    for (const auto& point : points) {
        if (UtmZone(point.first.latitude, point.first.longitude) != m_zone)
            throw ProcessingException("Design template stretches across multiple UTM zones");
        const UtmPosition utm = UtmProjection(point.first.latitude, point.first.longitude, m_zone, false);
        m_nodeXY.push_back(utm.easting);
        m_nodeXY.push_back(utm.northing);
        m_heights.push_back(point.second);
    }
}

void DesignTemplateReader::_Triangulate() {
    const size_t n = m_heights.size();
    // 6n - 15 entries would be negative below three points.
    if (n < 3)
        throw ProcessingException("Triangulation failed: fewer than three points");
    if (n > size_t(std::numeric_limits<int>::max() / 6))
        throw ProcessingException("Triangulation failed: too many points");
    m_triangleNodes.assign(6 * n - 15, 0);
    m_triangleNeighbours.assign(6 * n - 15, 0);
    int triangles = 0;
    if (r8tris2(int(n), m_nodeXY.data(), triangles, m_triangleNodes.data(), m_triangleNeighbours.data()) != 0)
        throw ProcessingException("Triangulation of the design template failed");
    m_triangleNodes.resize(size_t(triangles) * 3);
    m_triangleNeighbours.resize(size_t(triangles) * 3);
}

void DesignTemplateReader::_PrepareCursors(const std::vector<double>& binSizes) {
    double minE = std::numeric_limits<double>::max(), minN = minE;
    double maxE = std::numeric_limits<double>::lowest(), maxN = maxE;
    for (size_t i = 0; i + 1 < m_nodeXY.size(); i += 2) {
        minE = std::min(minE, m_nodeXY[i]);
        maxE = std::max(maxE, m_nodeXY[i]);
        minN = std::min(minN, m_nodeXY[i + 1]);
        maxN = std::max(maxN, m_nodeXY[i + 1]);
    }
    m_maxEasting = maxE;
    m_maxNorthing = maxN;
    for (const double s : binSizes) {
        if (!std::isfinite(s) || s <= 0.0)
            throw ProcessingException("Invalid bin size: " + std::to_string(s));
        if (s < m_limits.minBinSize)
            throw ProcessingException("Invalid bin size: " + std::to_string(s) + " is smaller than the smallest bin size " +
                                      std::to_string(m_limits.minBinSize));
        const double originE = std::floor(minE / s) * s;
        const double originN = std::floor(minN / s) * s;
        double firstE = originE + s / 2;
        if (minE > firstE)
            firstE += s;
        double firstN = originN + s / 2;
        if (firstN < minN)
            firstN += s;
        if (m_cursors.find(s) == m_cursors.end()) {
            Cursor cursor;
            cursor.firstEasting = firstE;
            cursor.firstNorthing = firstN;
            m_cursors.emplace(s, cursor);
        }
        m_expectedTotal += std::floor((maxN - minN) / s + 1) * std::floor((maxE - minE) / s + 1);
        if (!(m_expectedTotal <= m_limits.maxCells))
            throw ProcessingException("Too many grid cells: the bin sizes give " + std::to_string(m_expectedTotal) +
                                      " cells, at most " + std::to_string(m_limits.maxCells) + " are made");
    }
}

std::pair<std::shared_ptr<Grid>, int> DesignTemplateReader::Interpolate(const std::string& databaseName,
                                                                        int gridLineId, double binSize) {
    const auto found = m_cursors.find(binSize);
    if (found == m_cursors.end())
        throw ProcessingException("Unprepared interpolation");
    Cursor& c = found->second;
    const double s = binSize;

    auto grid = std::make_shared<Grid>();
    grid->database_name = databaseName;
    grid->grid_line_id = gridLineId;

    const int nodes = int(m_heights.size());
    const int triangles = int(m_triangleNodes.size() / 3);
    {
        std::lock_guard<std::mutex> lock(TriangleSearchMutex());
        bool full = false;
        while (!full && m_maxNorthing > c.firstNorthing + c.row * s) {
            while (m_maxEasting > c.firstEasting + c.column * s) {
                double p[2] = {c.firstEasting + c.column * s, c.firstNorthing + c.row * s};
                int triangle = -1, edge = 0, steps = 0;
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                try {
                    triangulation_search_delaunay(nodes, m_nodeXY.data(), 3, triangles, m_triangleNodes.data(),
                                                  m_triangleNeighbours.data(), p, triangle, alpha, beta, gamma, edge,
                                                  steps);
                } catch (const std::exception& e) {
                    throw ProcessingException(std::string("Triangle search failed: ") + e.what());
                }
                if (triangle == -1) {
                    c.searchCycled = true;
                } else if (edge < 0) {
                    c.pointOutside = true;
                } else {
                    const int* t = &m_triangleNodes[size_t(triangle) * 3];
                    GridPoint point{};
                    point.northing = p[1];
                    point.easting = p[0];
                    point.zone = m_zone;
                    point.z = alpha * m_heights[size_t(t[0])] + beta * m_heights[size_t(t[1])] +
                              gamma * m_heights[size_t(t[2])];
                    point.value = 0.0;
                    point.quality = 1;
                    grid->AddPoint(point, s);
                    c.noPointInside = false;
                }
                ++m_processed;
                ++c.column;
                if (grid->cells.size() >= kCellsPerChunk) {
                    full = true;
                    break;
                }
            }
            if (!full) {
                ++c.row;
                c.column = 0;
            }
        }
    }

    const int progress = int(std::min(1.0, double(m_processed) / m_expectedTotal) * 89 + 10);
    if (m_maxNorthing <= c.firstNorthing + c.row * s) {
        grid->is_last_chunk = true;
        if (c.noPointInside) {
            if (!c.searchCycled && !c.pointOutside)
                throw ProcessingException("No grid points to interpolate");
            if (!c.searchCycled)
                throw ProcessingException("No grid points inside the convex hull of the design template");
            if (c.pointOutside)
                throw ProcessingException(
                    "No grid points: Cycles occurred in the triangle search and no points inside the convex hull of "
                    "the design template");
            throw ProcessingException("No grid points, cycles occured in the triangle search");
        }
    }
    return {grid, progress};
}
