#include "plugins/krt/krt_terrain_links.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "engine/geometry/tsg_terrain_page.h"
#include "engine/scene/tsg_hierarchy_walk.h"
#include "engine/scene/tsg_node.h"

namespace {

using LinkKey = std::tuple<const TsgTerrainPage*, const TsgTerrainPage*, bool>;

// How many holders keep each link (main thread only, as the frame is).
std::map<LinkKey, int>& link_holders()
{
    static std::map<LinkKey, int> holders;
    return holders;
}

float width_of(const TsgTerrainPage& a) { return static_cast<float>(a.GetSize() - 1) * a.GetSpacing(); }
float slack_of(const TsgTerrainPage& a) { return 1e-3f * a.GetSpacing(); }

bool no_nan(const TsgQuaternionf& q) { return q.w == q.w && q.x == q.x && q.y == q.y && q.z == q.z; }
bool no_nan(const TsgVector3f& v) { return v.x == v.x && v.y == v.y && v.z == v.z; }

// Whether the page can have a neighbour at all: with an empty grid, a NaN
// in its place (equal to nothing), or a width, spacing or origin not
// finite, it is next to no page.
bool may_link(const TsgTerrainPage& a)
{
    return a.GetSize() != 0 && no_nan(a.GetLocalRotate()) && no_nan(a.GetLocalScale()) &&
           no_nan(a.GetLocalTranslate()) && std::isfinite(width_of(a)) && std::isfinite(a.GetOriginX()) &&
           std::isfinite(a.GetOriginY());
}

// One grid: same parent, size, spacing and transform. With no NaN, <
// is a strict weak order whose equal places are those == finds equal
// (0 and -0 fall together).
auto place_of(const TsgTerrainPage& a)
{
    const TsgQuaternionf& q = a.GetLocalRotate();
    const TsgVector3f& s = a.GetLocalScale();
    const TsgVector3f& t = a.GetLocalTranslate();
    return std::make_tuple(reinterpret_cast<std::uintptr_t>(a.GetParent()), a.GetSize(), a.GetSpacing(), q.w, q.x,
                           q.y, q.z, s.x, s.y, s.z, t.x, t.y, t.z);
}

struct Origin {
    float x;
    float y;
    std::uint32_t page;
};

// [lo, hi) of an order.
struct Span {
    std::uint32_t lo;
    std::uint32_t hi;
};

Span common(Span a, Span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// a without b: what lies before b and what lies after it.
std::array<Span, 2> without(Span a, Span b)
{
    return {Span{a.lo, std::min(a.hi, b.lo)}, Span{std::max(a.lo, b.hi), a.hi}};
}

// The stretch of values, sorted ascending, whose gap to a wanted place lies
// within the slack: |gap(v)| <= slack, gap falling (or rising) as v grows,
// so that it holds on one stretch.
template <class Gap>
Span within(const std::vector<float>& sorted, float slack, bool rising, Gap gap)
{
    const auto first = sorted.begin();
    const auto lo = std::partition_point(first, sorted.end(), [&](float v) {
        return rising ? gap(v) < -slack : gap(v) > slack;
    });
    const auto hi = std::partition_point(lo, sorted.end(), [&](float v) {
        return rising ? gap(v) <= slack : gap(v) >= -slack;
    });
    return {static_cast<std::uint32_t>(lo - first), static_cast<std::uint32_t>(hi - first)};
}

// The pages of one place sorted by origin x, and over that order runs of
// 2^level pages, each run sorted by origin y, with the largest page index
// of every stretch of a level at hand: the largest index whose origin lies
// in a box comes out in log^2 steps, however many pages the box holds.
class OriginBoxes {
public:
    explicit OriginBoxes(const std::vector<Origin>& origins)
        : m_uCount(static_cast<std::uint32_t>(origins.size()))
    {
        std::vector<std::uint32_t> byX(m_uCount);
        std::vector<std::uint32_t> byY(m_uCount);
        for (std::uint32_t k = 0; k < m_uCount; ++k)
            byX[k] = byY[k] = k;
        const auto x_first = [&](std::uint32_t a, std::uint32_t b) { return origins[a].x < origins[b].x; };
        const auto y_first = [&](std::uint32_t a, std::uint32_t b) { return origins[a].y < origins[b].y; };
        std::sort(byX.begin(), byX.end(), x_first);
        std::sort(byY.begin(), byY.end(), y_first);
        m_aXAt.resize(m_uCount);
        m_aYRank.resize(m_uCount);
        std::vector<Entry> level(m_uCount);
        for (std::uint32_t r = 0; r < m_uCount; ++r) {
            m_afX.push_back(origins[byX[r]].x);
            m_afY.push_back(origins[byY[r]].y);
            m_aXAt[byX[r]] = r;
            m_aYRank[byY[r]] = r;
        }
        for (std::uint32_t r = 0; r < m_uCount; ++r)
            level[r] = {m_aYRank[byX[r]], origins[byX[r]].page + 1};
        add_level(std::move(level));
        for (std::size_t run = 1; 2 * run <= m_uCount; run *= 2) {
            const std::vector<Entry>& from = m_aaLevels.back().entries;
            std::vector<Entry> to(m_uCount);
            for (std::size_t first = 0; first < m_uCount; first += 2 * run) {
                const std::size_t mid = std::min<std::size_t>(first + run, m_uCount);
                const std::size_t last = std::min<std::size_t>(first + 2 * run, m_uCount);
                std::merge(from.begin() + first, from.begin() + mid, from.begin() + mid, from.begin() + last,
                           to.begin() + first, [](const Entry& a, const Entry& b) { return a.yRank < b.yRank; });
            }
            add_level(std::move(to));
        }
    }

    const std::vector<float>& xs() const { return m_afX; }
    const std::vector<float>& ys() const { return m_afY; }
    // Where the k-th origin given stands in the x order and in the y order.
    std::uint32_t x_at(std::uint32_t k) const { return m_aXAt[k]; }
    std::uint32_t y_rank(std::uint32_t k) const { return m_aYRank[k]; }

    // The largest page index + 1 of the origins at x places x and y ranks y
    // (0 for none).
    std::uint32_t largest(Span x, Span y) const
    {
        std::uint32_t best = 0;
        if (y.lo >= y.hi)
            return best;
        const auto run_of = [&](std::size_t level, std::size_t index) {
            const Level& at = m_aaLevels[level];
            const auto first = at.entries.begin() + static_cast<std::ptrdiff_t>(index << level);
            const auto last = first + (std::ptrdiff_t{1} << level);
            const auto by_rank = [](const Entry& e, std::uint32_t rank) { return e.yRank < rank; };
            const auto from = std::lower_bound(first, last, y.lo, by_rank);
            const auto to = std::lower_bound(from, last, y.hi, by_rank);
            best = std::max(best, at.largest(static_cast<std::size_t>(from - at.entries.begin()),
                                             static_cast<std::size_t>(to - at.entries.begin())));
        };
        // Whole runs that tile x, as in a bottom-up segment tree.
        std::size_t left = x.lo;
        std::size_t right = std::max(x.lo, x.hi);
        for (std::size_t level = 0; left < right; ++level, left >>= 1, right >>= 1) {
            if (left & 1)
                run_of(level, left++);
            if (right & 1)
                run_of(level, --right);
        }
        return best;
    }

private:
    struct Entry {
        std::uint32_t yRank;
        std::uint32_t page;  // index + 1
    };
    // One level's entries and, over blocks of them, the largest page of each
    // block, pair of blocks and so on (a bottom-up tree).
    struct Level {
        static constexpr std::size_t BLOCK = 16;
        std::vector<Entry> entries;
        std::vector<std::uint32_t> tree;

        explicit Level(std::vector<Entry> from) : entries(std::move(from))
        {
            const std::size_t blocks = (entries.size() + BLOCK - 1) / BLOCK;
            tree.assign(2 * blocks, 0);
            for (std::size_t i = 0; i < entries.size(); ++i)
                tree[blocks + i / BLOCK] = std::max(tree[blocks + i / BLOCK], entries[i].page);
            for (std::size_t i = blocks; i-- > 1;)
                tree[i] = std::max(tree[2 * i], tree[2 * i + 1]);
        }

        std::uint32_t largest(std::size_t lo, std::size_t hi) const
        {
            std::uint32_t best = 0;
            const auto scan = [&](std::size_t from, std::size_t to) {
                for (; from < to; ++from)
                    best = std::max(best, entries[from].page);
            };
            // Whole blocks from the tree, the pages either side one by one.
            std::size_t first = (lo + BLOCK - 1) / BLOCK;
            std::size_t last = hi / BLOCK;
            if (first >= last) {
                scan(lo, hi);
                return best;
            }
            scan(lo, first * BLOCK);
            scan(last * BLOCK, hi);
            const std::size_t blocks = tree.size() / 2;
            for (first += blocks, last += blocks; first < last; first >>= 1, last >>= 1) {
                if (first & 1)
                    best = std::max(best, tree[first++]);
                if (last & 1)
                    best = std::max(best, tree[--last]);
            }
            return best;
        }
    };

    void add_level(std::vector<Entry> entries) { m_aaLevels.emplace_back(std::move(entries)); }

    std::uint32_t m_uCount;
    std::vector<float> m_afX;
    std::vector<float> m_afY;
    std::vector<std::uint32_t> m_aXAt;
    std::vector<std::uint32_t> m_aYRank;
    std::vector<Level> m_aaLevels;
};

struct Found {
    std::uint32_t first;
    std::uint32_t second;
    bool right;
};

// The largest index + 1 (0 for none) of the pages the k-th origin's page
// would link to (from), or of those that would link to it, to the right
// and below (a page both to the right and below counts to the right).
std::pair<std::uint32_t, std::uint32_t> last_partners(const OriginBoxes& boxes, std::uint32_t k, bool from,
                                                      float width, float slack)
{
    const std::uint32_t selfX = boxes.x_at(k);
    const std::uint32_t selfY = boxes.y_rank(k);
    const float x = boxes.xs()[selfX];
    const float y = boxes.ys()[selfY];
    const auto box = [&](float dx, float dy) {
        const auto gap = [&](float at, float d, float other) {
            return from ? (at + d * width) - other : (other + d * width) - at;
        };
        return std::make_pair(within(boxes.xs(), slack, !from, [&](float v) { return gap(x, dx, v); }),
                              within(boxes.ys(), slack, !from, [&](float v) { return gap(y, dy, v); }));
    };
    const auto [rightX, rightY] = box(1.0f, 0.0f);
    const auto [belowX, belowY] = box(0.0f, 1.0f);
    // The page itself is no neighbour: where a box holds it, its x place
    // is left out.
    const auto largest = [&](Span xs, Span ys) {
        if (!(ys.lo <= selfY && selfY < ys.hi))
            return boxes.largest(xs, ys);
        std::uint32_t best = 0;
        for (const Span part : without(xs, {selfX, selfX + 1}))
            best = std::max(best, boxes.largest(part, ys));
        return best;
    };
    const std::uint32_t right = largest(rightX, rightY);
    // Below but not also to the right.
    std::uint32_t below = 0;
    for (const Span part : without(belowY, rightY))
        below = std::max(below, largest(common(belowX, rightX), part));
    for (const Span part : without(belowX, rightX))
        below = std::max(below, largest(part, belowY));
    return {right, below};
}

// The links that leave each page's edges the neighbour that linking every
// ordered pair found next to each other (by the first page's index, then
// the second's; a pair both to the right and below linked to the right
// only) would leave last: an edge holds one neighbour, so of the links made
// from (or to) one edge only the last one stands. That is, for each page
// and direction, its link to the largest-index page it would link to, and
// the link from the largest-index page that would link to it; in the order
// every pair would have made them.
std::vector<Found> find_neighbours(const std::vector<TsgTerrainPage*>& pages)
{
    // A page listed twice ends with the links of its last listing.
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> listed;
    for (std::uint32_t i = 0; i < pages.size(); ++i)
        listed.emplace_back(reinterpret_cast<std::uintptr_t>(pages[i]), i);
    std::sort(listed.begin(), listed.end());
    using Place = decltype(place_of(*pages.front()));
    std::vector<std::pair<Place, std::uint32_t>> order;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const std::uint32_t i = listed[k].second;
        const bool last_listing = k + 1 == listed.size() || listed[k + 1].first != listed[k].first;
        if (last_listing && may_link(*pages[i]))
            order.emplace_back(place_of(*pages[i]), i);
    }
    std::sort(order.begin(), order.end());
    std::vector<Found> found;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && !(order[first].first < order[last].first))
            ++last;
        std::vector<Origin> origins;
        for (std::size_t k = first; k < last; ++k) {
            const TsgTerrainPage& page = *pages[order[k].second];
            origins.push_back({page.GetOriginX(), page.GetOriginY(), order[k].second});
        }
        const OriginBoxes boxes(origins);
        // One place: one width and slack.
        const float width = width_of(*pages[order[first].second]);
        const float slack = slack_of(*pages[order[first].second]);
        for (std::uint32_t k = 0; k < origins.size(); ++k) {
            const Origin& o = origins[k];
            for (const bool from : {true, false}) {
                const auto [right, below] = last_partners(boxes, k, from, width, slack);
                for (const auto& [other, isRight] : {std::make_pair(right, true), std::make_pair(below, false)}) {
                    if (other == 0)
                        continue;
                    if (from)
                        found.push_back({o.page, other - 1, isRight});
                    else
                        found.push_back({other - 1, o.page, isRight});
                }
            }
        }
        first = last;
    }
    // A link that is the last both from its first page and to its second
    // was found twice.
    const auto key = [](const Found& f) { return std::make_tuple(f.first, f.second, !f.right); };
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) { return key(a) < key(b); });
    const auto same = [&](const Found& a, const Found& b) { return key(a) == key(b); };
    found.erase(std::unique(found.begin(), found.end(), same), found.end());
    return found;
}

}  // namespace

KrtTerrainLinksC::KrtTerrainLinksC() = default;

KrtTerrainLinksC::~KrtTerrainLinksC() { release(); }

void KrtTerrainLinksC::release()
{
    // Links live only in memory: the last holder undoes them, so that none
    // keeps pointing into a page that may be freed.
    std::map<LinkKey, int>& holders = link_holders();
    for (const LinkS& link : m_aLinks) {
        auto it = holders.find(LinkKey(link.first, link.second, link.right));
        if (it == holders.end() || --it->second > 0)
            continue;
        holders.erase(it);
        if (link.right)
            link.first->UnlinkRight(*link.second);
        else
            link.first->UnlinkBelow(*link.second);
    }
    m_aLinks.clear();
    m_apPages.clear();
    m_aspPages.clear();
    m_spRoot = nullptr;
}

void KrtTerrainLinksC::collect(TsgNode* root)
{
    release();
    m_spRoot = root;
    if (!root)
        return;
    // Each page once, from the node it names as its parent.
    TsgWalkPass pass(TsgWalkPass::VISIT);
    pass.m_visit = [this](TsgSpatial* spatial) {
        if (auto* page = TsgObject::CastTo<TsgTerrainPage>(spatial)) {
            m_aspPages.emplace_back(page);
            m_apPages.push_back(page);
        }
    };
    TsgHierarchyWalk::Run(pass, root);
    // A stream keeps no links: neighbouring pages of one grid (same parent,
    // transform, size and spacing, origins a page width apart) are linked
    // here so that their shared edges refine together.
    std::map<LinkKey, int>& holders = link_holders();
    for (const Found& pair : find_neighbours(m_apPages)) {
        TsgTerrainPage* a = m_apPages[pair.first];
        TsgTerrainPage* b = m_apPages[pair.second];
        if (holders[LinkKey(a, b, pair.right)]++ == 0) {
            if (pair.right)
                a->LinkRight(*b);
            else
                a->LinkBelow(*b);
        }
        m_aLinks.push_back({a, b, pair.right});
    }
}
