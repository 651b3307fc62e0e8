#pragma once

#include <cstdint>

// How deep the recursive passes over a hierarchy (update, draw, states,
// pick, name search) have gone on this thread; the stream's own walks are
// loops and reach every object. A
// pass takes a scope before it hands itself to the children and leaves them
// out when the scope is refused, so a chain of nodes of any depth, as a
// crafted stream can hold, cannot exhaust the stack.
class TsgPassDepth {
public:
    // Far beyond any real scene; small enough for a sanitizer's frames.
    static constexpr int MAX_DEPTH = 2048;

    TsgPassDepth() : m_bEntered(s_iDepth < MAX_DEPTH)
    {
        if (m_bEntered) {
            ++s_iDepth;
        }
    }
    // The same scope for one object in one pass (a bit of its marks): also
    // refused while that pass is inside the object already, which only
    // children that lead back to it bring about, so each pass goes down a
    // path that holds every object once.
    TsgPassDepth(std::uint16_t& uMarks, std::uint16_t uPass)
        : m_bEntered(s_iDepth < MAX_DEPTH && (uMarks & uPass) == 0)
    {
        if (m_bEntered) {
            ++s_iDepth;
            uMarks = static_cast<std::uint16_t>(uMarks | uPass);
            m_puMarks = &uMarks;
            m_uPass = uPass;
        }
    }
    ~TsgPassDepth()
    {
        if (m_bEntered) {
            --s_iDepth;
        }
        if (m_puMarks != nullptr) {
            *m_puMarks = static_cast<std::uint16_t>(*m_puMarks & ~m_uPass);
        }
    }
    TsgPassDepth(const TsgPassDepth&) = delete;
    TsgPassDepth& operator=(const TsgPassDepth&) = delete;

    explicit operator bool() const { return m_bEntered; }
    static int Current() { return s_iDepth; }

private:
    static inline thread_local int s_iDepth = 0;
    bool m_bEntered;
    std::uint16_t* m_puMarks = nullptr;
    std::uint16_t m_uPass = 0;
};
