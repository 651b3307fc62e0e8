/*
 * Holds a subtree and a mirror mesh hidden from ordinary drawing and shows them only while the
 * node itself draws, either through the renderer's reflection pass or, without a subtree, as a
 * plain mesh. The plane and stencil value are set at construction or read from a stream, and the
 * renderer is handed the node itself. Load, ResolveLinks and Save share one field and link order
 * and must change together.
 */
#include "engine/multipass/tsg_planar_reflection.h"

#include "engine/core/tsg_stream.h"
#include "engine/multipass/tsg_multipass_links.h"
#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/multipass/tsg_mesh_plane.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_hierarchy_walk.h"

TsgPlanarReflection::TsgPlanarReflection() : TsgNode(1, 1) {}

// The counter is read before it is raised, so nodes built this way get 1, 2, 3 and so on; the
// default constructor leaves the value at 0 for Load to fill.
TsgPlanarReflection::TsgPlanarReflection(TsgSpatial* pSubtree, TsgTriMesh* pMirror, float fReflectance)
    : TsgNode(1, 1), m_fReflectance(fReflectance), m_iStencilValue(ms_iNextStencilValue++)
{
    m_kSubtree.Take(pSubtree);
    m_kMirror.Take(pMirror);
    // Computed once, in the mirror's model space, and kept; Load reads the stored plane instead of
    // deriving it again.
    TsgFirstTrianglePlane(pMirror, m_vNormal, m_vPoint);
}

TsgPlanarReflection::~TsgPlanarReflection()
{
    // Release empties the link, so the link's own destructor, which calls it again, finds nothing
    // to give back.
    m_kSubtree.Release();
    m_kMirror.Release();
}

const TsgTypeRecord* TsgPlanarReflection::getTypeRecord() const { return &TsgTypeOf<TsgPlanarReflection>; }

void TsgPlanarReflection::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::Load(stream, pLink);
    // Fields come in the order Save writes them: two vectors of 12 bytes, then stencil value,
    // reflectance and two links of 4 bytes each, which make up the 40 of RECORD_SIZE.
    m_vNormal = TsgReadVector3f(stream);
    m_vPoint = TsgReadVector3f(stream);
    m_iStencilValue = stream.ReadI32();
    m_fReflectance = stream.ReadF32();
    TsgLoadHeldSpatial(stream, pLink);
    stream.AddCountedLink<TsgTriMesh>(pLink, stream.ReadU32(), TsgLinkRole::PART);
}

void TsgPlanarReflection::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::ResolveLinks(stream, pLink);
    // Links are fetched in the order Load noted them, the base class's first, then subtree, then
    // mirror. Another order would hand a link to the wrong member.
    TsgSpatial* pSubtree = TsgResolveHeldSpatial(stream, pLink);
    m_kSubtree.Take(pSubtree);
    m_kMirror.Take(stream.GetCountedFromMapAs<TsgTriMesh>(pLink));
}

bool TsgPlanarReflection::CollectForSave(TsgStream& stream)
{
    if (!TsgNode::CollectForSave(stream)) {
        return false;
    }
    TsgCollectLinkedForSave(stream, {m_kSubtree.Get(), m_kMirror.Get()});
    return true;
}

void TsgPlanarReflection::Save(TsgStream& stream) const
{
    TsgNode::Save(stream);
    TsgWriteVector3f(stream, m_vNormal);
    TsgWriteVector3f(stream, m_vPoint);
    stream.WriteI32(m_iStencilValue);
    stream.WriteF32(m_fReflectance);
    stream.WriteLink(m_kSubtree.Get());
    stream.WriteLink(m_kMirror.Get());
}

TsgStringTreePtr TsgPlanarReflection::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPlanarReflection::ExpandStringTree, this,
                                               &TsgTypeOf<TsgPlanarReflection>);
    }
    return TsgMultipassTree({TsgFormatTypeName(TsgTypeOf<TsgPlanarReflection>.GetName(), GetName()),
                             TsgFormatVector3f(m_vNormal, "normal ="),
                             TsgFormatVector3f(m_vPoint, "point on plane ="),
                             TsgFormatInt(m_iStencilValue, "stencil value ="),
                             TsgFormatFloat("reflectance = ", m_fReflectance)},
                            TsgNode::BuildStringTree(false),
                            {m_kSubtree.Get(), m_kMirror.Get()});
}

TsgStringTreePtr TsgPlanarReflection::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgPlanarReflection>(pObject);
    // The qualified call bypasses virtual dispatch, so an object of a derived class still yields
    // the tree of this class and not its own.
    return pNode == nullptr ? nullptr : pNode->TsgPlanarReflection::BuildStringTree(bFull);
}

std::size_t TsgPlanarReflection::GetHeapSize() const
{
    return TsgNode::GetHeapSize() + (sizeof(TsgPlanarReflection) - sizeof(TsgNode));
}

std::size_t TsgPlanarReflection::GetStreamedSize() const { return TsgNode::GetStreamedSize() + RECORD_SIZE; }

TsgObject* TsgPlanarReflection::FindInLinked(const char* sName)
{
    return TsgFindInLinked(sName, {m_kMirror.Get()});
}

void TsgPlanarReflection::CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgCollectInLinked(sName, {m_kMirror.Get()}, aFound);
}

void TsgPlanarReflection::DrawOwn(TsgRenderer* pRenderer)
{
    TsgDrawShown(
        [&] {
            // Inside the lambda both spatials carry their saved flags. A DrawIfVisible placed
            // outside it would meet the force-cull flag that the links set.
            if (m_kSubtree) {
                pRenderer->DrawPlanarReflection(this);
            } else {
                DrawIfVisible(pRenderer, m_kMirror.Get());
            }
        },
        m_kSubtree, m_kMirror);
}

void TsgPlanarReflection::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    if (pass.m_eKind != TsgWalkPass::DRAW) {
        TsgNode::PassOn(pass, list);
    }
}

void TsgPlanarReflection::RefreshWorldBound()
{
    TsgHeldWorldBound(m_kWorldBound, m_kSubtree.Get(), m_kMirror.Get());
}
