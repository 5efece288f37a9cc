// Commands this build does not carry: they answer on standard error and do nothing else.
#include "zqm_tool/Commands.h"

#include <iostream>

namespace zqm {
namespace {
void NotAvailable(const char* option)
{
    std::cerr << option << ": not available in this build" << std::endl;
}
}  // namespace

void MapPngToWedge(const std::string&, const std::string&, std::int32_t, double, double) { NotAvailable("-m"); }
void ConvertRawPackets(const std::vector<std::string>&, const std::string&) { NotAvailable("-c"); }
void ImportPanTilt(const std::string&, const std::string&) { NotAvailable("-pt"); }
void ExportApplanixGroups(const std::string&, const std::set<int>&) { NotAvailable("-applanix"); }

}  // namespace zqm
