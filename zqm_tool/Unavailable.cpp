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

bool MapPngToWedge(const std::string&, const std::string&, std::int32_t, double, double) { NotAvailable("-m"); return false; }


}  // namespace zqm
