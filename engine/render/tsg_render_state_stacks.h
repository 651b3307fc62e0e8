#pragma once

#include <cstdint>

class TsgRenderState;

// The stacks on which render states travel down the tree during one
// propagation pass: per state type the default state at entry 0 and at most
// 127 pushed states above it. Entries are not counted; the spatials that
// carry the states outlive the pass.
struct TsgRenderStateStacks {
    static constexpr int TYPE_COUNT = 14;
    static constexpr int STACK_SIZE = 128;

    TsgRenderState* m_aapStack[TYPE_COUNT][STACK_SIZE] = {};
    std::int32_t m_aiDepth[TYPE_COUNT] = {};
    // Pushes that found the stack full. Their pops must leave the stack
    // alone, or they would take the entries of states still in place.
    std::int32_t m_aiDropped[TYPE_COUNT] = {};
};
