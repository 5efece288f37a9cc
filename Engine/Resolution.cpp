/*
 * Translates between preset levels, their names and sample counts through one table indexed by
 * level, so the order of its rows must follow the enum.
 */
#include "Engine/Resolution.h"

namespace {

struct Row {
    const char* text;
    int horizontal;  // as sent
    int vertical;
    int recognisedVertical;  // as recognised from the head's reply
    int recognisedHorizontal;
};
// "Lowest" is sent as (32, 128) but recognised from (128, 64): the two tables differ there.
const Row kRows[5] = {
    {"Highest", 256, 1024, 1024, 256}, {"High", 128, 1024, 1024, 128}, {"Medium", 64, 512, 512, 64},
    {"Low", 64, 256, 256, 64},         {"Lowest", 32, 128, 128, 64},
};

const int s_registered = qRegisterMetaType<Resolution>("Resolution");

}  // namespace

Resolution Resolution::FromIndex(int index) {
    (void)s_registered;
    return Resolution(index >= 0 && index <= 4 ? index : Invalid);
}

// The vertical count comes first here, the reverse of ToSamples: (128, 64) gives Lowest, while
// (128, 32) matches no row and gives Invalid.
Resolution Resolution::FromSamples(int vertical, int horizontal) {
    for (int i = 0; i < 5; ++i)
        if (kRows[i].recognisedVertical == vertical && kRows[i].recognisedHorizontal == horizontal) return Resolution(i);
    return Resolution(Invalid);
}

int Resolution::ToIndex() const { return IsValid() ? m_level : -1; }

QString Resolution::ToString() const { return IsValid() ? QString::fromLatin1(kRows[m_level].text) : QString(); }

std::pair<int, int> Resolution::ToSamples() const {
    // An invalid level yields the same pair as Highest, so check IsValid first where the
    // difference matters.
    if (!IsValid()) return {256, 1024};
    return {kRows[m_level].horizontal, kRows[m_level].vertical};
}
