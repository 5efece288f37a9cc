#pragma once
// A shown state that changes at most once per hold time: a state offered sooner after the last
// change waits, and when the hold has passed the newest state offered meanwhile is shown (or
// nothing changes, when it is the state already shown). Times are milliseconds of one clock.

#include <cstdint>

template <typename State>
class HeldState {
public:
    explicit HeldState(int64_t holdMs = 1000) : m_hold(holdMs) {}

    // Offers state at now: true when it is to be shown at once.
    bool Offer(const State& state, int64_t now)
    {
        if (m_changed && now - m_since < m_hold) {
            m_waiting = !(state == m_shown);
            m_next = state;
            return false;
        }
        m_waiting = false;
        if (m_changed && state == m_shown)
            return false;
        Show(state, now);
        return true;
    }

    // Milliseconds from now until a waiting state is due; -1 when none waits.
    int64_t DueIn(int64_t now) const
    {
        if (!m_waiting)
            return -1;
        const int64_t left = m_since + m_hold - now;
        return left > 0 ? left : 0;
    }

    // Shows the waiting state when it is due: true when it changed what is shown.
    bool TakeDue(int64_t now)
    {
        if (!m_waiting || now - m_since < m_hold)
            return false;
        m_waiting = false;
        Show(m_next, now);
        return true;
    }

    const State& Shown() const { return m_shown; }

private:
    void Show(const State& state, int64_t now)
    {
        m_shown = state;
        m_since = now;
        m_changed = true;
    }

    int64_t m_hold;
    State m_shown{};
    State m_next{};
    int64_t m_since = 0;
    bool m_changed = false;  // nothing shown yet: the first state is shown at once
    bool m_waiting = false;
};
