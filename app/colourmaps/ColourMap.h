#pragma once
// False-colour lookup tables: a list of colour stops read from a ".povray" colour-map file,
// expanded into one opaque ARGB entry per sample value (2^bits entries).
// No lock of its own; the owner serialises loads and reads.

#include <QString>

#include <cstdint>
#include <vector>

struct ColourMapStop {
    double position = 0.0;  // 0.0 first table entry, 1.0 last
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

class ColourMap {
public:
    // 2^bits entries (bits 1 to 16), holding the default black-to-white map.
    explicit ColourMap(int bits);

    // Replaces the stops by those of the file and rebuilds the table. A file that cannot be
    // opened, or holds no stop line, gives the default map (logged at ERROR).
    void Load(const QString& path);
    void SetGradient(int r1, int g1, int b1, int r2, int g2, int b2);
    // Index range over which the stops are spread; clamped into the table.
    void SetRange(int lower, int upper);
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    int GetSize() const { return m_size; }

    const std::vector<uint32_t>& GetColorTable() const { return m_table; }
    const std::vector<ColourMapStop>& GetStops() const { return m_stops; }

    // One stop line ("[pos color rgbt <r, g, b, t>]") as a stop; positions are clamped into
    // 0 to 1 and channels into 0 to 255.
    static ColourMapStop ParseStopLine(const QString& trimmedLine);

private:
    void _SetDefault();
    void _Rebuild();

    int32_t m_size;
    int32_t m_lower = 0;
    int32_t m_upper;
    std::vector<uint32_t> m_table;
    std::vector<ColourMapStop> m_stops;
};

// The file of the colour map called name: the colour-map folder + name + ".povray".
// Empty (and logged) when the name is not a single file-name component.
QString ColourMapFilePath(const QString& name);
