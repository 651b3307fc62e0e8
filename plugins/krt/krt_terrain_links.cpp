#include "plugins/krt/krt_terrain_links.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "engine/geometry/tsg_terrain_page.h"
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

// A neighbour's coordinate lies within the slack of where it must:
// |wanted - at| <= slack. wanted - at falls as at grows, so that holds on
// one stretch of an order sorted by at.
template <class It, class Get>
std::pair<It, It> stretch(It first, It last, float wanted, float slack, Get at)
{
    const It lo = std::partition_point(first, last, [&](const Origin& o) { return wanted - at(o) > slack; });
    const It hi = std::partition_point(lo, last, [&](const Origin& o) { return wanted - at(o) >= -slack; });
    return {lo, hi};
}

// The pages of one place sorted by origin x, and over that order runs of
// 2^level pages, each run sorted by origin y: the pages whose origin lies
// in a box come out in log^2 steps plus one per page, however the origins
// crowd.
class OriginBoxes {
public:
    explicit OriginBoxes(std::vector<Origin> origins)
    {
        std::sort(origins.begin(), origins.end(), [](const Origin& a, const Origin& b) { return a.x < b.x; });
        const std::size_t n = origins.size();
        m_aaRuns.push_back(std::move(origins));
        for (std::size_t run = 1; 2 * run <= n; run *= 2) {
            const std::vector<Origin>& from = m_aaRuns.back();
            std::vector<Origin> to(n);
            for (std::size_t first = 0; first < n; first += 2 * run) {
                const std::size_t mid = std::min(first + run, n);
                const std::size_t last = std::min(first + 2 * run, n);
                std::merge(from.begin() + first, from.begin() + mid, from.begin() + mid, from.begin() + last,
                           to.begin() + first, [](const Origin& a, const Origin& b) { return a.y < b.y; });
            }
            m_aaRuns.push_back(std::move(to));
        }
    }

    // Calls found(page) for each page whose origin's x and y each lie
    // within the slack of the wanted ones.
    template <class Report>
    void find(float wantedX, float wantedY, float slack, Report&& found) const
    {
        const std::vector<Origin>& byX = m_aaRuns.front();
        const auto [lo, hi] = stretch(byX.begin(), byX.end(), wantedX, slack, [](const Origin& o) { return o.x; });
        const auto run_of = [&](std::size_t level, std::size_t index) {
            const auto first = m_aaRuns[level].begin() + static_cast<std::ptrdiff_t>(index << level);
            const auto last = first + (std::ptrdiff_t{1} << level);
            const auto [from, to] = stretch(first, last, wantedY, slack, [](const Origin& o) { return o.y; });
            for (auto it = from; it != to; ++it)
                found(it->page);
        };
        // Whole runs that tile [lo, hi), as in a bottom-up segment tree.
        std::size_t left = static_cast<std::size_t>(lo - byX.begin());
        std::size_t right = static_cast<std::size_t>(hi - byX.begin());
        for (std::size_t level = 0; left < right; ++level, left >>= 1, right >>= 1) {
            if (left & 1)
                run_of(level, left++);
            if (right & 1)
                run_of(level, --right);
        }
    }

private:
    std::vector<std::vector<Origin>> m_aaRuns;
};

struct Found {
    std::uint32_t first;
    std::uint32_t second;
    bool right;
};

// Every ordered pair of two pages of one place whose origins lie a width
// apart to the right or below (right when both), by the first page's index
// and then the second's: what comparing every pair finds, in its order.
std::vector<Found> find_neighbours(const std::vector<TsgTerrainPage*>& pages)
{
    using Place = decltype(place_of(*pages.front()));
    std::vector<std::pair<Place, std::uint32_t>> order;
    for (std::uint32_t i = 0; i < pages.size(); ++i) {
        if (may_link(*pages[i]))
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
        const OriginBoxes boxes(std::move(origins));
        for (std::size_t k = first; k < last; ++k) {
            const std::uint32_t i = order[k].second;
            const TsgTerrainPage& a = *pages[i];
            const float width = width_of(a);
            const float slack = slack_of(a);
            for (const bool right : {true, false}) {
                const float dx = right ? 1.0f : 0.0f;
                const float dy = right ? 0.0f : 1.0f;
                boxes.find(a.GetOriginX() + dx * width, a.GetOriginY() + dy * width, slack,
                           [&](std::uint32_t j) {
                               if (pages[j] != &a)
                                   found.push_back({i, j, right});
                           });
            }
        }
        first = last;
    }
    // A pair found both to the right and below is linked to the right only.
    const auto key = [](const Found& f) { return std::make_tuple(f.first, f.second, !f.right); };
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) { return key(a) < key(b); });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Found& a, const Found& b) { return a.first == b.first && a.second == b.second; }),
                found.end());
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
    std::vector<TsgNode*> pending{root};
    while (!pending.empty()) {
        TsgNode* node = pending.back();
        pending.pop_back();
        for (std::int32_t i = 0; i < node->GetQuantity(); ++i) {
            TsgSmartPointer<TsgSpatial> child = node->GetChild(i);
            if (auto* page = TsgObject::CastTo<TsgTerrainPage>(child.Get())) {
                m_aspPages.emplace_back(page);
                m_apPages.push_back(page);
            } else if (auto* inner = TsgObject::CastTo<TsgNode>(child.Get())) {
                pending.push_back(inner);
            }
        }
    }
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
