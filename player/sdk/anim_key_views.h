#pragma once
// How the parts of a key track read its keys in either form: key objects or
// packed keys, by index.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/anim_tangent_rules.h"

namespace anim_track {

constexpr uint32_t CHUNK_VERSION = 1;
// The record version of a stored value key, as FloatAnimKeyC reads it.
constexpr uint8_t VALUE_KEY_VERSION = 2;
// A chunk's id, version and size before its data.
constexpr uint32_t CHUNK_HEADER_BYTES = 12;

inline FloatAnimKeyC* as_float_key(AnimKeyC* key) { return key->as_value_key(); }
inline const FloatAnimKeyC* as_float_key(const AnimKeyC* key) { return key->as_value_key(); }

// A key's time; a value key's without the virtual call (its class is final).
inline int key_time(const AnimKeyC* key)
{
    const FloatAnimKeyC* value_key = key->as_value_key();
    return value_key ? value_key->get_time() : key->get_time();
}

inline bool repeats(int mode) { return mode == AnimControllerC::MODE_REPEAT || mode == AnimControllerC::MODE_CYCLE; }

// Values of a key, padded with zeros to four components; a key of another
// class gives zeros.
inline void key_values(const AnimKeyC* key, float out[AnimControllerC::MAX_COMPONENTS])
{
    const FloatAnimKeyC* fkey = as_float_key(key);
    for (int i = 0; i < AnimControllerC::MAX_COMPONENTS; ++i)
        out[i] = fkey ? fkey->value_at(i) : 0.0f;
}

}  // namespace anim_track

// Key objects; keys of another class than FloatAnimKeyC read as zeros.
struct AnimControllerC::ObjectViewC {
    AnimKeyC* const* keys;

    FloatAnimKeyC& key(int i) const { return *anim_track::as_float_key(keys[i]); }
    bool smooth(int i) const
    {
        const FloatAnimKeyC* k = anim_track::as_float_key(keys[i]);
        return k && AnimKeyC::is_smooth(k->get_flags());
    }
    bool value_key(int i) const { return anim_track::as_float_key(keys[i]) != nullptr; }
    int time(int i) const { return keys[i]->get_time(); }
    int flag_bits(int i) const { return keys[i]->get_flags(); }
    void values_of(int i, float out[MAX_COMPONENTS]) const { anim_track::key_values(keys[i], out); }
    float ease_in(int i) const
    {
        const FloatAnimKeyC* k = anim_track::as_float_key(keys[i]);
        return k ? k->get_ease_in() : 0.0f;
    }
    float ease_out(int i) const
    {
        const FloatAnimKeyC* k = anim_track::as_float_key(keys[i]);
        return k ? k->get_ease_out() : 0.0f;
    }
    float in_tangent(int i, int c) const
    {
        const FloatAnimKeyC* k = anim_track::as_float_key(keys[i]);
        return k ? k->in_tangent_at(c) : 0.0f;
    }
    float out_tangent(int i, int c) const
    {
        const FloatAnimKeyC* k = anim_track::as_float_key(keys[i]);
        return k ? k->out_tangent_at(c) : 0.0f;
    }
};

// Packed keys: all value keys of one count, N.
template <int N>
struct AnimControllerC::PackedViewC {
    static constexpr int COUNT = N;
    static constexpr size_t STRIDE = 3u * size_t(N) + 3u;
    // The arrays' starts, held here so that the rules need not reload them.
    int32_t* times;
    float* records;
    float* shape;

    explicit PackedViewC(PackedKeysC* keys)
        : times(keys->times.data()), records(keys->records.data()), shape(keys->shape.data())
    {
    }
    float* fields(int i) const { return records + size_t(i) * STRIDE; }
    // The middle rules of keys i.. up to `last` while they are smooth or not
    // (a key that is not has no middle rule) and each is strictly between its
    // neighbours' times; the key it stopped at, or last + 1. The factors are
    // carried while the spacing and the shape stay (the same inputs give the
    // same floats).
    [[gnu::noinline]] int middle_run(int i, int last) const;
    // Inlined: the rules call it for every key they read.
    [[gnu::always_inline]] anim_track::PackedKeyC<N> key(int i) const
    {
        return anim_track::PackedKeyC<N>{fields(i), shape + 3u * size_t(i), times[size_t(i)], flag_bits(i)};
    }
    bool smooth(int i) const { return AnimKeyC::is_smooth(flag_bits(i)); }
    bool value_key(int) const { return true; }
    int time(int i) const { return times[size_t(i)]; }
    int flag_bits(int i) const
    {
        uint32_t bits;
        std::memcpy(&bits, fields(i) + 3 * N + 2, sizeof bits);
        return static_cast<int>(bits);
    }
    void values_of(int i, float out[MAX_COMPONENTS]) const
    {
        const float* v = fields(i);
        for (int c = 0; c < MAX_COMPONENTS; ++c)
            out[c] = c < N ? v[c] : 0.0f;
    }
    float ease_in(int i) const { return fields(i)[3 * N]; }
    float ease_out(int i) const { return fields(i)[3 * N + 1]; }
    float in_tangent(int i, int c) const { return c < N ? fields(i)[N + c] : 0.0f; }
    float out_tangent(int i, int c) const { return c < N ? fields(i)[2 * N + c] : 0.0f; }
};

template <int N>
int AnimControllerC::PackedViewC<N>::middle_run(int i, int last) const
{
    using anim_track::TangentRulesC;
    if (i > last)
        return i;
    const int32_t* const key_times = times;
    const float* const key_shape = shape;
    float* at = fields(i);
    int64_t tp = key_times[size_t(i) - 1];
    int64_t tc = key_times[size_t(i)];
    // The spacing and shape (tension and continuity, then bias) the factors
    // were made for; keys strictly in order are never 0 apart, so the first
    // key makes them.
    int64_t made_before = 0;
    int64_t made_after = 0;
    uint64_t made_tc = 0;
    uint32_t made_bias = 0;
    TangentRulesC::FactorsC f = {};
    // N = 2: in, in, out, out.
    TangentRulesC::LanesC adj = {}, next = {}, prev = {};
    for (; i <= last; ++i, at += STRIDE) {
        const int64_t tx = key_times[size_t(i) + 1];
        uint32_t flags;
        std::memcpy(&flags, at + 3 * N + 2, sizeof flags);
        if (AnimKeyC::is_smooth(static_cast<int>(flags))) {
            if (!(tp < tc && tc < tx))
                return i;
            const float* s = key_shape + 3u * size_t(i);
            uint64_t tc_bits;
            uint32_t bias_bits;
            std::memcpy(&tc_bits, s, sizeof tc_bits);
            std::memcpy(&bias_bits, s + 2, sizeof bias_bits);
            const int64_t before = tc - tp;
            const int64_t after = tx - tc;
            if ((uint64_t(made_before ^ before) | uint64_t(made_after ^ after) | (made_tc ^ tc_bits) |
                 (made_bias ^ bias_bits)) != 0) {
                made_before = before;
                made_after = after;
                made_tc = tc_bits;
                made_bias = bias_bits;
                TangentRulesC::make_factors(f, tp, tc, tx, s[0], s[1], s[2]);
                if constexpr (N == 2)
                    TangentRulesC::make_lanes(f, adj, next, prev);
            }
            // The keys by the record in hand: only their values are read.
            const anim_track::PackedKeyC<N> kp{at - STRIDE, nullptr, 0, 0};
            const anim_track::PackedKeyC<N> kc{at, nullptr, 0, 0};
            const anim_track::PackedKeyC<N> kx{at + STRIDE, nullptr, 0, 0};
            if constexpr (N == 2)
                TangentRulesC::two_tangents(adj, next, prev, kp, kc, kx);
            else if constexpr (N == 4)
                TangentRulesC::lane_tangents(f, kp, kc, kx);
            else
                TangentRulesC::tangents(f, kp, kc, kx);
        }
        tp = tc;
        tc = tx;
    }
    return i;
}

namespace anim_track {
// Calls `f` with a component count of 0 to 4 as a constant, so the packed
// code is made once per count.
template <typename F>
void with_count(int count, F&& f)
{
    switch (count) {
    case 0:
        f(std::integral_constant<int, 0>());
        break;
    case 1:
        f(std::integral_constant<int, 1>());
        break;
    case 2:
        f(std::integral_constant<int, 2>());
        break;
    case 3:
        f(std::integral_constant<int, 3>());
        break;
    default:
        f(std::integral_constant<int, AnimControllerC::MAX_COMPONENTS>());
        break;
    }
}
}  // namespace anim_track

template <typename F>
void AnimControllerC::with_packed(F&& f) const
{
    anim_track::with_count(m_oPacked.count, [&](auto count) { f(PackedViewC<decltype(count)::value>(&m_oPacked)); });
}

// The mirror of key objects: what evaluation reads, N components a key.
template <int N>
struct AnimControllerC::MirrorViewC {
    static constexpr size_t STRIDE = 3u * size_t(N) + 3u;
    const int32_t* times;
    const float* records;

    const float* record(int i) const { return records + size_t(i) * STRIDE; }
    int time(int i) const { return times[size_t(i)]; }
    int flag_bits(int i) const
    {
        uint32_t bits;
        std::memcpy(&bits, record(i) + 3 * N + 2, sizeof bits);
        return static_cast<int>(bits);
    }
    void values_of(int i, float out[MAX_COMPONENTS]) const
    {
        const float* v = record(i);
        for (int c = 0; c < MAX_COMPONENTS; ++c)
            out[c] = c < N ? v[c] : 0.0f;
    }
    float ease_in(int i) const { return record(i)[3 * N]; }
    float ease_out(int i) const { return record(i)[3 * N + 1]; }
    float in_tangent(int i, int c) const { return c < N ? record(i)[N + c] : 0.0f; }
    float out_tangent(int i, int c) const { return c < N ? record(i)[2 * N + c] : 0.0f; }
};

template <typename F>
void AnimControllerC::with_mirror(F&& f) const
{
    anim_track::with_count(m_oIndex.record_count(), [&](auto count) {
        f(MirrorViewC<decltype(count)::value>{m_oIndex.times(), m_oIndex.records()});
    });
}

template <typename F>
void AnimControllerC::with_rules(int n, int start_mode, int end_mode, int64_t span, F&& f)
{
    if (packed()) {
        with_packed([&](const auto& keys) {
            f(anim_track::KeyRulesC<std::decay_t<decltype(keys)>>{keys, n, start_mode, end_mode, anim_track::TangentRulesC{span}});
        });
    } else {
        f(anim_track::KeyRulesC<ObjectViewC>{ObjectViewC{m_aKeys.data()}, n, start_mode, end_mode, anim_track::TangentRulesC{span}});
    }
}

inline int AnimControllerC::time_at(int index) const
{
    return m_oPacked.used == 0 ? anim_track::key_time(m_aKeys[size_t(index)]) : m_oPacked.times[size_t(index)];
}

inline const int32_t* AnimControllerC::trusted_times() const
{
    return packed() ? m_oPacked.times.data() : times_current() ? m_oIndex.times() : nullptr;
}
