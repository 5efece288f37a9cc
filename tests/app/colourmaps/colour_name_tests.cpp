// The colour texts of the INS status bar and pages.

#include "app/colourmaps/ColorName.h"

#include <gtest/gtest.h>

namespace {

// Looks up nine Qt colours and compares their texts: gray, red, green, yellow and darkYellow have
// their own, while blue and the other three share #777777.
TEST(ColorName, FiveColoursHaveTextsAndEveryOtherIsTheDefault) {
    const struct {
        Qt::GlobalColor colour;
        const char* text;
    } cases[] = {
        {Qt::gray, "gray"},       {Qt::red, "#FF3232"},       {Qt::green, "#00FF77"},
        {Qt::yellow, "#FFFF77"},  {Qt::darkYellow, "#FF8C00"}, {Qt::blue, "#777777"},
        {Qt::darkGray, "#777777"}, {Qt::black, "#777777"},     {Qt::transparent, "#777777"},
    };
    // The enum number printed on failure identifies the row.
    for (const auto& c : cases) EXPECT_EQ(StyleSheets::ColorName(c.colour), c.text) << int(c.colour);
}

}  // namespace
