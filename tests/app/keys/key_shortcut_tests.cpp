// The next transmit frequency of key Z on lists no head model has: wrap-around, a value off the
// list, one entry, and an empty list (the key is then not handled). The key tables themselves run
// against kestro through the facade (live/).

#include "app/KeyShortcutHandler.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace zelk_gui_facade;

namespace {

TEST(NextFrequency, StepsThroughTheList)
{
    struct Case {
        double current;
        std::vector<int> list;
        std::optional<double> next;  // none: not handled
    };
    const Case cases[] = {
        {700, {200, 400, 700}, 200}, {550, {200, 400, 700}, 200}, {200, {200, 400, 700}, 400},
        {400.5, {200, 400, 700}, 200}, {400, {400}, 400},         {400, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        KeyShortcutTarget::Pulse pulse;
        pulse.frequency = c.current;
        pulse.frequencies = c.list;
        double next = -1;
        EXPECT_EQ(KeyShortcutHandler::NextFrequency(pulse, next), c.next.has_value()) << c.current;
        if (c.next) {
            EXPECT_EQ(next, *c.next) << c.current;
        }
    }
}

}  // namespace
