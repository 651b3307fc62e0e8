#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/tsg_stream_link.h"

// The loop check's choice over the links a load read, apart from the stream:
// which counted links are kept. Objects are numbered 0 .. n - 1 in any
// order; each holder's links are listed in the order of its fields.
//
// The rule it keeps (stated here alone; the source says how the walk
// keeps it):
// - No plain link is kept, no loop of kept counted links is made, and no
//   sole target has two holders. Sole targets are children and the links
//   of controller and effect chains: one holder each, as the linking calls
//   keep them (engine/scene/tsg_hierarchy_walk.h for children), so a child
//   the calls gave a slot keeps that slot and its parent through a save
//   and a load.
// - A counted link goes only when keeping it would close a loop of kept
//   counted links or give its sole target a second holder. Of a loop a
//   data link goes only when every link of it is one, so a geometry keeps
//   its data while a controller's link or a child goes; of the others, the
//   one that closes the loop on the walk goes (see the source).
// - Every object a root reaches through any link stays reached through
//   plain links and the counted links kept, but for what only links that
//   went for data reach: links of any role but data, refused, whose target
//   keeps a data link that leads back through kept links to the link's
//   holder. Of such a loop the link goes, not the data, as an object
//   without its data is no object; what only such links reach (a mesh that
//   a morph in its own container's controller chain names, say, or a
//   screen polygon on that mesh) is released with what only it holds.
// - A sole target the roots reach is held by an object the roots reach.
// - Links of objects no root reaches decide nothing of the scene: those
//   objects are released, their sole links into what the roots reach
//   refused.
//
// Data links, by the types of their holders and targets, are never sole
// and make no loop among themselves (data runs from geometry to its
// containers, shaders and constants, from a texture to its image). Where a
// caller's links break that, the plan still keeps the first point, but an
// object whose data such a loop cut may be released though a link to it
// closed no loop.
//
// Nothing depends on the numbering, only on the roots' order and the
// fields' order: a document whose records come in another order, at other
// addresses, keeps the same links. A root changes nothing the roots before
// it decide: every link held by what they reach through the links kept and
// plain links (fallback ones aside, walked after the last root) is decided
// as it is without that root. Objects no root reaches are taken last, in
// number order.
struct TsgPlannedLink {
    std::size_t m_uFrom;
    std::size_t m_uTo;
    TsgLinkRole m_eRole;
    // Plain links reach and steer the walk: never kept, never refused.
    bool m_bCounted;
    bool m_bSole;
    // A plain link its holder gives up when something else takes its place
    // (an effect's stored target, when a chain's spatial is its target):
    // walked only once nothing else reaches.
    bool m_bFallback = false;
};

// Per link, whether the load keeps it (false for every plain one). No step
// recurses; linear but for what the source states.
std::vector<bool> TsgPlanLinks(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                               const std::vector<TsgPlannedLink>& aLinks);
