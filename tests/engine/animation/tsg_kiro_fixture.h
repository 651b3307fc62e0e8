#pragma once
// A host with a real time context (4096 ticks per second) and a track
// provider that hands out real player parameters, for the Kiro tests.

#include <map>
#include <memory>
#include <utility>

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_track_provider.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/parameter.h"
#include "player/sdk/tick_clock.h"

class FakeTrackProvider : public TsgTrackProviderI {
public:
    ParameterI* find_exposed_track(std::uint32_t uObjectId, std::int32_t iParamId) override
    {
        auto it = m_aTracks.find({uObjectId, iParamId});
        return it == m_aTracks.end() ? nullptr : it->second.get();
    }
    std::int32_t group_for_name(const char*) override { return 0; }
    std::int32_t group_for_id(std::int32_t iGroupId, const char*) override { return iGroupId; }
    std::int32_t add_exposed_param(std::uint32_t, std::int32_t, std::int32_t, ParameterI*, bool) override
    {
        return -1;
    }

    // Takes the parameter over.
    template <class T>
    T* Add(std::uint32_t uObjectId, std::int32_t iParamId, T* pParam)
    {
        m_aTracks[{uObjectId, iParamId}].reset(pParam);
        return pParam;
    }

private:
    std::map<std::pair<std::uint32_t, std::int32_t>, std::unique_ptr<ParameterI>> m_aTracks;
};

// Keys of a parameter's track at the ticks with the components given.
inline void setKeys(ParameterI* pParam, std::initializer_list<std::pair<int, std::vector<float>>> aKeys)
{
    pParam->add_flags(ParameterI::FLAG_ANIMATED);
    AnimControllerC* pTrack = pParam->get_controller();
    for (const auto& key : aKeys) {
        auto* pKey = dynamic_cast<FloatAnimKeyC*>(pTrack->add_key(key.first));
        float af[4] = {};
        for (std::size_t i = 0; i < key.second.size() && i < 4; ++i) {
            af[i] = key.second[i];
        }
        pKey->set_value(af);
    }
    pTrack->prepare();
}

struct KiroHost {
    KiroHost() : clock(120, 8, 2), context(nullptr, &clock), scope(context) { context.m_pParams = &provider; }

    TickClockC clock;  // 4096 ticks per second; frame length 32
    FakeTrackProvider provider;
    TsgHostContext context;
    TsgHostContextScope scope;
};
