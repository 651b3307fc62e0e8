#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/math/tsg_vector3f.h"

class TsgSpatial;

TSG_TYPE_RECORD(TsgSkinController, TsgController);

// Deforms a geometry by bones: every update rebuilds all its vertices in
// world space from the bones' world matrices and weighted offsets; vertices
// no bone influences follow the geometry's own offset world matrix from the
// positions they had when the controller first ran.
class TsgSkinController : public TsgController {
public:
    struct Influence {
        std::int32_t iVertex;
        float fWeight;
        TsgVector3f vOffset;  // in the bone's space
    };

    TsgSkinController();
    ~TsgSkinController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A bone quantity or influence counts that cannot be in the stream fail
    // the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // Also fails the load for an influence on a vertex the geometry lacks.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Missing bones and influences outside the vertex array are skipped.
    bool Update(float fTime) override;
    bool RewritesVertices() const override { return true; }

    // Bones are not owned and not counted; one influence list per bone.
    void SetBones(std::vector<TsgSpatial*> apBones, std::vector<std::vector<Influence>> aInfluences);
    std::int32_t GetBoneQuantity() const { return static_cast<std::int32_t>(m_apBones.size()); }
    TsgSpatial* GetBone(std::int32_t i) const { return m_apBones.at(static_cast<std::size_t>(i)); }
    const std::vector<Influence>& GetInfluences(std::int32_t i) const
    {
        return m_aInfluences.at(static_cast<std::size_t>(i));
    }
    bool IsPrepared() const { return m_bPrepared; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    void Prepare(const std::vector<TsgVector3f>& aVertices);
    std::size_t GetInfluenceTotal() const;

    std::vector<TsgPlainPointer<TsgSpatial>> m_apBones;
    std::vector<std::vector<Influence>> m_aInfluences;
    bool m_bPrepared = false;
    std::vector<bool> m_abInfluenced;
    std::vector<TsgVector3f> m_aRestPositions;
};

TSG_REGISTER_STREAM_CLASS(TsgSkinController)
