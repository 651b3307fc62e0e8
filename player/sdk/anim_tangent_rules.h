#pragma once
// The tangent rules of a key track, one text for key objects and packed
// keys, so both forms make the same float operations in the same order.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "player/sdk/anim_controller.h"

namespace anim_track {

// A packed key of `count` components seen through the calls of
// FloatAnimKeyC that the rules use.
template <int count>
struct PackedKeyC {
    float* fields;  // values, in tangents, out tangents, ease in, ease out
    const float* shape;  // tension, continuity, bias
    int time;
    int flags;

    int get_time() const { return time; }
    int get_flags() const { return flags; }
    int get_component_count() const { return count; }
    float get_ease_in() const { return fields[3 * count]; }
    float get_ease_out() const { return fields[3 * count + 1]; }
    float get_tension() const { return shape[0]; }
    float get_continuity() const { return shape[1]; }
    float get_bias() const { return shape[2]; }
    float value_at(int i) const { return i < count ? fields[i] : 0.0f; }
    float in_tangent_at(int i) const { return i < count ? fields[count + i] : 0.0f; }
    float out_tangent_at(int i) const { return i < count ? fields[2 * count + i] : 0.0f; }
    float* in_tangents() const { return fields + count; }
    float* out_tangents() const { return fields + 2 * count; }
};

// Whether the tangents of c from p and x go four at a time: packed keys of
// two or four components.
template <typename P, typename C, typename X>
constexpr bool lanes_fit = false;
template <int N>
constexpr bool lanes_fit<PackedKeyC<N>, PackedKeyC<N>, PackedKeyC<N>> = N == 2 || N == 4;

// Tangent rules of prepare; each reads the tangents stored at that moment.
// The keys are FloatAnimKeyC or PackedKeyC: one text, so both forms make the
// same float operations in the same order.
struct TangentRulesC {
    // Four floats, one operation for all four.
    using LanesC = float __attribute__((vector_size(16)));
    // Four floats where a key's record holds them (aligned as floats):
    // stored as floats, not bytes, so the stores leave the callers'
    // pointers in registers.
    struct StoredLanesC {
        float lanes[4];
    };
    [[gnu::always_inline]] static void store_lanes(float* to, const LanesC& lanes)
    {
        StoredLanesC stored;
        std::memcpy(&stored, &lanes, sizeof stored);
        *reinterpret_cast<StoredLanesC*>(to) = stored;
    }

    int64_t span;  // last key time - first key time

    // The factors of the last tcb call and what they came from: neighbouring
    // keys mostly share their spacing and their tension, continuity and bias,
    // so most calls reuse them (the same inputs give the same floats).
    struct FactorsC {
        bool made = false;
        int64_t before = 0;  // tc - tp
        int64_t after = 0;   // tx - tc
        uint32_t shape[3] = {};
        float adj_in, adj_out, in_next, in_prev, out_next, out_prev;
        // The same factors by lane, for packed keys of two components.
        bool lanes_made = false;
        LanesC lane_adj, lane_next, lane_prev;
    };
    mutable FactorsC last = {};

    static uint32_t bits(float value)
    {
        uint32_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    }

    // The factors of c's tangents from the times of p, c and x (after the
    // wrap) and c's tension, continuity and bias.
    [[gnu::always_inline]] static void make_factors(FactorsC& f, int64_t tp, int64_t tc, int64_t tx, float tension, float continuity,
                             float bias)
    {
        const float half = static_cast<float>(tx - tp) / 2.0f;
        // Keys at one time have no spacing to adjust for: take them as
        // evenly spaced rather than divide by zero.
        const float ratio_in = half != 0.0f ? static_cast<float>(tc - tp) / half : 1.0f;
        const float ratio_out = half != 0.0f ? static_cast<float>(tx - tc) / half : 1.0f;
        const float abs_c = std::fabs(continuity);
        f.adj_in = abs_c + (1.0f - abs_c) * ratio_in;
        f.adj_out = abs_c + (1.0f - abs_c) * ratio_out;
        f.in_next = (1.0f - tension) * (1.0f + continuity) * (1.0f - bias) / 2.0f;
        f.in_prev = (1.0f - tension) * (1.0f - continuity) * (1.0f + bias) / 2.0f;
        f.out_next = (1.0f - tension) * (1.0f - continuity) * (1.0f - bias) / 2.0f;
        f.out_prev = (1.0f - tension) * (1.0f + continuity) * (1.0f + bias) / 2.0f;
        f.lanes_made = false;
    }

    // Kochanek–Bartels tangents of c from its neighbours p and x.
    template <typename P, typename C, typename X>
    [[gnu::always_inline]] void tcb(const P& p, C&& c, const X& x) const
    {
        int64_t tp = p.get_time();
        const int64_t tc = c.get_time();
        int64_t tx = x.get_time();
        const bool wrap_previous = tp >= tc;
        if (tp >= tx)
            tx += span;
        if (wrap_previous)
            tp -= span;
        const float tension = c.get_tension();
        const float continuity = c.get_continuity();
        const float bias = c.get_bias();
        FactorsC& f = last;
        const int64_t before = tc - tp;
        const int64_t after = tx - tc;
        const uint32_t s0 = bits(tension);
        const uint32_t s1 = bits(continuity);
        const uint32_t s2 = bits(bias);
        // One test for all: most calls reuse the factors.
        const uint64_t changed = uint64_t(f.before ^ before) | uint64_t(f.after ^ after) |
                                 ((f.shape[0] ^ s0) | (f.shape[1] ^ s1) | (f.shape[2] ^ s2));
        if (!f.made || changed != 0) {
            f.made = true;
            f.before = before;
            f.after = after;
            f.shape[0] = s0;
            f.shape[1] = s1;
            f.shape[2] = s2;
            make_factors(f, tp, tc, tx, tension, continuity, bias);
        }
        if constexpr (lanes_fit<std::decay_t<P>, std::decay_t<C>, std::decay_t<X>>)
            lane_tangents(f, p, c, x);
        else
            tangents(f, p, c, x);
    }

    // in = adj_in * (in_next * dn + in_prev * dp), out likewise, for every
    // component: dn = x - c, dp = c - p.
    template <typename P, typename C, typename X>
    [[gnu::always_inline]] static void tangents(const FactorsC& f, const P& p, C&& c, const X& x)
    {
        const float adj_in = f.adj_in;
        const float adj_out = f.adj_out;
        const float in_next = f.in_next;
        const float in_prev = f.in_prev;
        const float out_next = f.out_next;
        const float out_prev = f.out_prev;
        float* in = c.in_tangents();
        float* out = c.out_tangents();
        for (int i = 0; i < c.get_component_count(); ++i) {
            const float dn = x.value_at(i) - c.value_at(i);
            const float dp = c.value_at(i) - p.value_at(i);
            in[i] = adj_in * (in_next * dn + in_prev * dp);
            out[i] = adj_out * (out_next * dn + out_prev * dp);
        }
    }

    // The factors by lane for two components: in, in, out, out.
    static void make_lanes(const FactorsC& f, LanesC& adj, LanesC& next, LanesC& prev)
    {
        adj = LanesC{f.adj_in, f.adj_in, f.adj_out, f.adj_out};
        next = LanesC{f.in_next, f.in_next, f.out_next, f.out_next};
        prev = LanesC{f.in_prev, f.in_prev, f.out_prev, f.out_prev};
    }

    // The tangents of packed keys of two components from the factors by
    // lane, as the loop above makes them one at a time.
    [[gnu::always_inline]] static void two_tangents(const LanesC& adj, const LanesC& next, const LanesC& prev,
                                                    const PackedKeyC<2>& p, const PackedKeyC<2>& c,
                                                    const PackedKeyC<2>& x)
    {
        const LanesC vc = values_lanes(c);
        const LanesC dn = values_lanes(x) - vc;
        const LanesC dp = vc - values_lanes(p);
        store_lanes(c.in_tangents(), adj * (next * dn + prev * dp));
    }

    // Packed keys of two or four components: four tangents at a time, each
    // lane with the operations of the loop above in its order, so the floats
    // are the same.
    template <int N>
    [[gnu::always_inline]] static void lane_tangents(FactorsC& f, const PackedKeyC<N>& p, const PackedKeyC<N>& c,
                                                     const PackedKeyC<N>& x)
    {
        if constexpr (N == 2) {
            if (!f.lanes_made) {
                make_lanes(f, f.lane_adj, f.lane_next, f.lane_prev);
                f.lanes_made = true;
            }
            two_tangents(f.lane_adj, f.lane_next, f.lane_prev, p, c, x);
        } else {
            const LanesC vc = values_lanes(c);
            const LanesC dn = values_lanes(x) - vc;
            const LanesC dp = vc - values_lanes(p);
            store_lanes(c.in_tangents(), f.adj_in * (f.in_next * dn + f.in_prev * dp));
            store_lanes(c.out_tangents(), f.adj_out * (f.out_next * dn + f.out_prev * dp));
        }
    }

    // A packed key's values as lanes: N = 2 twice, N = 4 once. Loaded no
    // wider than the values: a wider load would overlap the tangents just
    // stored beside them and wait for the store.
    [[gnu::always_inline]] static LanesC values_lanes(const PackedKeyC<2>& k)
    {
        using PairC = float __attribute__((vector_size(8)));
        PairC v;
        std::memcpy(&v, k.fields, sizeof v);
        return __builtin_shufflevector(v, v, 0, 1, 0, 1);
    }
    [[gnu::always_inline]] static LanesC values_lanes(const PackedKeyC<4>& k)
    {
        LanesC v;
        std::memcpy(&v, k.fields, sizeof v);
        return v;
    }

    // Out tangent of k from its successor s.
    template <typename K, typename S>
    static void start(K&& k, const S& s)
    {
        const float f = (1.0f - k.get_tension()) / 2.0f;
        float* out = k.out_tangents();
        for (int i = 0; i < k.get_component_count(); ++i)
            out[i] = f * (3.0f * (s.value_at(i) - k.value_at(i)) - s.in_tangent_at(i));
    }

    // In tangent of k from its predecessor p.
    template <typename P, typename K>
    static void end(const P& p, K&& k)
    {
        const float f = (1.0f - k.get_tension()) / 2.0f;
        float* in = k.in_tangents();
        for (int i = 0; i < k.get_component_count(); ++i)
            in[i] = f * (3.0f * (k.value_at(i) - p.value_at(i)) - p.out_tangent_at(i));
    }

    template <typename K0, typename K1>
    static void two_keys(K0&& k0, K1&& k1)
    {
        float* out = k0.out_tangents();
        for (int i = 0; i < k0.get_component_count(); ++i)
            out[i] = (1.0f - k0.get_tension()) * (k1.value_at(i) - k0.value_at(i));
        float* in = k1.in_tangents();
        for (int i = 0; i < k1.get_component_count(); ++i)
            in[i] = (1.0f - k1.get_tension()) * (k1.value_at(i) - k0.value_at(i));
    }
};

// The rules of prepare() by key index over a track's keys, in either form
// (View). The middle, start and end rules read only keys next to theirs, and
// the span only for keys at one time; the first and last key rules need the
// whole track.
template <typename View>
struct KeyRulesC {
    View keys;
    int n;
    int start_mode;
    int end_mode;
    TangentRulesC rules;

    // Only for a value key.
    decltype(auto) key(int i) const { return keys.key(i); }
    bool smooth(int i) const { return keys.smooth(i); }
    bool value_key(int i) const { return keys.value_key(i); }

    [[gnu::always_inline]] void middle_rule(int i) const
    {
        if (smooth(i) && value_key(i - 1) && value_key(i + 1))
            rules.tcb(key(i - 1), key(i), key(i + 1));
    }
    // The middle rules of keys first..last (within 1..n - 2), in order.
    void middle_rules(int first, int last) const
    {
        for (int i = first; i <= last; ++i) {
            // Packed keys: as far as they go smooth and strictly in time
            // order, in a loop of their own.
            if constexpr (requires { keys.middle_run(i, last); }) {
                i = keys.middle_run(i, last);
                if (i > last)
                    break;
            }
            middle_rule(i);
        }
    }
    [[gnu::always_inline]] void start_rule(int i) const
    {
        if (value_key(i) && !smooth(i) && smooth(i + 1))
            TangentRulesC::start(key(i), key(i + 1));
    }
    void first_rule() const
    {
        if (!smooth(0))
            return;
        if (start_mode == AnimControllerC::MODE_CYCLE) {
            if (value_key(n - 2) && value_key(1))
                rules.tcb(key(n - 2), key(0), key(1));
        } else if (value_key(1)) {
            TangentRulesC::start(key(0), key(1));
        }
    }
    [[gnu::always_inline]] void end_rule(int i) const
    {
        if (value_key(i) && !smooth(i) && smooth(i - 1))
            TangentRulesC::end(key(i - 1), key(i));
    }
    void last_rule() const
    {
        if (!smooth(n - 1))
            return;
        if (end_mode == AnimControllerC::MODE_CYCLE) {
            if (value_key(n - 2) && value_key(1))
                rules.tcb(key(n - 2), key(n - 1), key(1));
        } else if (value_key(n - 2)) {
            TangentRulesC::end(key(n - 2), key(n - 1));
        }
    }
    // Step j of the whole track in one pass (1 <= j <= n), first and last
    // rules aside: a start rule reads the in tangent the middle rule of its
    // successor writes, an end rule the out tangent its predecessor got from
    // the middle, start or first rule. Needs keys up to j + 1 when j <= n - 2.
    void step(int j) const
    {
        if (j <= n - 2)
            middle_rule(j);
        const int i = j - 1;
        if (i <= n - 2)
            start_rule(i);
        if (i > 0)
            end_rule(i);
    }
};

}  // namespace anim_track
