/*
 * Gives the render tests a light, a spatial and an effect that are registered with the stream, and
 * a controller that is not and is built by the tests directly. Each class pairs a type record
 * naming its base with a getTypeRecord override. On load the spatial notes its effect link in Load
 * and turns it into a pointer in ResolveLinks; on save it hands the collecting on to its effects
 * and writes the link after the base record.
 */
#pragma once
// Small engine classes for the render tests: a light and a spatial (the
// real classes live above the render library), an effect, and a controller
// that records the times it is updated with.

#include <cstdint>
#include <vector>

#include "engine/cameras_lights/tsg_light.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_spatial_record.h"

class TsgTestLight;
class TsgTestSpatial;
class TsgTestEffect;
class TsgTestController;
// The base named here is TsgLight although the class below derives straight from TsgObject, so a
// C++ cast from this class to TsgLight would be invalid.
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestLight>{&TsgTypeOf<TsgLight>, "TsgTestLight"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestSpatial>{&TsgTypeOf<TsgSpatial>, "TsgTestSpatial"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestEffect>{&TsgTypeOf<TsgEffectState>, "TsgTestEffect"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestController>{&TsgTypeOf<TsgController>, "TsgTestController"};

// Streams as a bare TsgObject record.
class TsgTestLight : public TsgObject {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestLight>; }
};
TSG_REGISTER_STREAM_CLASS(TsgTestLight)

// Holds the head of an effect chain as a spatial does; record: its link.
class TsgTestSpatial : public TsgObject {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestSpatial>; }
    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::Load(stream, pLink);
        // Reads follow the order of Save: the base record, then one 32-bit link word, which stays
        // a mere key until ResolveLinks.
        stream.AddCountedLink<TsgEffectState>(pLink, stream.ReadU32(), TsgLinkRole::PART, true);
    }
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::ResolveLinks(stream, pLink);
        m_spEffects = stream.GetCountedFromMapAs<TsgEffectState>(pLink);
        if (m_spEffects) {
            // The holder replaces whatever target the records named. The head is set first because
            // its target is what gets shared with the later effects.
            m_spEffects->SetTarget(this);
            m_spEffects->ShareTargetAlongChain();
        }
    }
    bool CollectForSave(TsgStream& stream) override
    {
        // When the base declines the object, the effects are not visited either.
        if (!TsgObject::CollectForSave(stream)) {
            return false;
        }
        if (m_spEffects) {
            m_spEffects->CollectForSave(stream);
        }
        return true;
    }
    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        stream.WriteLink(m_spEffects.Get());
    }
    std::size_t GetStreamedSize() const override { return TsgObject::GetStreamedSize() + 4; }

    TsgSmartPointer<TsgEffectState> m_spEffects;
};
TSG_REGISTER_STREAM_CLASS(TsgTestSpatial)

class TsgTestEffect : public TsgEffectState {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
};
TSG_REGISTER_STREAM_CLASS(TsgTestEffect)

class TsgTestController : public TsgController {
public:
    // The log is borrowed, so it must outlive the controller.
    explicit TsgTestController(std::vector<std::pair<const TsgTestController*, float>>* pLog) : m_pLog(pLog) {}
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestController>; }
    bool Update(float fTime) override
    {
        // Storing the address beside the time lets several controllers share one log and still
        // show the order of their calls.
        m_pLog->push_back({this, fTime});
        return true;
    }

private:
    std::vector<std::pair<const TsgTestController*, float>>* m_pLog;
};
