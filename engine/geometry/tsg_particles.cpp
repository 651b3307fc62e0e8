/*
 * Keeps a particle system as centres and sizes, and derives from them a mesh of one camera-facing
 * quad per particle. Asking for a quad mesh only records the count and a flag; the arrays are made
 * in BuildQuads when GetQuadMesh first needs them. Each draw stores the camera's diagonals in
 * model space, and FaceQuads places the corners from them, at once for a built mesh or at the end
 * of a later build. Loading runs in two passes, values first and linked containers second, and
 * only the second asks for quads.
 */
#include "engine/geometry/tsg_particles.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

namespace {
// Texture coordinates of quad corners 0 to 3.
const TsgVector2f g_aCornerUv[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

// Each quad mesh's indices and corner coordinates are its own: a caller may
// rewrite them (a sprite-sheet cell, a re-wired quad) and no other system's
// quads may see it.
TsgSmartIntDataContainer* newQuadIndices(std::int32_t n)
{
    // The count must be at most INT_MAX / 6, which CreateQuadMesh ensures, or 6 * n overflows.
    // Both triangles share the diagonal from corner 0 to corner 2: quad 1 gets 4, 5, 6 and 4, 6,
    // 7.
    auto* p = new TsgSmartIntDataContainer(6 * n);
    auto& aIndex = p->GetArray();
    for (int i = 0; i < n; ++i) {
        const int iBase = 4 * i;
        const int aQuad[6] = {iBase, iBase + 1, iBase + 2, iBase, iBase + 2, iBase + 3};
        std::copy(aQuad, aQuad + 6, aIndex.begin() + 6 * static_cast<std::ptrdiff_t>(i));
    }
    return p;
}

TsgSmartVector2fDataContainer* newCornerUvs(bool bUsed, std::int32_t n)
{
    // An unused texture unit gets an empty container rather than null, and the loop below then has
    // nothing to fill.
    auto* p = new TsgSmartVector2fDataContainer(bUsed ? 4 * n : 0);
    auto& aUv = p->GetArray();
    for (std::size_t i = 0; i < aUv.size(); ++i) {
        aUv[i] = g_aCornerUv[i % 4];
    }
    return p;
}

// Particle entries onto the four corners of their quads, or an empty
// container when there is not one for every particle: the quads then have
// none, as a mesh's draw reads an array too short for its vertices.
template <class Container>
Container* newPerCorner(const Container* pFrom, std::int32_t n)
{
    if (!TsgGeometry::IsFilled(pFrom) || pFrom->GetArray().size() < static_cast<std::size_t>(n)) {
        return new Container;
    }
    auto* pTo = new Container(4 * n);
    const auto& aFrom = pFrom->GetArray();
    auto& aTo = pTo->GetArray();
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        // Particle 2 fills entries 8 to 11, the same four that its quad's vertices use.
        std::fill_n(aTo.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, aFrom[i]);
    }
    return pTo;
}
} // namespace

TsgParticles::TsgParticles() = default;

TsgParticles::TsgParticles(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pCentres,
                           TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                           std::vector<float> aSizes, bool bUseTexture0, bool bUseTexture1, bool bUseTexture2,
                           bool bUseTexture3, bool bUseBumpTexture)
    : TsgGeometry(iVertexQuantity, pCentres, pNormals, pColors, new TsgSmartVector2fDataContainer,
                  new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer,
                  new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer, nullptr, nullptr, nullptr,
                  nullptr),
      m_iActiveQuantity(std::max(iVertexQuantity, 0)),
      m_aSizes(std::move(aSizes)),
      m_fSizeAdjust(1.0f),
      m_abUseTexture{bUseTexture0, bUseTexture1, bUseTexture2, bUseTexture3},
      m_bUseBumpTexture(bUseBumpTexture)
{
    // Surplus sizes are cut off and missing ones become 0, which puts all four corners on the
    // centre. The active quantity serves as the length because it was just set to the vertex
    // quantity, with negatives raised to 0.
    m_aSizes.resize(static_cast<std::size_t>(m_iActiveQuantity), 0.0f);
    CreateQuadMesh();
}

TsgParticles::~TsgParticles()
{
    m_aSizes.clear();
    m_spQuads = nullptr;
}

const TsgTypeRecord* TsgParticles::getTypeRecord() const
{
    return &TsgTypeOf<TsgParticles>;
}

void TsgParticles::SetActiveQuantity(std::int32_t iActive)
{
    // The inner maximum keeps the upper bound from falling below 0, since std::clamp is undefined
    // when its bounds are reversed.
    m_iActiveQuantity = std::clamp(iActive, 0, std::max(m_iVertexQuantity, 0));
}

void TsgParticles::CreateQuadMesh()
{
    // Letting go of the old mesh is what makes the next GetQuadMesh build again, as it builds only
    // while this pointer is null.
    m_spQuads = nullptr;
    // Six indices per particle must stay countable.
    m_iQuadCount = m_iVertexQuantity > 0 && m_iVertexQuantity <= INT_MAX / 6 ? m_iVertexQuantity : 0;
    m_bQuadsWanted = true;
}

TsgTriMesh* TsgParticles::GetQuadMesh() const
{
    // The build sets the pointer, so later calls return the same mesh until CreateQuadMesh drops
    // it. Callers must accept null when no quads have been asked for.
    if (!m_spQuads && m_bQuadsWanted) {
        BuildQuads();
    }
    return m_spQuads.Get();
}

void TsgParticles::BuildQuads() const
{
    // The count CreateQuadMesh saw. Normals or colours replaced since by
    // shorter ones give the quads none: the build may come during a draw,
    // where nothing may throw.
    const std::int32_t n = m_iQuadCount;
    // Each held here until the mesh takes it, so none is lost to a failed allocation.
    const TsgSmartPointer<TsgSmartVector3fDataContainer> spPositions = new TsgSmartVector3fDataContainer(4 * n);
    const TsgSmartPointer<TsgSmartVector3fDataContainer> spNormals = newPerCorner(m_spNormals.Get(), n);
    const TsgSmartPointer<TsgSmartColorRGBDataContainer> spColors = newPerCorner(m_spColors.Get(), n);
    const TsgSmartPointer<TsgSmartIntDataContainer> spIndices = newQuadIndices(n);
    const TsgSmartPointer<TsgSmartIntDataContainer> spGroups = new TsgSmartIntDataContainer;
    std::array<TsgSmartPointer<TsgSmartVector2fDataContainer>, 5> aspUv;
    for (std::size_t i = 0; i < aspUv.size(); ++i) {
        // Slots 0 to 3 are the ordinary texture units and slot 4 is the bump texture, which has
        // its own flag.
        aspUv[i] = newCornerUvs(i < 4 ? m_abUseTexture[i] : m_bUseBumpTexture, n);
    }
    m_spQuads = new TsgTriMesh(4 * n, spPositions.Get(), spNormals.Get(), spColors.Get(), aspUv[0].Get(), 2 * n,
                               spIndices.Get(), aspUv[1].Get(), aspUv[2].Get(), aspUv[3].Get(), aspUv[4].Get(),
                               nullptr, nullptr, spGroups.Get());
    // This must follow the assignment above, because FaceQuads writes through m_spQuads. It
    // applies the diagonals of an UpdateQuads call that came before the mesh existed.
    if (m_bFaced) {
        FaceQuads();
    }
}

std::size_t TsgParticles::UsableActiveCount(std::size_t uQuadVertices) const
{
    // The active quantity is clamped again because the vertex quantity may have changed since it
    // was set. The smallest limit wins: 10 active particles with 8 sizes, 36 quad vertices (9
    // quads) and 12 centres give 8.
    std::size_t uCount = static_cast<std::size_t>(std::clamp(m_iActiveQuantity, 0, std::max(m_iVertexQuantity, 0)));
    uCount = std::min(uCount, m_aSizes.size());
    uCount = std::min(uCount, uQuadVertices / 4);
    return std::min(uCount, m_spVertices ? m_spVertices->GetArray().size() : std::size_t{0});
}

void TsgParticles::UpdateQuads(const TsgCamera* pCamera)
{
    // Without a camera the quads keep the diagonals they last had.
    if (pCamera == nullptr) {
        return;
    }
    const TsgVector3f& vLeft = pCamera->GetLeft();
    const TsgVector3f& vUp = pCamera->GetUp();
    // The transpose of a rotation is its inverse, so this brings the camera's world directions
    // into the model space in which the centres are given.
    m_vDiagonalA = m_mWorldRotate.TransposeTimes(vLeft + vUp);
    m_vDiagonalB = m_mWorldRotate.TransposeTimes(vUp - vLeft);
    m_bFaced = true;
    // Quads nobody has asked for yet are faced when they are built.
    if (m_spQuads) {
        FaceQuads();
    }
}

void TsgParticles::FaceQuads() const
{
    TsgSmartVector3fDataContainer* pQuadPositions = m_spQuads ? m_spQuads->GetVertexContainer() : nullptr;
    if (pQuadPositions == nullptr) {
        return;
    }
    const TsgVector3f& vA = m_vDiagonalA;
    const TsgVector3f& vB = m_vDiagonalB;
    auto& aQuad = pQuadPositions->GetArray();
    const std::size_t uActive = UsableActiveCount(aQuad.size());
    // Zero also covers missing centres, so this return must stay ahead of the dereference of
    // m_spVertices below.
    if (uActive == 0) {
        return;
    }
    const auto& aCentres = m_spVertices->GetArray();
    for (std::size_t i = 0; i < uActive; ++i) {
        const TsgVector3f& c = aCentres[i];
        const float f = m_aSizes[i] * m_fSizeAdjust;
        // The scaled size is half the quad's side. With left (1, 0, 0), up (0, 1, 0), no rotation
        // and f = 2, the corners lie at (-2, -2), (-2, 2), (2, 2) and (2, -2) from the centre.
        // Quads past the active count keep their old corners.
        aQuad[4 * i] = c - vA * f;
        aQuad[4 * i + 1] = c + vB * f;
        aQuad[4 * i + 2] = c + vA * f;
        aQuad[4 * i + 3] = c - vB * f;
    }
}

void TsgParticles::CopyNormalsToQuads()
{
    TsgSmartVector3fDataContainer* pTo = m_spQuads ? m_spQuads->GetNormalContainer() : nullptr;
    // Quads not built yet need no copy, since BuildQuads takes the normals current at that time.
    // Quads built without normals do not gain them here; that takes a new CreateQuadMesh.
    if (!IsFilled(pTo)) {
        return;
    }
    static const std::vector<TsgVector3f> s_aEmpty;
    const auto& aFrom = m_spNormals ? m_spNormals->GetArray() : s_aEmpty;
    auto& aTo = pTo->GetArray();
    // The limit comes from the quads and not from the source, so a source that is too short
    // reaches the throwing at() below. Quads before the failing particle have then already been
    // rewritten.
    const std::size_t uActive = std::min(static_cast<std::size_t>(std::max(m_iActiveQuantity, 0)), aTo.size() / 4);
    for (std::size_t i = 0; i < uActive; ++i) {
        std::fill_n(aTo.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, aFrom.at(i));
    }
}

void TsgParticles::CopyColorsToQuads()
{
    TsgSmartColorRGBDataContainer* pTo = m_spQuads ? m_spQuads->GetColorContainer() : nullptr;
    if (!IsFilled(pTo)) {
        return;
    }
    static const std::vector<TsgColorRGB> s_aEmpty;
    const auto& aFrom = m_spColors ? m_spColors->GetArray() : s_aEmpty;
    auto& aTo = pTo->GetArray();
    // Only active particles are refreshed, whereas a build copies the colours of all of them.
    // After raising the active quantity, call this again if colours have changed.
    const std::size_t uActive = std::min(static_cast<std::size_t>(std::max(m_iActiveQuantity, 0)), aTo.size() / 4);
    for (std::size_t i = 0; i < uActive; ++i) {
        std::fill_n(aTo.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, aFrom.at(i));
    }
}

void TsgParticles::Draw(TsgRenderer* pRenderer)
{
    if (pRenderer == nullptr) {
        return;
    }
    {
        // The block ends the local hold on the camera before drawing starts.
        TsgSmartPointer<TsgCamera> spCamera = pRenderer->GetCamera();
        UpdateQuads(spCamera.Get());
    }
    PrepareDraw(pRenderer);
    pRenderer->DrawParticles(this);
}

void TsgParticles::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::Load(stream, pLink);
    // Reads must keep the order in which Save writes. This value is provisional until
    // SetActiveQuantity clamps it at the end, once the vertex quantity has been checked.
    m_iActiveQuantity = stream.ReadI32();
    m_fSizeAdjust = stream.ReadF32();
    m_abUseTexture[0] = stream.ReadU8() != 0;
    // Each particle's size follows here; its centre the link pass checks.
    if (m_iVertexQuantity < 0 || 4 * static_cast<std::int64_t>(m_iVertexQuantity) > stream.GetBytesLeft()) {
        // A quantity of 1000 with 3999 bytes left ends here. Zeroing it keeps the array below from
        // being sized by the bad count, and no sizes are read.
        stream.SetError();
        m_iVertexQuantity = 0;
    }
    m_aSizes.assign(static_cast<std::size_t>(std::max(m_iVertexQuantity, 0)), 0.0f);
    for (float& fSize : m_aSizes) {
        fSize = stream.ReadF32();
    }
    m_abUseTexture[1] = stream.ReadU8() != 0;
    m_abUseTexture[2] = stream.ReadU8() != 0;
    m_abUseTexture[3] = stream.ReadU8() != 0;
    m_bUseBumpTexture = stream.ReadU8() != 0;
    SetActiveQuantity(m_iActiveQuantity);
}

void TsgParticles::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    // The base must resolve first, because the check and the quads depend on the containers it
    // links.
    TsgGeometry::ResolveLinks(stream, pLink);
    if (!ContainersFitVertexQuantity(true)) {
        stream.SetError();
        return;
    }
    // The quads once the centres are known to be there, with the linked
    // normals and colours.
    CreateQuadMesh();
}

void TsgParticles::Save(TsgStream& stream) const
{
    TsgGeometry::Save(stream);
    stream.WriteI32(m_iActiveQuantity);
    stream.WriteF32(m_fSizeAdjust);
    stream.WriteU8(m_abUseTexture[0] ? 1 : 0);
    // Load expects exactly one size per vertex, but callers can resize the array through GetSizes.
    // Missing entries are therefore written as 0 and surplus ones left out.
    for (std::int32_t i = 0; i < m_iVertexQuantity; ++i) {
        const auto u = static_cast<std::size_t>(i);
        stream.WriteF32(u < m_aSizes.size() ? m_aSizes[u] : 0.0f);
    }
    stream.WriteU8(m_abUseTexture[1] ? 1 : 0);
    stream.WriteU8(m_abUseTexture[2] ? 1 : 0);
    stream.WriteU8(m_abUseTexture[3] ? 1 : 0);
    stream.WriteU8(m_bUseBumpTexture ? 1 : 0);
}

std::size_t TsgParticles::GetStreamedSize() const
{
    // The 13 bytes are the active quantity and size adjust at 4 each plus five one-byte flags; 10
    // particles add 40 more for sizes. Change this together with Save.
    return TsgGeometry::GetStreamedSize() + 13 + 4 * static_cast<std::size_t>(std::max(m_iVertexQuantity, 0));
}

std::size_t TsgParticles::GetHeapSize() const
{
    // Quads count only once built, so the result can grow after the first GetQuadMesh.
    return TsgGeometry::GetHeapSize() + (sizeof(TsgParticles) - sizeof(TsgGeometry)) + 4 * m_aSizes.size() +
           (m_spQuads ? m_spQuads->GetHeapSize() : 0);
}

TsgStringTreePtr TsgParticles::BuildStringTree(bool bFull)
{
    // The short form holds only a callback and this object, and the full tree is made when
    // ExpandStringTree is called.
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgParticles::ExpandStringTree, this, &TsgTypeOf<TsgParticles>);
    }
    auto pTree = std::make_unique<TsgStringTree>(8, 0, 2, 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_iActiveQuantity, "active quantity ="));
    pTree->SetString(2, TsgFormatFloat("size adjust =", m_fSizeAdjust));
    pTree->SetString(3, TsgFormatBool(m_abUseTexture[0], "use texture0 ="));
    pTree->SetString(4, TsgFormatBool(m_abUseTexture[1], "use texture1 ="));
    pTree->SetString(5, TsgFormatBool(m_abUseTexture[2], "use texture2 ="));
    pTree->SetString(6, TsgFormatBool(m_abUseTexture[3], "use texture3 ="));
    pTree->SetString(7, TsgFormatBool(m_bUseBumpTexture, "use textureB ="));
    pTree->SetChild(0, TsgGeometry::BuildStringTree(false));
    auto pSizes = std::make_unique<TsgStringTree>(1 + static_cast<int>(m_aSizes.size()), 0, 0, 0);
    pSizes->SetString(0, TsgCopyString("sizes"));
    char sLine[64];
    for (std::size_t i = 0; i < m_aSizes.size(); ++i) {
        // The longest finite float prints as 47 characters with its sign and six decimals, so the
        // buffer holds it.
        std::snprintf(sLine, sizeof(sLine), "%f", static_cast<double>(m_aSizes[i]));
        pSizes->SetString(static_cast<int>(i) + 1, TsgCopyString(sLine));
    }
    pTree->SetChild(1, std::move(pSizes));
    return pTree;
}

TsgStringTreePtr TsgParticles::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    TsgParticles* pParticles = TsgObject::CastTo<TsgParticles>(pObject);
    // The qualified call bypasses virtual dispatch, so an object of a derived class still expands
    // to this class's level of the tree.
    return pParticles == nullptr ? nullptr : pParticles->TsgParticles::BuildStringTree(bFull);
}
