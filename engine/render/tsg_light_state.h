#pragma once

#include <array>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/tsg_render_state.h"

class TsgLight;

TSG_TYPE_RECORD(TsgLightState, TsgRenderState);

// Switches lights on for the geometry below it. Unlike the other types,
// light states accumulate: a geometry is lit by the lights of every light
// state on its path, merged into a new state of at most 8 lights.
//
// The slots hold TsgLight objects (or derived); the light classes live
// above this library, so they are held through their TsgObject part and
// checked against the TsgLight type record. Two lights are the same light
// here when their IDs are equal.
class TsgLightState : public TsgRenderState {
public:
    static constexpr std::int32_t MAX_LIGHTS = 8;

    TsgLightState() = default;
    ~TsgLightState() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;

    std::int32_t GetStateType() const override { return LIGHT; }
    // A new state with the lights of entries 0 to iDepth, root first, each
    // light (by ID) once, at most 8.
    TsgRenderState* CombineStack(std::int32_t iDepth, TsgRenderState* const* apEntries) override;
    // The state's controllers, then those of each light in slot order.
    void UpdateForTime(float fTime) override;

    // The slot the light went into; 8 (and no change) for none, a non-light,
    // a light whose ID is present, or no free slot.
    std::int32_t AttachLight(TsgObject* pLight);
    // Empties the lowest slot holding a light of the same ID; its index, or 8.
    std::int32_t DetachLight(TsgObject* pLight);
    // Empties the slot and hands its light over; none for an index outside
    // 0 to 7, an empty slot or a light that is not an L.
    template <class L = TsgLight>
    TsgSmartPointer<L> DetachLightAt(std::int32_t iIndex)
    {
        L* pLight = TsgObject::CastTo<L>(GetLightObject(iIndex));
        if (pLight == nullptr) {
            return {};
        }
        TsgSmartPointer<L> spLight = pLight;
        ClearSlot(iIndex);
        return spLight;
    }
    void DetachAllLights();
    // The slot's light, none for an empty slot or an index outside 0 to 7.
    template <class L = TsgLight>
    L* GetLight(std::int32_t iIndex) const
    {
        return TsgObject::CastTo<L>(GetLightObject(iIndex));
    }
    TsgObject* GetLightObject(std::int32_t iIndex) const;
    std::int32_t GetLightCount() const;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
    static TsgSmartPointer<TsgLightState> ms_spDefault;

private:
    static bool IsSlot(std::int32_t iIndex) { return iIndex >= 0 && iIndex < MAX_LIGHTS; }
    void ClearSlot(std::int32_t iIndex);

    std::array<TsgHeldPointer<TsgObject>, MAX_LIGHTS> m_aspLights{
        TsgHeldPointer<TsgObject>(this), TsgHeldPointer<TsgObject>(this), TsgHeldPointer<TsgObject>(this), TsgHeldPointer<TsgObject>(this),
        TsgHeldPointer<TsgObject>(this), TsgHeldPointer<TsgObject>(this), TsgHeldPointer<TsgObject>(this), TsgHeldPointer<TsgObject>(this)};
};

TSG_REGISTER_STREAM_CLASS(TsgLightState)
