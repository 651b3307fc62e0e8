/*
 * Keeps the vertex data of a drawable object: eight shared containers, the vertex quantity, a
 * bounding sphere in model space, four shader slots and the render states in force. Updates run
 * the controllers of the shader constants, turn the model bound into a world bound and resolve the
 * state set, which PrepareDraw later hands to the renderer. Streaming goes in two passes: Load
 * reads plain values and notes links, and ResolveLinks fetches the objects in the same order.
 * GetContainers fixes the container order that Save writes and Load expects.
 */
#include "engine/geometry/tsg_geometry.h"

#include <algorithm>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_render_state_stacks.h"
#include "engine/render/tsg_shader.h"


TsgGeometry::PickRecord::~PickRecord() = default;

TsgGeometry::TsgGeometry()
{
    // Each slot starts with a container of its own. The longer constructor runs this one first and
    // then replaces all eight, so a null argument there leaves that slot null.
    m_spVertices = new TsgSmartVector3fDataContainer;
    m_spNormals = new TsgSmartVector3fDataContainer;
    m_spColors = new TsgSmartColorRGBDataContainer;
    for (auto& spTexture : m_aspTextures) {
        spTexture = new TsgSmartVector2fDataContainer;
    }
    m_spBumpTextures = new TsgSmartVector2fDataContainer;
}

TsgGeometry::TsgGeometry(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                         TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                         TsgSmartVector2fDataContainer* pTex0, TsgSmartVector2fDataContainer* pTex1,
                         TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                         TsgSmartVector2fDataContainer* pBumpTex, TsgObject* pVertexShader, TsgObject* pPixelShader,
                         TsgObject* pVertexConstants, TsgObject* pPixelConstants)
    : TsgGeometry()
{
    m_iVertexQuantity = iVertexQuantity;
    m_spVertices = pVertices;
    m_spNormals = pNormals;
    m_spColors = pColors;
    m_aspTextures[0] = pTex0;
    m_aspTextures[1] = pTex1;
    m_aspTextures[2] = pTex2;
    m_aspTextures[3] = pTex3;
    m_spBumpTextures = pBumpTex;
    // A slot given an object of another class stays empty.
    SetVertexShader(pVertexShader);
    SetPixelShader(pPixelShader);
    SetVertexShaderConstants(pVertexConstants);
    SetPixelShaderConstants(pPixelConstants);
    // Runs last because the bound needs both the quantity and the positions. The qualified name
    // states what holds in a constructor anyway: an override in a derived class is not reached.
    TsgGeometry::RefreshModelBound();
}

TsgGeometry::~TsgGeometry()
{
    // The constants are let go before the shaders, and the state set after both. The vertex
    // containers follow when the members themselves are destroyed.
    m_spPixelConstants = nullptr;
    m_spVertexConstants = nullptr;
    m_spPixelShader = nullptr;
    m_spVertexShader = nullptr;
    for (auto& sp : m_aspStateSet) {
        sp = nullptr;
    }
}

std::array<TsgSmartDataContainer*, 8> TsgGeometry::GetContainers() const
{
    // This order is part of the stream format: it matches the eight data links in Load and
    // ResolveLinks. The pointers are borrowed, and after Resize(0) all of them are null.
    return {m_spVertices.Get(),     m_spNormals.Get(),      m_spColors.Get(),       m_aspTextures[0].Get(),
            m_aspTextures[1].Get(), m_aspTextures[2].Get(), m_aspTextures[3].Get(), m_spBumpTextures.Get()};
}

TsgVector3f* TsgGeometry::getVector3Data(TsgSmartVector3fDataContainer* pContainer)
{
    // The pointer leads straight into the container's own array, so it must not outlive the
    // container or a change of its size.
    return IsFilled(pContainer) ? pContainer->GetArray().data() : nullptr;
}

TsgColorRGB* TsgGeometry::GetColors() const
{
    return IsFilled(m_spColors.Get()) ? m_spColors->GetArray().data() : nullptr;
}

void TsgGeometry::SetData(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                          TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                          TsgSmartVector2fDataContainer* pTex0, TsgSmartVector2fDataContainer* pTex1,
                          TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                          TsgSmartVector2fDataContainer* pBumpTex)
{
    m_iVertexQuantity = iVertexQuantity;
    // Compared before the assignment, after which the two would always be equal. The bound is
    // recomputed only for another, filled container; new points written into the same one leave it
    // as it was until RefreshModelBound is called.
    const bool bNewVertices = m_spVertices.Get() != pVertices;
    m_spVertices = pVertices;
    m_spNormals = pNormals;
    m_spColors = pColors;
    m_aspTextures[0] = pTex0;
    m_aspTextures[1] = pTex1;
    m_aspTextures[2] = pTex2;
    m_aspTextures[3] = pTex3;
    m_spBumpTextures = pBumpTex;
    if (bNewVertices && IsFilled(pVertices)) {
        RefreshModelBound();
    }
}

void TsgGeometry::Resize(std::int32_t iVertexQuantity)
{
    m_iVertexQuantity = iVertexQuantity;
    // The old contents are not carried over, and containers shared with other objects are only
    // released, not resized. With a quantity of 0 or less all the slots stay null. The model bound
    // is not touched.
    m_spVertices = nullptr;
    m_spNormals = nullptr;
    m_spColors = nullptr;
    for (auto& sp : m_aspTextures) {
        sp = nullptr;
    }
    m_spBumpTextures = nullptr;
    if (iVertexQuantity > 0) {
        m_spVertices = new TsgSmartVector3fDataContainer(iVertexQuantity);
        m_spNormals = new TsgSmartVector3fDataContainer(iVertexQuantity);
        m_spColors = new TsgSmartColorRGBDataContainer(iVertexQuantity);
        for (auto& sp : m_aspTextures) {
            sp = new TsgSmartVector2fDataContainer(iVertexQuantity);
        }
        m_spBumpTextures = new TsgSmartVector2fDataContainer(iVertexQuantity);
    }
}

void TsgGeometry::RefreshModelBound()
{
    // Never more points than the container holds.
    const TsgVector3f* pPoints = getVector3Data(m_spVertices.Get());
    int iCount = pPoints != nullptr ? std::min(m_iVertexQuantity, m_spVertices->GetCount()) : 0;
    sphereOfPoints(pPoints, iCount, m_kModelBound);
}

void TsgGeometry::RefreshWorldBound()
{
    // Vertices already in world space have a model bound that is a world bound too; transforming
    // it would apply rotation, translation and scale a second time.
    if (HasWorldSpaceVertices()) {
        SetWorldBound(m_kModelBound);
        return;
    }
    TsgSphere kBound;
    sphereTransform(m_kModelBound, m_mWorldRotate, m_vWorldTranslate, m_fWorldScale, kBound);
    SetWorldBound(kBound);
}

void TsgGeometry::UpdateRenderStates(TsgRenderStateStacks& stacks)
{
    TsgRenderState::ResolveStacks(stacks, m_aspStateSet);
}

void TsgGeometry::PrepareDraw(TsgRenderer* pRenderer)
{
    // The first state slot serves as the sign that UpdateRenderStates has filled the set. Without
    // it neither shaders nor states are bound.
    if (pRenderer != nullptr && m_aspStateSet[0]) {
        pRenderer->BindShaders(GetVertexShader(), GetPixelShader());
        pRenderer->ApplyStateSet(m_aspStateSet);
    }
}

void TsgGeometry::Draw(TsgRenderer* pRenderer)
{
    // Sets up shaders and states only; no primitives are issued at this level.
    PrepareDraw(pRenderer);
}

void TsgGeometry::UpdateWorldTransform(float fTime)
{
    // The constants are separate objects with controllers of their own, which get the same time as
    // this object, after its transform has been updated.
    TsgSpatial::UpdateWorldTransform(fTime);
    for (TsgObject* pConstants : {m_spVertexConstants.Get(), m_spPixelConstants.Get()}) {
        TsgRunControllers(pConstants, fTime);
    }
}

bool TsgGeometry::ContainersFitVertexQuantity(bool bNeedPositions) const
{
    // Tested before the cast: as std::size_t, -1 would become a huge number.
    if (m_iVertexQuantity < 0) {
        return false;
    }
    const auto uNeeded = static_cast<std::size_t>(m_iVertexQuantity);
    for (TsgSmartDataContainer* p : GetContainers()) {
        // Counts whole elements, so 1200 bytes at 12 bytes each back a quantity of up to 100.
        // Slots that are not filled are optional and pass; only positions can be demanded, through
        // bNeedPositions.
        if (IsFilled(p) && p->GetByteSize() / p->GetElementSize() < uNeeded) {
            return false;
        }
    }
    if (bNeedPositions && uNeeded > 0 && !IsFilled(m_spVertices.Get())) {
        return false;
    }
    return true;
}

std::int64_t TsgGeometry::GetMostHeld() const
{
    // The largest element count among the filled containers, 0 if there are none. It is
    // independent of m_iVertexQuantity, which may be smaller.
    std::int64_t iMost = 0;
    for (TsgSmartDataContainer* p : GetContainers()) {
        if (IsFilled(p)) {
            iMost = std::max(iMost, static_cast<std::int64_t>(p->GetByteSize() / p->GetElementSize()));
        }
    }
    return iMost;
}

void TsgGeometry::SetBufferUsage()
{
    // One controller that rewrites vertices is enough to make the buffers dynamic.
    bool bDynamic = false;
    for (TsgController* p : TsgLinksFrom(GetFirstController())) {
        if (p->RewritesVertices()) {
            bDynamic = true;
        }
    }
    // Everything is set to static first and the exceptions follow; the other way round this pass
    // would wipe them out. It also takes back a dynamic setting whose controller has since been
    // removed.
    for (TsgSmartDataContainer* p : GetContainers()) {
        if (IsFilled(p)) {
            p->SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
        }
    }
    // Only positions and normals change their usage; colours and texture coordinates stay static
    // even under such a controller.
    if (bDynamic) {
        for (TsgSmartDataContainer* p : {static_cast<TsgSmartDataContainer*>(m_spVertices.Get()),
                                         static_cast<TsgSmartDataContainer*>(m_spNormals.Get())}) {
            if (IsFilled(p)) {
                p->SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
            }
        }
    }
}

void TsgGeometry::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgSpatial::Load(stream, pLink);
    // The fields must be read in the order in which Save writes them.
    m_iVertexQuantity = stream.ReadI32();
    m_kModelBound.m_vCenter.x = stream.ReadF32();
    m_kModelBound.m_vCenter.y = stream.ReadF32();
    m_kModelBound.m_vCenter.z = stream.ReadF32();
    m_kModelBound.m_fRadius = stream.ReadF32();
    // Checked as read, so a failed load never hands out such a record; what
    // backs a quantity is checked in the link pass (tsg_stream.h).
    if (m_iVertexQuantity < 0) {
        // Only flags the error. The links below are still read and noted.
        stream.SetError();
    }
    // The links are noted by position: eight containers, vertex shader, its constants, pixel
    // shader, its constants. Positions and normals have the same class, so swapping those two
    // would pass every type check and go unnoticed.
    stream.AddCountedLink<TsgSmartVector3fDataContainer>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    stream.AddCountedLink<TsgSmartVector3fDataContainer>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    stream.AddCountedLink<TsgSmartColorRGBDataContainer>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    for (std::size_t i = 0; i < m_aspTextures.size(); ++i) {
        stream.AddCountedLink<TsgSmartVector2fDataContainer>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    }
    stream.AddCountedLink<TsgSmartVector2fDataContainer>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    stream.AddCountedLink<TsgVertexShader>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    stream.AddCountedLink<TsgShaderConstants>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    stream.AddCountedLink<TsgPixelShader>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    stream.AddCountedLink<TsgShaderConstants>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
}

void TsgGeometry::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgSpatial::ResolveLinks(stream, pLink);
    // Each call takes the next link noted by Load, so the order of these lines has to mirror it,
    // and the base class must have taken its own links first.
    m_spVertices = stream.GetCountedFromMapAs<TsgSmartVector3fDataContainer>(pLink);
    m_spNormals = stream.GetCountedFromMapAs<TsgSmartVector3fDataContainer>(pLink);
    m_spColors = stream.GetCountedFromMapAs<TsgSmartColorRGBDataContainer>(pLink);
    for (auto& sp : m_aspTextures) {
        sp = stream.GetCountedFromMapAs<TsgSmartVector2fDataContainer>(pLink);
    }
    m_spBumpTextures = stream.GetCountedFromMapAs<TsgSmartVector2fDataContainer>(pLink);
    // The shader slots are filled directly and not through SetSlot; the type record passed here
    // does the filtering.
    m_spVertexShader = stream.GetCountedFromMapOfType(pLink, &TsgTypeOf<TsgVertexShader>);
    m_spVertexConstants = stream.GetCountedFromMapOfType(pLink, &TsgTypeOf<TsgShaderConstants>);
    m_spPixelShader = stream.GetCountedFromMapOfType(pLink, &TsgTypeOf<TsgPixelShader>);
    m_spPixelConstants = stream.GetCountedFromMapOfType(pLink, &TsgTypeOf<TsgShaderConstants>);
}

bool TsgGeometry::CollectForSave(TsgStream& stream)
{
    // When the base class declines, nothing this object refers to is collected either.
    if (!TsgSpatial::CollectForSave(stream)) {
        return false;
    }
    for (TsgSmartDataContainer* p : GetContainers()) {
        if (IsFilled(p)) {
            stream.Collect(p);
        }
    }
    for (TsgObject* p : {m_spVertexShader.Get(), m_spVertexConstants.Get(), m_spPixelShader.Get(),
                         m_spPixelConstants.Get()}) {
        if (p != nullptr) {
            stream.Collect(p);
        }
    }
    return true;
}

void TsgGeometry::Save(TsgStream& stream) const
{
    TsgSpatial::Save(stream);
    stream.WriteI32(m_iVertexQuantity);
    stream.WriteF32(m_kModelBound.m_vCenter.x);
    stream.WriteF32(m_kModelBound.m_vCenter.y);
    stream.WriteF32(m_kModelBound.m_vCenter.z);
    stream.WriteF32(m_kModelBound.m_fRadius);
    // Unlike CollectForSave, this writes a link for every slot, filled or not, because Load reads
    // a fixed number of them.
    for (TsgSmartDataContainer* p : GetContainers()) {
        stream.WriteLink(p);
    }
    stream.WriteLink(m_spVertexShader.Get());
    stream.WriteLink(m_spVertexConstants.Get());
    stream.WriteLink(m_spPixelShader.Get());
    stream.WriteLink(m_spPixelConstants.Get());
}

std::size_t TsgGeometry::GetStreamedSize() const
{
    // 68 bytes: 4 for the quantity, 4 x 4 for the bound's centre and radius, and 12 links of 4
    // bytes each. A field added to Save has to be added here too.
    return TsgSpatial::GetStreamedSize() + 68;
}

std::size_t TsgGeometry::GetHeapSize() const
{
    // Adds only this class's own members; the arrays inside the containers are not part of the
    // sum.
    return TsgSpatial::GetHeapSize() + (sizeof(TsgGeometry) - sizeof(TsgSpatial));
}

TsgStringTreePtr TsgGeometry::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // The short form carries only what is needed to build the details later through
        // ExpandStringTree.
        return std::make_unique<TsgStringTree>(&TsgGeometry::ExpandStringTree, this, &TsgTypeOf<TsgGeometry>);
    }
    std::vector<TsgObject*> aChildren;
    for (TsgSmartDataContainer* p : GetContainers()) {
        if (IsFilled(p)) {
            aChildren.push_back(p);
        }
    }
    for (TsgObject* p : {m_spVertexShader.Get(), m_spVertexConstants.Get(), m_spPixelShader.Get(),
                         m_spPixelConstants.Get()}) {
        if (p != nullptr) {
            aChildren.push_back(p);
        }
    }
    // Three strings and no fixed gaps among the children: child 0 is the base class's part, and
    // the objects present follow from 1. They are built in the short form, so one call does not
    // unfold everything reachable from here.
    auto pTree = std::make_unique<TsgStringTree>(3, 0, 1 + static_cast<int>(aChildren.size()), 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    pTree->SetString(1, TsgFormatSphere(m_kModelBound.m_vCenter, m_kModelBound.m_fRadius, "model bound ="));
    pTree->SetString(2, TsgFormatInt(m_iVertexQuantity, "vertex quantity ="));
    pTree->SetChild(0, TsgSpatial::BuildStringTree(false));
    for (std::size_t i = 0; i < aChildren.size(); ++i) {
        pTree->SetChild(static_cast<int>(i) + 1, aChildren[i]->BuildStringTree(false));
    }
    return pTree;
}

TsgStringTreePtr TsgGeometry::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    TsgGeometry* pGeometry = TsgObject::CastTo<TsgGeometry>(pObject);
    // The qualified call bypasses virtual dispatch. For a derived object it yields just the part
    // of this class, where a virtual call would start again with the derived class's whole tree.
    return pGeometry == nullptr ? nullptr : pGeometry->TsgGeometry::BuildStringTree(bFull);
}

const TsgTypeRecord* TsgGeometry::getTypeRecord() const
{
    return &TsgTypeOf<TsgGeometry>;
}

bool TsgGeometry::SetSlot(TsgHeldPointer<TsgObject>& spSlot, TsgObject* p, const TsgTypeRecord* pRecord)
{
    // Null is always accepted and clears the slot. A refused object leaves the former one in
    // place, and false tells the caller so. The slot is declared for any TsgObject, so this test
    // is what ties it to its class.
    if (p != nullptr && (!IsDerived(p, pRecord) || !TsgMayHold(this, p, false))) {
        return false;
    }
    spSlot = p;
    return true;
}

bool TsgGeometry::SetVertexShader(TsgObject* p) { return SetSlot(m_spVertexShader, p, &TsgTypeOf<TsgVertexShader>); }

bool TsgGeometry::SetPixelShader(TsgObject* p) { return SetSlot(m_spPixelShader, p, &TsgTypeOf<TsgPixelShader>); }

bool TsgGeometry::SetVertexShaderConstants(TsgObject* p)
{
    // Both constants slots take the same class, so the type test cannot tell vertex constants from
    // pixel constants; the caller has to pick the right setter.
    return SetSlot(m_spVertexConstants, p, &TsgTypeOf<TsgShaderConstants>);
}

bool TsgGeometry::SetPixelShaderConstants(TsgObject* p)
{
    return SetSlot(m_spPixelConstants, p, &TsgTypeOf<TsgShaderConstants>);
}
