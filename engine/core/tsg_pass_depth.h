#pragma once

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
    ~TsgPassDepth()
    {
        if (m_bEntered) {
            --s_iDepth;
        }
    }
    TsgPassDepth(const TsgPassDepth&) = delete;
    TsgPassDepth& operator=(const TsgPassDepth&) = delete;

    explicit operator bool() const { return m_bEntered; }
    static int Current() { return s_iDepth; }

private:
    static inline thread_local int s_iDepth = 0;
    bool m_bEntered;
};
