// The list passes of doc_ownership.h against plain searches: the runs two
// lists share at their ends, the table of parts and what a copy of a list
// keeps, makes and lets go, over seeded lists of repeated and shared parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "player/sdk/doc_ownership.h"

namespace {

using namespace doc_ownership;

// The passes compare pointers and never read a part; a part shared is held,
// through the hold() its own namespace gives.
struct Part {
    int holds = 0;
};
void hold(Part* part) { ++part->holds; }

std::vector<Part*> list_of(std::vector<Part>& pool, const std::vector<int>& at)
{
    std::vector<Part*> out;
    for (const int i : at)
        out.push_back(&pool[size_t(i)]);
    return out;
}

bool contains(const std::vector<Part*>& list, size_t from, size_t to, const Part* part)
{
    return std::find(list.begin() + std::ptrdiff_t(from), list.begin() + std::ptrdiff_t(to), part) !=
           list.begin() + std::ptrdiff_t(to);
}

// The front run is the longest common prefix; the back run the longest
// common suffix of what the front leaves of the shorter list: the two never
// cover one place twice.
TEST(DocOwnershipLists, TheRunsAtTheEndsNeverOverlap)
{
    std::vector<Part> pool(8);
    const struct {
        std::vector<int> a, b;
        size_t front, back;
    } cases[] = {
        {{}, {}, 0, 0},
        {{0}, {0}, 1, 0},
        {{0, 1}, {0, 1}, 2, 0},
        {{0}, {0, 0}, 1, 0},
        {{0, 0}, {0}, 1, 0},
        {{0, 1, 0}, {0, 1, 0, 1, 0}, 3, 0},
        {{0, 1, 2}, {0, 3, 2}, 1, 1},
        {{0, 1, 2, 3}, {0, 2, 3}, 1, 2},
        {{4, 1, 2}, {5, 1, 2}, 0, 2},
    };
    for (const auto& c : cases) {
        const detail::SameEndsC ends = detail::same_ends(list_of(pool, c.a), list_of(pool, c.b));
        EXPECT_EQ(ends.front, c.front) << c.a.size() << " and " << c.b.size() << " parts";
        EXPECT_EQ(ends.back, c.back) << c.a.size() << " and " << c.b.size() << " parts";
    }
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::uniform_int_distribution<int> part(0, round % 3 == 0 ? 1 : 4);
        std::uniform_int_distribution<int> length(0, 9);
        std::vector<int> a(size_t(length(rng))), b(size_t(length(rng)));
        for (int& i : a)
            i = part(rng);
        for (int& i : b)
            i = rng() % 2 ? part(rng) : a.empty() ? 0 : a[size_t(rng() % a.size())];
        const std::vector<Part*> la = list_of(pool, a), lb = list_of(pool, b);
        const size_t n = std::min(a.size(), b.size());
        size_t front = 0;
        while (front < n && a[front] == b[front])
            ++front;
        size_t back = 0;
        while (front + back < n && a[a.size() - 1 - back] == b[b.size() - 1 - back])
            ++back;
        const detail::SameEndsC ends = detail::same_ends(la, lb);
        ASSERT_EQ(ends.front, front) << "round " << round;
        ASSERT_EQ(ends.back, back) << "round " << round;
    }
}

// At most half full, a search reads a few slots, found or not; a full table
// would read every slot for each part it does not hold.
TEST(DocOwnershipLists, ThePartTableReadsAFewSlotsASearch)
{
    for (const size_t count : {size_t(1), size_t(7), size_t(8), size_t(16), size_t(64), size_t(100), size_t(256),
                               size_t(1000), size_t(1024), size_t(4096)}) {
        SCOPED_TRACE(count);
        std::vector<Part> held(count), other(count);
        std::vector<Part*> parts;
        for (Part& p : held)
            parts.push_back(&p);
        const detail::PartSetC set(parts.data(), parts.size());
        for (Part& p : held)
            ASSERT_TRUE(set.holds(&p));
        for (Part& p : other)
            ASSERT_FALSE(set.holds(&p));
        EXPECT_FALSE(set.holds(nullptr));
        EXPECT_LE(set.probes(), 4 * 2 * count);
    }
    const std::vector<Part*> with_null = {nullptr};
    EXPECT_TRUE(detail::PartSetC(with_null.data(), 1).holds(nullptr));
}

// A copy of `others` over `own`: each part both hold is kept, each other
// part copied; a share keeps them too and holds each other part once; then
// every part of `own` the result does not hold is let go of, once.
TEST(DocOwnershipLists, ACopyOrShareKeepsWhatBothHoldAndLetsGoOfTheRest)
{
    std::vector<Part> pool(40), copies(40);
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round) {
        // Distinct parts in each list, as an object holds each of its parts
        // once; lists often the same or a step apart, as an undo sees them.
        std::vector<int> a(size_t(rng() % 12));
        std::iota(a.begin(), a.end(), int(rng() % 20));
        std::vector<int> b = a;
        switch (rng() % 4) {
        case 0:
            break;
        case 1:
            if (!b.empty())
                b.erase(b.begin() + std::ptrdiff_t(rng() % b.size()));
            break;
        case 2:
            b.insert(b.begin() + std::ptrdiff_t(rng() % (b.size() + 1)), 39);
            break;
        default:
            std::shuffle(b.begin(), b.end(), rng);
            b.resize(rng() % (b.size() + 1));
            break;
        }
        const std::vector<Part*> own = list_of(pool, a), others = list_of(pool, b);
        const auto copy_of = [&](Part* part) { return &copies[size_t(part - pool.data())]; };
        for (Part& p : pool)
            p.holds = 0;
        const std::vector<Part*> copied = take_parts(Take::COPY, own, others, copy_of);
        const std::vector<Part*> shared = take_parts(Take::SHARE, own, others, copy_of);
        ASSERT_EQ(copied.size(), others.size()) << "round " << round;
        ASSERT_EQ(shared, others) << "round " << round;
        for (size_t i = 0; i < others.size(); ++i) {
            const bool both = contains(own, 0, own.size(), others[i]);
            ASSERT_EQ(copied[i], both ? others[i] : copy_of(others[i])) << "round " << round << " place " << i;
            ASSERT_EQ(others[i]->holds, both ? 0 : 1) << "round " << round << " place " << i;
        }
        std::vector<Part*> gone;
        let_go_of_dropped(own, copied, [&](Part* part) { gone.push_back(part); });
        std::vector<Part*> expected;
        for (Part* part : own) {
            if (!contains(copied, 0, copied.size(), part))
                expected.push_back(part);
        }
        ASSERT_EQ(gone, expected) << "round " << round;
    }
}

}  // namespace
