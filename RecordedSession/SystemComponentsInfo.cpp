/*
 * Turns type numbers into names and keeps the texts under those names, so numbered and free-named
 * entries share one multimap and are found by name alone.
 */
#include "RecordedSession/SystemComponentsInfo.h"

#include <stdexcept>

namespace {
// Indexed by type number, so the order must follow SystemComponentsType; the limits 5 and 6 below
// rest on there being six names.
const char* const kNames[] = {"ZELK GUI Info",        "Primary Sonar Info",  "Primary Sonar Xml",
                              "Secondary Sonar Info", "Secondary Sonar Xml", "Applanix Info"};
}

std::string SystemComponentsTypeName(unsigned type)
{
    if (type > 5) throw std::runtime_error("Unknown system components type");
    return kNames[type];
}

unsigned SystemComponentsTypeFromName(const std::string& name)
{
    for (unsigned i = 0; i < 6; ++i)
        if (name == kNames[i]) return i;
    return 255;
}

void SystemComponentsInfo::Add(unsigned type, const std::string& text)
{
    // The name is looked up first, so a type above 5 throws before anything is stored. Adding a
    // type twice keeps both texts.
    m_entries.emplace(SystemComponentsTypeName(type), text);
}

void SystemComponentsInfo::AddByName(const std::string& name, const std::string& text) { m_entries.emplace(name, text); }

std::vector<std::string> SystemComponentsInfo::Get(unsigned type) const
{
    // A valid type without entries gives an empty vector, an invalid one throws.
    const std::string name = SystemComponentsTypeName(type);
    std::vector<std::string> out;
    auto range = m_entries.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

std::string SystemComponentsInfo::Serialize() const
{
    std::string out;
    for (const auto& [name, text] : m_entries) out += name + ":\n" + text + "\n";
    return out;
}
