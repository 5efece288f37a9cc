#pragma once
// Design templates: a text file of latitude, longitude and height becomes, per bin size, a square
// grid of bin centres interpolated on the template's Delaunay triangulation, handed out in chunks
// of at most 100,000 cells.

#include "remote/nodes/GridGenerator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A point of the coordinate file, in radians; ordered by longitude, then latitude.
struct TemplateCoordinate {
    double latitude = 0.0;
    double longitude = 0.0;
};
bool operator<(const TemplateCoordinate& a, const TemplateCoordinate& b);

class FileParser {
public:
    class FileNotFoundException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Points and their heights; a position that occurs again keeps its first height. Only a
    // regular file of at most maxFileBytes is read; a line longer than kMaxLineBytes counts as
    // unparsable. Throws FileNotFoundException (also for a file that is no regular file), or
    // std::runtime_error for an empty, too large or unreadable file or one without a single point.
    // The log names skipped lines by number and never shows what they hold.
    static std::map<TemplateCoordinate, double> ReadCoordinates(const std::string& path,
                                                                int64_t maxFileBytes = int64_t(256) << 20);

    // Skipped lines logged one by one; the rest are only counted.
    static constexpr int kLoggedSkippedLines = 20;
    static constexpr size_t kMaxLineBytes = 4096;
};

// A file name as it may be logged or reported: control characters and backslashes as \xNN.
std::string PrintableFileName(const std::string& path);

// What one design template may cost ("remote_services" settings of the GUI store).
struct DesignTemplateLimits {
    int64_t maxFileBytes = int64_t(256) << 20;  // "design_template_max_file_bytes"
    double maxCells = 100e6;                    // "design_template_max_cells", all bin sizes together
    double minBinSize = 0.01;                   // "design_template_min_bin_size", metres

    static DesignTemplateLimits FromSettings();
};

// The triangle search keeps the triangle of its previous search in library-wide state: every
// caller holds this mutex around its searches.
std::mutex& TriangleSearchMutex();

class DesignTemplateReader {
public:
    class FileNotFoundException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    class FileParseException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    class ProcessingException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr size_t kCellsPerChunk = 100000;

    // Reads, projects and triangulates the template and prepares one cursor per bin size;
    // onParsed runs once the file is read. A bin size under the limit's smallest, or bin sizes
    // that together give more cells than the limit, throw ProcessingException.
    DesignTemplateReader(const std::string& path, const std::vector<double>& binSizes,
                         const std::function<void()>& onParsed, const DesignTemplateLimits& limits = {});

    // The next chunk of the bin size's grid and the progress (10 to 99).
    std::pair<std::shared_ptr<Grid>, int> Interpolate(const std::string& databaseName, int gridLineId, double binSize);

    int16_t GetUtmZone() const { return m_zone; }
    const std::vector<double>& GetNodeCoordinates() const { return m_nodeXY; }
    size_t GetTriangleCount() const { return m_triangleNodes.size() / 3; }

private:
    struct Cursor {
        double firstEasting = 0.0;
        double firstNorthing = 0.0;
        int column = 0;
        int row = 0;
        bool noPointInside = true;
        bool searchCycled = false;
        bool pointOutside = false;
    };

    void _ConvertToUtm(const std::map<TemplateCoordinate, double>& points);
    void _Triangulate();
    void _PrepareCursors(const std::vector<double>& binSizes);

    DesignTemplateLimits m_limits;
    int16_t m_zone = 0;
    std::vector<double> m_nodeXY;
    std::vector<double> m_heights;
    std::vector<int> m_triangleNodes;
    std::vector<int> m_triangleNeighbours;
    double m_maxEasting = 0.0;
    double m_maxNorthing = 0.0;
    double m_expectedTotal = 0.0;
    uint64_t m_processed = 0;
    std::map<double, Cursor> m_cursors;
};
