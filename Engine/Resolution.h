#pragma once
// The head's resolution preset: one level 0..4 ("Highest" .. "Lowest"), 5 when invalid.

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <utility>

class Resolution {
public:
    enum Level : int32_t { Highest = 0, High = 1, Medium = 2, Low = 3, Lowest = 4, Invalid = 5 };

    explicit Resolution(int32_t level = Invalid) : m_level(level) {}
    static Resolution FromIndex(int index);
    // The level whose sample counts are (vertical, horizontal); invalid for any other pair.
    static Resolution FromSamples(int vertical, int horizontal);
    int ToIndex() const;  // 0..4, -1 when invalid
    QString ToString() const;
    // (horizontal, vertical) sample counts sent to the head; (256, 1024) when invalid.
    std::pair<int, int> ToSamples() const;
    int32_t GetLevel() const { return m_level; }
    bool IsValid() const { return m_level >= Highest && m_level <= Lowest; }

    bool operator==(const Resolution& o) const { return m_level == o.m_level; }
    bool operator!=(const Resolution& o) const { return m_level != o.m_level; }

private:
    int32_t m_level;
};

Q_DECLARE_METATYPE(Resolution)
