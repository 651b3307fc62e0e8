#include "plugins/krt/krt_terrain_links.h"

#include <cmath>
#include <map>
#include <tuple>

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

bool same_place(const TsgTerrainPage& a, const TsgTerrainPage& b)
{
    const TsgQuaternionf& p = a.GetLocalRotate();
    const TsgQuaternionf& q = b.GetLocalRotate();
    const TsgVector3f& s = a.GetLocalScale();
    const TsgVector3f& t = b.GetLocalScale();
    const TsgVector3f& u = a.GetLocalTranslate();
    const TsgVector3f& v = b.GetLocalTranslate();
    return a.GetParent() == b.GetParent() && a.GetSize() == b.GetSize() && a.GetSpacing() == b.GetSpacing() &&
           p.w == q.w && p.x == q.x && p.y == q.y && p.z == q.z && s.x == t.x && s.y == t.y && s.z == t.z &&
           u.x == v.x && u.y == v.y && u.z == v.z;
}

// Whether b's origin lies one page width from a's along (dx, dy).
bool next_to(const TsgTerrainPage& a, const TsgTerrainPage& b, float dx, float dy)
{
    const float width = static_cast<float>(a.GetSize() - 1) * a.GetSpacing();
    const float slack = 1e-3f * a.GetSpacing();
    return std::fabs(a.GetOriginX() + dx * width - b.GetOriginX()) <= slack &&
           std::fabs(a.GetOriginY() + dy * width - b.GetOriginY()) <= slack;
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
    for (TsgTerrainPage* a : m_apPages) {
        for (TsgTerrainPage* b : m_apPages) {
            if (a == b || a->GetSize() == 0 || !same_place(*a, *b))
                continue;
            const bool right = next_to(*a, *b, 1.0f, 0.0f);
            if (!right && !next_to(*a, *b, 0.0f, 1.0f))
                continue;
            if (holders[LinkKey(a, b, right)]++ == 0) {
                if (right)
                    a->LinkRight(*b);
                else
                    a->LinkBelow(*b);
            }
            m_aLinks.push_back({a, b, right});
        }
    }
}
