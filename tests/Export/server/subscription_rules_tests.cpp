/*
 * Checks the answers of IsSupported and CountIndex against fixed tables of record types, so a
 * change to either rule shows up as a failing row that prints its type.
 */
#include "Export/server/S7kSubscriptionRules.h"

#include <gtest/gtest.h>

using namespace s7k_subscriptions;

TEST(S7kSubscriptionRules, SupportedByModeAndFlag) {
    struct Case {
        uint32_t type;
        bool mode1, mode6, mode7, other, flagged;  // flagged: mode 1 with the type flag set
    } cases[] = {
        {1003, true, true, true, true, true},   {1016, true, true, true, true, true},
        {1017, true, true, true, false, true},  {7000, true, true, true, true, true},
        {7030, true, true, true, true, true},   {7503, true, true, true, true, true},
        {7006, true, true, true, false, true},  {7027, true, true, true, false, true},
        {7007, true, false, true, true, true},  {7028, true, false, true, true, true},
        {7042, true, false, true, true, false}, {7058, true, false, true, true, true},
        {7018, false, false, false, false, false}, {1009, false, false, false, false, false},
        {7001, false, false, false, false, false}, {9999, false, false, false, false, false},
    };
    // Mode 3 stands for the modes without a column of their own. In the table only 7042 changes
    // with the flag: mode 1 supports it with the flag clear and refuses it with the flag set.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSupported(c.type, false, 1), c.mode1) << c.type;
        EXPECT_EQ(IsSupported(c.type, false, 6), c.mode6) << c.type;
        EXPECT_EQ(IsSupported(c.type, false, 7), c.mode7) << c.type;
        EXPECT_EQ(IsSupported(c.type, false, 3), c.other) << c.type;
        EXPECT_EQ(IsSupported(c.type, true, 1), c.flagged) << c.type;
    }
}

TEST(S7kSubscriptionRules, CountIndices) {
    // Types may share an index: 7028 and 7058 give 3, and five types give 4. -1 means no index,
    // which says nothing about support: 7000 is supported in every mode tried above and still
    // gives -1.
    const std::pair<uint32_t, int> cases[] = {{7006, 0}, {7027, 0}, {7042, 1}, {7007, 2}, {7028, 3},
                                              {7058, 3}, {1003, 4}, {1012, 4}, {1013, 4}, {1015, 4},
                                              {1017, 4}, {1016, -1}, {7000, -1}, {7001, -1}, {7030, -1},
                                              {7501, -1}, {7502, -1}, {7503, -1}};
    for (const auto& c : cases) EXPECT_EQ(CountIndex(c.first), c.second) << c.first;
}
