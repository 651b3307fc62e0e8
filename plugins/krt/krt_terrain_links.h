#pragma once

#include <vector>

#include "engine/core/tsg_smart_pointer.h"

class TsgNode;
class TsgTerrainPage;

// The terrain pages below a scene root and the links between neighbouring
// pages of one grid, made when the root is collected and undone when it is
// let go. The links live on the shared pages: each link is counted over
// every holder (two layers showing one scene), and undone only by the last.
// An edge holds one neighbour, so where several pages share a place only
// the links that leave an edge its neighbour are made: per page and
// direction, the last link from it and the last to it, two at most.
class KrtTerrainLinksC {
public:
    KrtTerrainLinksC();
    KrtTerrainLinksC(const KrtTerrainLinksC&) = delete;
    KrtTerrainLinksC& operator=(const KrtTerrainLinksC&) = delete;
    ~KrtTerrainLinksC();

    // Lets the pages held so far go, then finds those below the root (none
    // for no root) and links their neighbours.
    void collect(TsgNode* root);
    TsgNode* root() const { return m_spRoot.Get(); }
    const std::vector<TsgTerrainPage*>& pages() const { return m_apPages; }

    // first->LinkRight(*second) when right, else first->LinkBelow(*second).
    struct LinkS {
        TsgTerrainPage* first;
        TsgTerrainPage* second;
        bool right;
    };
    // The links this holder made, in the order it made them: of those that
    // linking every pair found next to each other would make, in that order,
    // the last made from each page and the last made to each, per direction.
    const std::vector<LinkS>& links() const { return m_aLinks; }

private:
    void release();

    // Held so that neither the root nor a page can be freed, and a new root
    // reuse its address, while the list stands.
    TsgSmartPointer<TsgNode> m_spRoot;
    std::vector<TsgSmartPointer<TsgTerrainPage>> m_aspPages;
    std::vector<TsgTerrainPage*> m_apPages;
    std::vector<LinkS> m_aLinks;
};
