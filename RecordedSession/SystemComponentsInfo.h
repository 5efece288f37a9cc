#pragma once
// Texts that describe the system that made a recording, kept under fixed type names.

#include <map>
#include <string>
#include <vector>

enum class SystemComponentsType : unsigned {
    ZelkGuiInfo = 0,
    PrimarySonarInfo = 1,
    PrimarySonarXml = 2,
    SecondarySonarInfo = 3,
    SecondarySonarXml = 4,
    ApplanixInfo = 5,
};

// Name of a type number; numbers outside 0-5 throw std::runtime_error "Unknown system components type".
std::string SystemComponentsTypeName(unsigned type);
// Number of a name (exact match); 255 for any other name.
unsigned SystemComponentsTypeFromName(const std::string& name);

class SystemComponentsInfo {
public:
    using Entries = std::multimap<std::string, std::string>;

    void Add(unsigned type, const std::string& text);
    // Any name, kept as given (names read from a file).
    void AddByName(const std::string& name, const std::string& text);
    std::vector<std::string> Get(unsigned type) const;
    std::size_t GetCount() const { return m_entries.size(); }
    // Per entry in map order: name, ":", line feed, text, line feed.
    std::string Serialize() const;
    const Entries& GetEntries() const { return m_entries; }

private:
    Entries m_entries;  // multimap keeps equal names in insertion order
};
