#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/tsg_string_tree.h"

class TsgNode;
class TsgObject;
class TsgSpatial;
class TsgSphere;
class TsgStream;
class TsgStreamLink;

// Reads the link to the spatial the node draws itself, noted for the loop
// check of the link pass.
void TsgLoadHeldSpatial(TsgStream& stream, TsgStreamLink* pLink);
// The spatial of the next stored link, for pHolder to hold; none (and the
// link dropped) when it would close a loop back to pHolder.
TsgSpatial* TsgResolveHeldSpatial(TsgStream& stream, TsgStreamLink* pLink);

// The node's linked objects, skipping the missing ones.
void TsgCollectLinkedForSave(TsgStream& stream, std::initializer_list<TsgObject*> apLinked);
// A multi-pass node's name search past its subtree: its linked objects',
// in order.
TsgObject* TsgFindInLinked(const char* sName, std::initializer_list<TsgObject*> apLinked);
void TsgCollectInLinked(const char* sName, std::initializer_list<TsgObject*> apLinked,
                        std::vector<TsgObject*>& aFound);

// The main held spatial's bound merged with the other's; the other's alone
// without a main one, and kBound left as it is without either.
void TsgHeldWorldBound(TsgSphere& kBound, const TsgSpatial* pMain, const TsgSpatial* pOther);

// A node's full debug tree: its lines, then the node part and each linked
// object that is there, in order.
TsgStringTreePtr TsgMultipassTree(TsgText* aLines, int iLineCount, TsgStringTreePtr pNodePart,
                                  std::initializer_list<TsgObject*> apLinked);
template <int N>
TsgStringTreePtr TsgMultipassTree(TsgText (&&aLines)[N], TsgStringTreePtr pNodePart,
                                  std::initializer_list<TsgObject*> apLinked)
{
    return TsgMultipassTree(aLines, N, std::move(pNodePart), apLinked);
}
