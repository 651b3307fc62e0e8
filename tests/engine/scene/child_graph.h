#pragma once
// The child graph below some roots, as text: each named spatial the slots
// reach (first reached first), its parent, its slots and where the world
// update put it. Two graphs that print alike have the same parents, the
// same children in the same slots and the same places.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_node.h"

inline std::string graphName(const TsgObject* p)
{
    return p == nullptr ? "-" : p->GetName() != nullptr ? p->GetName() : "?";
}

inline std::string describeChildren(const std::vector<TsgSpatial*>& apRoots)
{
    std::string s;
    std::set<const TsgSpatial*> aSeen;
    std::vector<TsgSpatial*> apPending(apRoots.rbegin(), apRoots.rend());
    while (!apPending.empty()) {
        TsgSpatial* p = apPending.back();
        apPending.pop_back();
        if (p == nullptr || !aSeen.insert(p).second) {
            continue;
        }
        const TsgVector3f& v = p->GetWorldTranslate();
        char sAt[96];
        std::snprintf(sAt, sizeof(sAt), " @(%g,%g,%g)", v.x, v.y, v.z);
        s += graphName(p) + " ^" + graphName(p->GetParent()) + sAt;
        if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
            s += " [";
            for (std::int32_t i = pNode->GetQuantity() - 1; i >= 0; --i) {
                apPending.push_back(pNode->GetChild(i).Get());
            }
            for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
                s += (i > 0 ? "," : "") + graphName(pNode->GetChild(i).Get());
            }
            s += "]";
        }
        s += "\n";
    }
    return s;
}

// The roots saved together and loaded again (none when a step failed).
inline std::vector<TsgSmartPointer<TsgSpatial>> saveAndLoad(const std::vector<TsgSpatial*>& apRoots)
{
    TsgStream saver;
    for (TsgSpatial* p : apRoots) {
        saver.Insert(p);
    }
    std::vector<std::uint8_t> aBytes;
    TsgStream loader;
    std::vector<TsgSmartPointer<TsgSpatial>> aspLoaded;
    if (!saver.SaveToBuffer(aBytes) ||
        !loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data())) {
        return aspLoaded;
    }
    for (int i = 0; i < loader.GetObjectCount(); ++i) {
        aspLoaded.emplace_back(TsgObject::CastTo<TsgSpatial>(loader.GetObjectAt(i)));
    }
    return aspLoaded;
}
