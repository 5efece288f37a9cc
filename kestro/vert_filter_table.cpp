#include "kestro/vert_filter_table.h"

#include <cmath>
#include <cstring>

float vert_filter_delay_table[VERT_FILTER_ROWS];
uint8_t vert_filter_param_table[VERT_FILTER_ROWS][40];

namespace {
struct Row {
    int first;  // first filter length served by this row
    int32_t coef[9];
    int16_t delay[2];
};
// Designed rows; each serves the lengths from its own up to the next designed row.
const Row kRows[] = {
    {0, {-140416470, 187472803, 0, 0, 560399078, 1120798157, 560399078, 0, 0}, {30, 31}},
    {10, {-2099249155, 1493585588, -368824259, 0, 397015987, 1191047963, 1191047963, 397015987, 0}, {30, 35}},
    {50, {-989658966, 1371283383, -846198896, 196186685, 195222001, 780888006, 1171332009, 780888006, 195222001},
     {28, 44}},
    {254, {-1057272698, 1561708687, -1025332141, 252460774, 331861805, 1327447223, 1991170834, 1327447223, 331861805},
     {28, 54}},
};
// Group delay (samples) at the designed lengths; linear in between.
const struct {
    int len;
    float delay;
} kDelays[] = {{0, 1}, {3, 1}, {10, 4}, {50, 24}, {100, 48}, {200, 97}, {254, 124}};

struct Fill {
    Fill() {
        const int nrows = int(sizeof(kRows) / sizeof(kRows[0]));
        for (int n = 0; n < VERT_FILTER_ROWS; ++n) {
            int r = 0;
            while (r + 1 < nrows && kRows[r + 1].first <= n) ++r;
            memcpy(vert_filter_param_table[n], kRows[r].coef, 36);
            memcpy(vert_filter_param_table[n] + 36, kRows[r].delay, 4);
            int k = 0;
            while (kDelays[k + 1].len < n) ++k;
            const float span = float(kDelays[k + 1].len - kDelays[k].len);
            const float d = kDelays[k].delay + (kDelays[k + 1].delay - kDelays[k].delay) * float(n - kDelays[k].len) / span;
            vert_filter_delay_table[n] = std::round(d);
        }
    }
} fill;
}  // namespace
