/*
 * Builds animation tracks for tests from short key descriptions and holds them so that they are
 * released on scope exit. The key helpers fill a KeySpec, and make_track turns a list of them into
 * a sorted, prepared track. A separate undo recorder collects what it is handed, so tests can look
 * at it afterwards.
 */
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/undo_recorder.h"

// Lets unique_ptr end ownership through release instead of delete; unique_ptr does not call it for
// a null pointer.
struct ReleaseDataObject {
    void operator()(DataObjectI* object) const { DataObjectI::release(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, ReleaseDataObject>;

// One key of a test track.
struct KeySpec {
    int time;
    // make_track uses at most four of these and fills missing ones with 0.
    std::vector<float> values;
    int flags = AnimKeyC::FLAG_LINEAR;
    float ease_in = 0.0f;
    float ease_out = 0.0f;
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
};

inline KeySpec linear_key(int time, float value) { return {time, {value}, AnimKeyC::FLAG_LINEAR}; }
inline KeySpec step_key(int time, float value) { return {time, {value}, AnimKeyC::FLAG_STEP}; }
inline KeySpec smooth_key(int time, float value, float tension = 0.0f, float continuity = 0.0f,
                          float bias = 0.0f)
{
    // Filled by position, so the order of KeySpec's fields matters; the two zeros are the eases.
    return {time, {value}, AnimKeyC::FLAG_SMOOTH, 0.0f, 0.0f, tension, continuity, bias};
}

// A prepared track of `type` holding the keys, in the given order.
inline Owned<AnimControllerC> make_track(int type, const std::vector<KeySpec>& keys, int start_mode = 1,
                                         int end_mode = 1)
{
    Owned<AnimControllerC> track(AnimControllerC::create(type));
    track->set_start_ort(start_mode);
    track->set_end_ort(end_mode);
    for (const KeySpec& spec : keys) {
        // The cast is unchecked: `type` must be one whose keys are FloatAnimKeyC.
        auto* key = static_cast<FloatAnimKeyC*>(track->add_key(spec.time));
        float values[4] = {};
        for (size_t i = 0; i < spec.values.size() && i < 4; ++i)
            values[i] = spec.values[i];
        key->set_value(values);
        key->set_flags(spec.flags);
        key->set_ease_in(spec.ease_in);
        key->set_ease_out(spec.ease_out);
        key->set_tension(spec.tension);
        key->set_continuity(spec.continuity);
        key->set_bias(spec.bias);
    }
    // Keys may be given in any time order, so sorting comes before prepare, which runs once every
    // key is final.
    track->sort_keys();
    track->prepare();
    return track;
}

// Null if the key is of another class.
inline FloatAnimKeyC* float_key(const AnimControllerC& track, int index)
{
    return dynamic_cast<FloatAnimKeyC*>(track.get_key(index));
}

// An undo recorder that keeps what it is handed (snapshots, removed keys)
// until it goes, as an editor's history does.
class KeepingUndoC : public UndoRecorderI {
public:
    ~KeepingUndoC() override
    {
        // m_aRemoved is not walked: its objects are in m_aKept too, and a second release would be
        // one too many.
        for (DocObjectI* object : m_aKept)
            object->release();
    }
    void record_snapshot(DocObjectI* snapshot) override { m_aKept.push_back(snapshot); }
    void record_event(DocObjectI* object, int event) override
    {
        if (event == EVENT_REMOVED) {
            m_aRemoved.push_back(object);
            m_aKept.push_back(object);
        }
    }
    std::vector<DocObjectI*> m_aKept;
    std::vector<DocObjectI*> m_aRemoved;
};
