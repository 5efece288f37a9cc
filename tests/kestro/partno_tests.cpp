#include <gtest/gtest.h>

#include <string>

#include "kestro/kestro.h"
#include "protocol/SonarModels.h"

namespace {

std::string Normalised(const std::string& text) {
    parse_partno(text.c_str());
    lowercase_partno_letters();
    normalise_partno();
    char out[64];
    snprintf(out, sizeof(out), "%d-%d-%c%c%c%c%c%c", partno_major, partno_rev, partno_opt1, partno_opt2,
             partno_opt3, partno_opt4, partno_opt5, partno_opt6);
    return out;
}

TEST(PartNumber, NormalisationTable) {
    using namespace sonar_models;
    const std::string def = PartNumberText(HeadDefaultModel());
    const std::string first = PartNumberText(HeadFirstModel());
    const std::string nutmeg = PartNumberText(Nutmeg);
    const std::string fennel = PartNumberText(Fennel);
    struct {
        std::string in, out;
    } cases[] = {
        {"no digits", def + "-1-acdaca"},              // identity unchanged: model 0 becomes the default
        {"99999-3-abc", def + "-3-abcbca"},            // unknown model becomes the default model
        {def + "-0", def + "-1-acdaca"},               // revision 0 becomes 1
        {def + "-1-b", def + "-1-acdbca"},             // old short number: letter 1 moves to letter 4
        {def + "-1", def + "-1-acdaca"},
        {"#" + fennel + "-2-PBCDEF", fennel + "-2-pbcdef"},  // upper case accepted, reported lower case
        {fennel + "-2-tbcdzq", fennel + "-2-tbcdca"},         // invalid letter 5 and 6
        {fennel + "-2-abczzz", fennel + "-2-abcbca"},         // invalid transmitter letter
        {first + "-2", first + "-2-agdafa"},                  // the first model's own defaults
        {first + "-2-abcd", first + "-2-abcdfa"},
        {nutmeg + "-1-aaaaaa", nutmeg + "-1-aaaaao"},         // letter 6 defaults to 'o'
        {fennel + "-4p", fennel + "-4-pcdbca"},               // "%d-%d%c": letter right after the revision
        {fennel + "-5-abcdj", fennel + "-5-abcdja"},
    };
    for (const auto& c : cases) EXPECT_EQ(Normalised(c.in), c.out) << c.in;
}

}  // namespace
