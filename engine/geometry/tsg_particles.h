#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/geometry/tsg_tri_mesh.h"

class TsgCamera;

TSG_TYPE_RECORD(TsgParticles, TsgGeometry);

// Particles: the geometry's vertices are the particle centres, each with a
// size. A quad mesh of its own holds one camera-facing quad per particle
// (vertices 4i .. 4i + 3, triangles 2i and 2i + 1); every draw moves the
// corners of the active particles' quads to face the renderer's camera.
// The quads take memory only once something asks for them (a renderer that
// draws them); every array of them is this system's own to rewrite.
class TsgParticles : public TsgGeometry {
public:
    TsgParticles();
    // Sizes hold one entry per particle; missing ones are 0.
    TsgParticles(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pCentres,
                 TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                 std::vector<float> aSizes, bool bUseTexture0, bool bUseTexture1, bool bUseTexture2,
                 bool bUseTexture3, bool bUseBumpTexture);
    ~TsgParticles() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A quantity that no stream could hold, or centres and containers
    // shorter than it, fail the load; the active quantity is clamped to it.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Turns the quads to the renderer's camera (when it has one), then
    // shaders, states and the renderer's particle draw.
    void Draw(TsgRenderer* pRenderer) override;

    // A new quad mesh for the current quantity, flags, normals and colours,
    // built when it is first asked for.
    void CreateQuadMesh();
    // Corners of the active particles' quads, facing the camera: the
    // diagonals are the camera's left + up and up - left in model space.
    // Quads not built yet are faced so when they are.
    void UpdateQuads(const TsgCamera* pCamera);
    // Per-particle normals (colours) onto their quads' four corners;
    // particle entries outside the array throw std::out_of_range.
    void CopyNormalsToQuads();
    void CopyColorsToQuads();

    std::int32_t GetActiveQuantity() const { return m_iActiveQuantity; }
    // Clamped to 0 .. vertex quantity.
    void SetActiveQuantity(std::int32_t iActive);
    std::vector<float>& GetSizes() { return m_aSizes; }
    const std::vector<float>& GetSizes() const { return m_aSizes; }
    float GetSizeAdjust() const { return m_fSizeAdjust; }
    void SetSizeAdjust(float fAdjust) { m_fSizeAdjust = fAdjust; }
    // Builds the quads when wanted and not yet built, faced as the last draw
    // faced them; none before the data constructor, a load or
    // CreateQuadMesh.
    TsgTriMesh* GetQuadMesh() const;
    bool GetUseTexture(int iUnit) const { return m_abUseTexture.at(static_cast<std::size_t>(iUnit)); }
    bool GetUseBumpTexture() const { return m_bUseBumpTexture; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // Active particles that every array involved can hold.
    std::size_t UsableActiveCount(std::size_t uQuadVertices) const;
    void BuildQuads() const;
    void FaceQuads() const;

    std::int32_t m_iActiveQuantity = 0;
    std::vector<float> m_aSizes;
    float m_fSizeAdjust = 0.0f;
    // Built on the first ask, which may come through a const system.
    mutable TsgSmartPointer<TsgTriMesh> m_spQuads;
    std::int32_t m_iQuadCount = 0;
    bool m_bQuadsWanted = false;
    // The last draw's quad diagonals in model space.
    bool m_bFaced = false;
    TsgVector3f m_vDiagonalA;
    TsgVector3f m_vDiagonalB;
    std::array<bool, 4> m_abUseTexture{};
    bool m_bUseBumpTexture = false;
};

TSG_REGISTER_STREAM_CLASS(TsgParticles)
