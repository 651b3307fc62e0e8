#pragma once
// Small engine classes for the hierarchy tests: a leaf spatial standing in
// for a geometry, an effect and a controller that record what they are
// asked to do.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_render_state.h"
#include "engine/scene/tsg_spatial.h"

class TsgSceneTestLeaf;
class TsgSceneTestEffect;
class TsgSceneTestController;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgSceneTestLeaf>{&TsgTypeOf<TsgSpatial>, "TsgSceneTestLeaf"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgSceneTestEffect>{&TsgTypeOf<TsgEffectState>, "TsgSceneTestEffect"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgSceneTestController>{&TsgTypeOf<TsgController>,
                                                                 "TsgSceneTestController"};

// What the test objects did, in order: "<name> <event>".
inline std::vector<std::string>& sceneLog()
{
    static std::vector<std::string> s_aLog;
    return s_aLog;
}

inline std::string nameOf(const TsgObject* pObject)
{
    return pObject != nullptr && pObject->GetName() != nullptr ? pObject->GetName() : "?";
}

// A geometry's part of the passes: its world bound is its model bound moved
// by the world triple, it resolves the stacks into a state set and it
// draws by logging. Its record is the spatial part alone.
class TsgSceneTestLeaf : public TsgSpatial {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgSceneTestLeaf>; }
    void Draw(TsgRenderer* pRenderer) override
    {
        sceneLog().push_back(nameOf(this) + " draw");
        if (m_onDraw) {
            m_onDraw(pRenderer);
        }
    }
    void RefreshWorldBound() override
    {
        sphereTransform(m_kModelBound, m_mWorldRotate, m_vWorldTranslate, m_fWorldScale, m_kWorldBound);
    }
    void UpdateRenderStates(TsgRenderStateStacks& stacks) override
    {
        TsgRenderState::ResolveStacks(stacks, m_aResolved);
        for (int t = 0; t < TsgRenderStateStacks::TYPE_COUNT; ++t) {
            m_aiDepth[t] = stacks.m_aiDepth[t];
        }
        ++m_iResolveCount;
    }
    void Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults) override
    {
        if (sphereTestRay(m_kWorldBound, vOrigin, vDirection)) {
            aResults.push_back(std::make_unique<PickRecord>(this, 0.0f));
        }
    }
    void UpdatePreprocessControllers(float fTime) override
    {
        sceneLog().push_back(nameOf(this) + " pre");
        TsgSpatial::UpdatePreprocessControllers(fTime);
    }
    void UpdateWorldTransform(float fTime) override
    {
        sceneLog().push_back(nameOf(this) + " world");
        TsgSpatial::UpdateWorldTransform(fTime);
    }
    void PlaceInWorld() override
    {
        sceneLog().push_back(nameOf(this) + " place");
        TsgSpatial::PlaceInWorld();
    }

    TsgSphere m_kModelBound{{0, 0, 0}, 1.0f};
    TsgRenderStateSet m_aResolved;
    std::int32_t m_aiDepth[TsgRenderStateStacks::TYPE_COUNT] = {};
    int m_iResolveCount = 0;
    std::function<void(TsgRenderer*)> m_onDraw;
};
TSG_REGISTER_STREAM_CLASS(TsgSceneTestLeaf)

class TsgSceneTestEffect : public TsgEffectState {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgSceneTestEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
    bool UpdateForTime(float fTime) override
    {
        sceneLog().push_back(nameOf(this) + " time " + std::to_string(fTime));
        return TsgEffectState::UpdateForTime(fTime);
    }
    bool Prepare() override
    {
        sceneLog().push_back(nameOf(this) + " prepare");
        return true;
    }
    bool drawEffect(TsgRenderer*) override
    {
        sceneLog().push_back(nameOf(this) + " drawEffect");
        return true;
    }
};
TSG_REGISTER_STREAM_CLASS(TsgSceneTestEffect)

// Logs each update; an optional action writes the target's fields.
class TsgSceneTestController : public TsgController {
public:
    explicit TsgSceneTestController(std::int32_t iMode = TRANSFORM, std::function<void(TsgObject*, float)> action = {})
        : m_action(std::move(action))
    {
        SetMode(iMode);
    }
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgSceneTestController>; }
    bool Update(float fTime) override
    {
        sceneLog().push_back(nameOf(this) + " update " + std::to_string(fTime));
        if (m_action) {
            m_action(GetObject(), fTime);
        }
        return true;
    }

private:
    std::function<void(TsgObject*, float)> m_action;
};
TSG_REGISTER_STREAM_CLASS(TsgSceneTestController)

// A leaf with a name, made for a test.
inline TsgSceneTestLeaf* makeLeaf(const char* sName)
{
    auto* pLeaf = new TsgSceneTestLeaf;
    pLeaf->SetName(sName);
    return pLeaf;
}
