#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/tsg_stream_link.h"

// The loop check's choice over the links a load read, apart from the stream:
// which counted links are kept, so that none closes a loop and a sole target
// has one holder. Objects are numbered 0 .. n - 1 in any order; each holder's
// links are listed in the order of its fields.
//
// Nothing here depends on the numbering: every choice follows one walk, depth
// first from the roots in their order and through each holder's links (plain
// ones too) in field order, so a document whose records come in another
// order, at other addresses, keeps the same links. Only objects no root
// reaches are met in number order, after the rest.
//
// A sole target goes to the holder of the least losable link (by role),
// the first the walk meets among those. Of a loop, the links of the most
// losable role are refused, as few as one walk's back links among them;
// a link of a firmer role is refused only when every link of its loop is
// as firm, so a geometry never loses its data while a controller's link
// could go instead.
struct TsgPlannedLink {
    std::size_t m_uFrom;
    std::size_t m_uTo;
    TsgLinkRole m_eRole;
    // Plain links steer the walk only: never kept, never refused.
    bool m_bCounted;
    bool m_bSole;
};

// Per link, whether the load keeps it (false for every plain one). Linear in
// objects and links; no step recurses.
std::vector<bool> TsgPlanLinks(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                               const std::vector<TsgPlannedLink>& aLinks);
