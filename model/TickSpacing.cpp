/*
 * Picks a whole-number step of at least 1 from the rounded span and a tick count scaled by span /
 * high, then extends the last tick until it reaches high. The outputs are written only after every
 * early return is past.
 */
#include "model/TickSpacing.h"

#include <cmath>
#include <limits>

int32_t CalculateTickSpacing(double low, double high, double* first, double* last, double* step, bool clamp,
                             int32_t wanted)
{
    const double span = high - low;
    // Guard the integer conversions below: they are undefined for values out of range.
    if (!std::isfinite(span) || !std::isfinite(low) || high <= 0.0)
        return 0;
    const double eReal = span + 0.5;
    const double nReal = span / high * wanted + 0.5;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    if (!(std::fabs(eReal) < kMax) || !(std::fabs(nReal) < kMax) || !(std::fabs(low + 0.5) < kMax))
        return 0;
    const int32_t e = static_cast<int32_t>(eReal);
    if (e == 0)
        return 0;
    const int32_t n = static_cast<int32_t>(nReal);
    if (n == 0)
        return 0;
    int32_t s = e / n;
    if (s < 1)
        s = 1;
    const double st = s;
    int32_t f = static_cast<int32_t>(low + 0.5);
    // Rounds down to a multiple of the step, so the first tick may lie below low. For 23 to 105
    // with 10 wanted, e is 82, n is 8, s is 10 and f is 20.
    f = f - (f % s);
    const double fi = f < 0 ? 0.0 : f;
    double la = st * n + fi;
    while (high > la)
        la += st;
    // In that example la goes from 100 to 110; clamping brings it back to 100, giving 8 steps
    // instead of 9.
    if (clamp && la > high)
        la -= st;
    *first = fi;
    *last = la;
    *step = st;
    return static_cast<int32_t>((la - fi) / st);
}
