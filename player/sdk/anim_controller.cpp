#include "player/sdk/anim_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "player/sdk/anim_key.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/color.h"
#include "player/sdk/tick_math.h"
#include "player/sdk/undo_recorder.h"
#include "player/sdk/vec2f.h"
#include "player/sdk/vec3f.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;
// The record version of a stored value key, as FloatAnimKeyC reads it.
constexpr uint8_t VALUE_KEY_VERSION = 2;

// Keys this close to a changed key (or to an end) read its tangents or values.
constexpr int PREPARE_REACH = 4;

FloatAnimKeyC* as_float_key(AnimKeyC* key) { return key->as_value_key(); }
const FloatAnimKeyC* as_float_key(const AnimKeyC* key) { return key->as_value_key(); }

// A key's time; a value key's without the virtual call (its class is final).
int key_time(const AnimKeyC* key)
{
    const FloatAnimKeyC* value_key = key->as_value_key();
    return value_key ? value_key->get_time() : key->get_time();
}

bool is_smooth(const FloatAnimKeyC* key) { return key && (key->get_flags() & AnimKeyC::FLAG_SMOOTH); }

bool repeats(int mode) { return mode == AnimControllerC::MODE_REPEAT || mode == AnimControllerC::MODE_CYCLE; }

// Values of a key, padded with zeros to four components; a key of another
// class gives zeros.
void key_values(const AnimKeyC* key, float out[AnimControllerC::MAX_COMPONENTS])
{
    const FloatAnimKeyC* fkey = as_float_key(key);
    for (int i = 0; i < AnimControllerC::MAX_COMPONENTS; ++i)
        out[i] = fkey ? fkey->value_at(i) : 0.0f;
}

// ease (u, a, b): reshapes u in [0, 1]; a shapes the start, b the end.
float ease(float u, float a, float b)
{
    if (u == 0.0f || u == 1.0f)
        return u;
    const float s = a + b;
    if (s > 1.0f) {
        a = a / s;
        b = b / s;
    }
    if (s == 0.0f)
        return u;
    const float k = 1.0f / (2.0f - a - b);
    if (u < a)
        return k * u * u / a;
    if (u < 1.0f - b)
        return k * (2.0f * u - a);
    return 1.0f - k * (1.0f - u) * (1.0f - u) / b;
}

// A packed key of `count` components seen through the calls of
// FloatAnimKeyC that the rules use.
template <int count>
struct PackedKeyC {
    float* fields;  // values, in tangents, out tangents
    const float* shape;
    int time;
    int flags;

    int get_time() const { return time; }
    int get_flags() const { return flags; }
    int get_component_count() const { return count; }
    float get_ease_in() const { return shape[0]; }
    float get_ease_out() const { return shape[1]; }
    float get_tension() const { return shape[2]; }
    float get_continuity() const { return shape[3]; }
    float get_bias() const { return shape[4]; }
    float value_at(int i) const { return i < count ? fields[i] : 0.0f; }
    float in_tangent_at(int i) const { return i < count ? fields[count + i] : 0.0f; }
    float out_tangent_at(int i) const { return i < count ? fields[2 * count + i] : 0.0f; }
    float* in_tangents() const { return fields + count; }
    float* out_tangents() const { return fields + 2 * count; }
};

// Tangent rules of prepare; each reads the tangents stored at that moment.
// The keys are FloatAnimKeyC or PackedKeyC: one text, so both forms make the
// same float operations in the same order.
struct TangentRulesC {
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
    };
    mutable FactorsC last = {};

    static uint32_t bits(float value)
    {
        uint32_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    }

    // Kochanek–Bartels tangents of c from its neighbours p and x.
    template <typename P, typename C, typename X>
    void tcb(const P& p, C&& c, const X& x) const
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
        if (!f.made || f.before != tc - tp || f.after != tx - tc || f.shape[0] != bits(tension) ||
            f.shape[1] != bits(continuity) || f.shape[2] != bits(bias)) {
            f.made = true;
            f.before = tc - tp;
            f.after = tx - tc;
            f.shape[0] = bits(tension);
            f.shape[1] = bits(continuity);
            f.shape[2] = bits(bias);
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
        }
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

    void middle_rule(int i) const
    {
        if (smooth(i) && value_key(i - 1) && value_key(i + 1))
            rules.tcb(key(i - 1), key(i), key(i + 1));
    }
    void start_rule(int i) const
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
    void end_rule(int i) const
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

}  // namespace

// Key objects; keys of another class than FloatAnimKeyC read as zeros.
struct AnimControllerC::ObjectViewC {
    AnimKeyC* const* keys;

    FloatAnimKeyC& key(int i) const { return *as_float_key(keys[i]); }
    bool smooth(int i) const { return is_smooth(as_float_key(keys[i])); }
    bool value_key(int i) const { return as_float_key(keys[i]) != nullptr; }
    int time(int i) const { return keys[i]->get_time(); }
    int flag_bits(int i) const { return keys[i]->get_flags(); }
    void values_of(int i, float out[MAX_COMPONENTS]) const { key_values(keys[i], out); }
    float ease_in(int i) const
    {
        const FloatAnimKeyC* k = as_float_key(keys[i]);
        return k ? k->get_ease_in() : 0.0f;
    }
    float ease_out(int i) const
    {
        const FloatAnimKeyC* k = as_float_key(keys[i]);
        return k ? k->get_ease_out() : 0.0f;
    }
    float in_tangent(int i, int c) const
    {
        const FloatAnimKeyC* k = as_float_key(keys[i]);
        return k ? k->in_tangent_at(c) : 0.0f;
    }
    float out_tangent(int i, int c) const
    {
        const FloatAnimKeyC* k = as_float_key(keys[i]);
        return k ? k->out_tangent_at(c) : 0.0f;
    }
};

// Packed keys: all value keys of one count, N.
template <int N>
struct AnimControllerC::PackedViewC {
    // The arrays' starts, held here so that the rules need not reload them.
    int32_t* times;
    uint8_t* flags;
    float* values;
    float* shape;

    explicit PackedViewC(PackedKeysC* keys)
        : times(keys->times.data()), flags(keys->flags.data()), values(keys->values.data()), shape(keys->shape.data())
    {
    }
    float* fields(int i) const { return values + size_t(i) * 3u * size_t(N); }
    // Inlined: the rules call it for every key they read.
    [[gnu::always_inline]] PackedKeyC<N> key(int i) const
    {
        return PackedKeyC<N>{fields(i), shape + 5u * size_t(i), times[size_t(i)], flags[size_t(i)]};
    }
    bool smooth(int i) const { return (flags[size_t(i)] & AnimKeyC::FLAG_SMOOTH) != 0; }
    bool value_key(int) const { return true; }
    int time(int i) const { return times[size_t(i)]; }
    int flag_bits(int i) const { return flags[size_t(i)]; }
    void values_of(int i, float out[MAX_COMPONENTS]) const
    {
        const float* v = fields(i);
        for (int c = 0; c < MAX_COMPONENTS; ++c)
            out[c] = c < N ? v[c] : 0.0f;
    }
    float ease_in(int i) const { return shape[5u * size_t(i)]; }
    float ease_out(int i) const { return shape[5u * size_t(i) + 1u]; }
    float in_tangent(int i, int c) const { return c < N ? fields(i)[N + c] : 0.0f; }
    float out_tangent(int i, int c) const { return c < N ? fields(i)[2 * N + c] : 0.0f; }
};

namespace {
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
}  // namespace

template <typename F>
void AnimControllerC::with_packed(F&& f) const
{
    with_count(m_oPacked.count, [&](auto count) { f(PackedViewC<decltype(count)::value>(&m_oPacked)); });
}

template <typename F>
void AnimControllerC::with_rules(int n, int start_mode, int end_mode, int64_t span, F&& f)
{
    if (packed()) {
        with_packed([&](const auto& keys) {
            f(KeyRulesC<std::decay_t<decltype(keys)>>{keys, n, start_mode, end_mode, TangentRulesC{span}});
        });
    } else {
        f(KeyRulesC<ObjectViewC>{ObjectViewC{m_aKeys.data()}, n, start_mode, end_mode, TangentRulesC{span}});
    }
}

inline int AnimControllerC::time_at(int index) const
{
    return m_oPacked.used == 0 ? m_aKeys[size_t(index)]->get_time() : m_oPacked.times[size_t(index)];
}

void AnimControllerC::PackedKeysC::make_room(size_t keys)
{
    if (keys <= times.size())
        return;
    keys = std::max(keys, 2 * times.size());
    times.resize(keys);
    flags.resize(keys);
    values.resize(keys * 3u * size_t(count));
    shape.resize(keys * 5u);
}

void AnimControllerC::PackedKeysC::fit()
{
    const size_t keys = size_t(used);
    times.resize(keys);
    flags.resize(keys);
    values.resize(keys * 3u * size_t(count));
    shape.resize(keys * 5u);
}

AnimControllerC::AnimControllerC(DocObjectI* source) { m_pSource = source; }

AnimControllerC::~AnimControllerC() { drop_keys(); }

// A snapshot shares the live track's keys and must not release them.
void AnimControllerC::drop_keys()
{
    if (!m_pSource) {
        for (AnimKeyC* key : m_aKeys)
            DataObjectI::release(key);
    }
    m_aKeys.clear();
    m_oPacked = PackedKeysC{};
}

AnimControllerC* AnimControllerC::create(int type)
{
    auto* track = new AnimControllerC();
    track->set_type(type);
    return track;
}

int AnimControllerC::component_count_of(int type)
{
    static constexpr int counts[] = {0, 1, 1, 2, 3, 4, 0};
    return type >= TYPE_NONE && type <= TYPE_FILE ? counts[type] : -1;
}

AnimControllerC* AnimControllerC::create() { return new AnimControllerC(); }

DocObjectI* AnimControllerC::create_from(DocObjectI* source) { return new AnimControllerC(source); }

void AnimControllerC::copy(const DocObjectI* other)
{
    const auto* track = dynamic_cast<const AnimControllerC*>(other);
    if (!track || track == this)
        return;
    m_iStartMode = track->m_iStartMode;
    m_iEndMode = track->m_iEndMode;
    m_iCount = track->m_iCount;
    m_iType = track->m_iType;
    m_iTies = -1;
    drop_keys();
    // Packed keys are copied as they are: the copy makes its objects when
    // it is asked for them.
    m_oPacked = track->m_oPacked;
    for (AnimKeyC* key : track->m_aKeys)
        m_aKeys.push_back(static_cast<AnimKeyC*>(key->duplicate()));
}

void AnimControllerC::restore(const DocObjectI* other)
{
    const auto* track = dynamic_cast<const AnimControllerC*>(other);
    if (!track || track == this)
        return;
    m_iStartMode = track->m_iStartMode;
    m_iEndMode = track->m_iEndMode;
    set_type(track->m_iType);
    // Both share the key objects.
    track->make_key_objects();
    m_oPacked = PackedKeysC{};
    m_aKeys = track->m_aKeys;
    m_iTies = -1;
}

int AnimControllerC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_HEADER, CHUNK_VERSION);
    out(static_cast<uint8_t>(m_iCount))(static_cast<uint8_t>(m_iType));
    out(static_cast<uint8_t>(m_iStartMode))(static_cast<uint8_t>(m_iEndMode));
    writer->end_chunk();
    if (packed()) {
        // What FloatAnimKeyC::save writes for each.
        with_packed([&](const auto& keys) {
            for (int i = 0; i < m_oPacked.used; ++i) {
                writer->begin_chunk(CHUNK_FLOAT_KEY, CHUNK_VERSION);
                const auto key = keys.key(i);
                out(VALUE_KEY_VERSION)(static_cast<uint8_t>(key.get_component_count()));
                for (int c = 0; c < key.get_component_count(); ++c)
                    out(key.fields[c]);
                out(key.time)(static_cast<uint8_t>(key.flags & ~AnimKeyC::FLAG_SELECTED));
                out(key.get_ease_in())(key.get_ease_out())(key.get_tension())(key.get_continuity())(key.get_bias());
                writer->end_chunk();
            }
        });
        return out.result();
    }
    for (AnimKeyC* key : m_aKeys) {
        // The chunk follows the key's class, so that a load reads it back
        // with the same class whatever its flags say.
        const bool file_key = key->as_file_key() != nullptr;
        writer->begin_chunk(file_key ? CHUNK_FILE_KEY : CHUNK_FLOAT_KEY, CHUNK_VERSION);
        out.note(key->save(writer));
        writer->end_chunk();
    }
    return out.result();
}

namespace {

// Keys per block at most: a block stays small enough for the allocator to
// reuse, and a key kept by an undo recorder keeps little else alive.
constexpr int MAX_BLOCK_KEYS = 256;
// A chunk's id, version and size before its data.
constexpr uint32_t CHUNK_HEADER_BYTES = 12;

// The value keys of one load, made in blocks; the open block is let go when
// the load ends.
class KeyMakerC {
public:
    KeyMakerC() = default;
    KeyMakerC(const KeyMakerC&) = delete;
    KeyMakerC& operator=(const KeyMakerC&) = delete;
    ~KeyMakerC()
    {
        if (m_pBlock)
            m_pBlock->drop();
    }

    // `keys_left()`: how many keys the bytes left could still hold, asked
    // only when a new block is needed.
    template <typename KeysLeft>
    FloatAnimKeyC* make(int component_count, KeysLeft&& keys_left)
    {
        if (!m_pBlock || m_pBlock->get_free() == 0) {
            if (m_pBlock)
                m_pBlock->drop();
            m_pBlock = FloatKeyBlockC::create(int(std::clamp<uint32_t>(keys_left(), 1, MAX_BLOCK_KEYS)));
        }
        return m_pBlock->add(component_count);
    }

private:
    FloatKeyBlockC* m_pBlock = nullptr;
};

}  // namespace

void AnimControllerC::make_key_objects() const
{
    if (!packed())
        return;
    const int n = m_oPacked.used;
    m_aKeys.reserve(m_aKeys.size() + size_t(n));
    KeyMakerC maker;
    with_packed([&](const auto& keys) {
        for (int i = 0; i < n; ++i) {
            const auto from = keys.key(i);
            FloatAnimKeyC* key = maker.make(from.get_component_count(), [n, i] { return uint32_t(n - i); });
            key->set_time(from.time);
            key->set_flags(from.flags);
            key->set_value(from.fields);
            key->set_in_tangent(from.in_tangents());
            key->set_out_tangent(from.out_tangents());
            key->set_ease_in(from.get_ease_in());
            key->set_ease_out(from.get_ease_out());
            key->set_tension(from.get_tension());
            key->set_continuity(from.get_continuity());
            key->set_bias(from.get_bias());
            m_aKeys.push_back(key);
        }
    });
    m_oPacked = PackedKeysC{};
}

template <size_t N>
bool AnimControllerC::pack_record(PackedKeysC& keys, const uint8_t* data, uint32_t size)
{
    // The record FloatAnimKeyC::load_record reads, with its answers.
    if (size < 2 || data[0] > VALUE_KEY_VERSION)
        return false;
    const int stored = data[1];
    if (size - 2 < stored * 4u + 4u + 1u + 5u * 4u)
        return false;
    const size_t k = size_t(keys.used);
    if (k == keys.times.size())
        keys.make_room(k + 1);
    const uint8_t* at = data + 2;
    // Values beyond the track's count are skipped, missing ones are zero;
    // the tangents start at zero.
    float* fields = keys.values.data() + k * 3u * N;
    for (size_t i = 0; i < N; ++i) {
        float value = 0.0f;
        if (i < size_t(stored))
            std::memcpy(&value, at + 4 * i, 4);
        fields[i] = value;
    }
    for (size_t i = N; i < 3 * N; ++i)
        fields[i] = 0.0f;
    at += size_t(stored) * 4u;
    std::memcpy(&keys.times[k], at, 4);
    keys.flags[k] = at[4];
    std::memcpy(&keys.shape[5 * k], at + 5, 5 * sizeof(float));
    keys.used = int(k + 1);
    return true;
}

// The tangents of a fresh track's keys worked out while they load, when
// that gives what prepare() gives afterwards: keys strictly in time order (so
// no rule of a middle key needs the span) and no header after the first key.
// Step j can run once key j + 1 is there; the steps run a few keys at a
// time, while those keys are still in the cache. The first key's rule and the
// end rule of key 1 (which reads it) are left with the last two steps for the
// end, where the span and the modes are known.
class AnimControllerC::LoadRulesC {
public:
    LoadRulesC(AnimControllerC& track) : m_track(track), m_bOn(track.key_count() == 0 && !track.m_pUndo) {}

    void header() { m_bOn = m_bOn && m_track.key_count() == 0; }
    void stop() { m_bOn = false; }
    void key_added()
    {
        if (!m_bOn)
            return;
        const int k = m_track.key_count() - 1;
        if (k < 1)
            return;
        if (m_track.time_at(k) <= m_track.time_at(k - 1)) {
            m_bOn = false;
            return;
        }
        if (k - 1 - m_iSteps >= STEPS_AT_ONCE)
            run_steps(k - 1);
    }
    // What the load leaves: the tangents as a load without these steps left
    // them.
    void undo()
    {
        if (m_iSteps == 0)
            return;
        if (m_track.packed()) {
            PackedKeysC& keys = m_track.m_oPacked;
            const size_t count = size_t(keys.count);
            for (size_t k = 0; k < size_t(keys.used); ++k)
                std::fill_n(keys.values.data() + 3 * count * k + count, 2 * count, 0.0f);
        } else {
            const float zeros[MAX_COMPONENTS] = {};
            for (AnimKeyC* key : m_track.m_aKeys) {
                if (FloatAnimKeyC* value_key = key->as_value_key()) {
                    value_key->set_in_tangent(zeros);
                    value_key->set_out_tangent(zeros);
                }
            }
        }
        m_iSteps = 0;
    }
    // prepare() for the loaded track; true when the steps made it.
    bool finish()
    {
        const int n = m_track.key_count();
        if (m_bOn)
            run_steps(n - 2);
        if (!m_bOn || m_iSteps < 2 || m_track.m_iType == TYPE_FILE) {
            undo();
            return false;
        }
        const int64_t span = static_cast<int64_t>(m_track.time_at(n - 1)) - m_track.time_at(0);
        const int steps = m_iSteps;
        m_track.with_rules(n, m_track.m_iStartMode, m_track.m_iEndMode, span, [steps, n](const auto& r) {
            r.first_rule();
            r.end_rule(1);
            for (int j = steps + 1; j <= n; ++j)
                r.step(j);
            r.last_rule();
        });
        // Strictly in order: no ties.
        m_track.m_iTies = 0;
        m_track.m_iPreparedSpan = span;
        return true;
    }

private:
    static constexpr int STEPS_AT_ONCE = 64;

    // Steps up to `last` of a track whose keys up to last + 1 are there.
    void run_steps(int last)
    {
        const int first = std::max(m_iSteps + 1, 1);
        if (last < first)
            return;
        m_track.with_rules(last + 2, 0, 0, 0, [first, last](const auto& r) {
            for (int j = first; j <= last; ++j) {
                r.middle_rule(j);
                r.start_rule(j - 1);
                if (j - 1 >= 2)
                    r.end_rule(j - 1);
            }
        });
        m_iSteps = last;
    }

    AnimControllerC& m_track;
    bool m_bOn;
    int m_iSteps = 0;
};

int AnimControllerC::load(ChunkFileReaderC* reader)
{
    // A load adds to the keys there are, as objects.
    make_key_objects();
    LoadRulesC rules(*this);
    const int result = load_chunks(reader, rules);
    if (result != CHUNK_OK) {
        rules.undo();
        // The keys read so far stay, as objects, as they always have.
        make_key_objects();
        return result;
    }
    if (!rules.finish())
        prepare();
    return CHUNK_OK;
}

int AnimControllerC::load_chunks(ChunkFileReaderC* reader, LoadRulesC& rules)
{
    KeyMakerC maker;
    bool reserved = false;
    // A fresh track's value keys are packed while each comes whole in its
    // chunk; from the first that does not, or a header after them, they are
    // objects.
    bool packing = key_count() == 0 && !m_pUndo;
    const auto stop_packing = [&] {
        make_key_objects();
        packing = false;
    };
    // Keys are stored in order: the sort is needed only when they are not.
    bool in_order = true;
    int64_t last_time = key_count() == 0 ? INT64_MIN : time_at(key_count() - 1);
    const auto note_time = [&](int time) {
        in_order = in_order && time >= last_time;
        last_time = time;
    };
    int result;
    for (;;) {
        // Value keys whole in their chunks: straight from the bytes. Anything
        // else goes through the chunk calls below, which answer it.
        uint32_t id = 0;
        uint32_t version = 0;
        uint32_t size = 0;
        if (m_iType != TYPE_FILE) {
            const uint8_t* data = reader->peek_chunk(id, version, size);
            if (data && id == CHUNK_FLOAT_KEY && version == CHUNK_VERSION) {
                // Bounded by the bytes there are, never by a stored count.
                const auto keys_left = [reader, size] {
                    return reader->get_chunk_bytes_left() / (CHUNK_HEADER_BYTES + size);
                };
                if (packing) {
                    PackedKeysC& keys = m_oPacked;
                    if (keys.used == 0)
                        keys.count = std::clamp(m_iCount, 0, MAX_COMPONENTS);
                    if (!reserved) {
                        keys.make_room(keys_left());
                        reserved = true;
                    }
                    // This key and those after it while they come whole in
                    // their chunks, for the track's count.
                    bool whole = true;
                    const auto pack_keys = [&](auto constant) {
                        constexpr size_t N = size_t(decltype(constant)::value);
                        for (;;) {
                            __builtin_prefetch(data + 1024);
                            if (!pack_record<N>(keys, data, size)) {
                                whole = false;
                                return;
                            }
                            note_time(keys.times[size_t(keys.used) - 1]);
                            rules.key_added();
                            reader->skip_peeked_chunk(size);
                            data = reader->peek_chunk(id, version, size);
                            if (!data || id != CHUNK_FLOAT_KEY || version != CHUNK_VERSION)
                                return;
                        }
                    };
                    with_count(keys.count, pack_keys);
                    // The next chunk is not a value key's: the loop answers it.
                    if (whole)
                        continue;
                    // Not one whole record: the chunk calls below answer it.
                    stop_packing();
                } else {
                    if (!reserved) {
                        m_aKeys.reserve(m_aKeys.size() + keys_left());
                        reserved = true;
                    }
                    FloatAnimKeyC* key = maker.make(m_iCount, keys_left);
                    if (key->load_record(data, size)) {
                        m_aKeys.push_back(key);
                        note_time(key->get_time());
                        rules.key_added();
                        reader->skip_peeked_chunk(size);
                        continue;
                    }
                    // Not one whole record: the chunk calls below answer it.
                    key->release();
                }
            }
        }
        const uint32_t bytes_left = reader->get_chunk_bytes_left();
        if ((result = reader->open_chunk()) != CHUNK_OK)
            break;
        id = reader->get_chunk_id();
        version = reader->get_chunk_version();
        int loaded = CHUNK_OK;
        if (version == CHUNK_VERSION && id == CHUNK_HEADER) {
            rules.header();
            // The packed keys keep the count they were read with.
            if (packed())
                stop_packing();
            uint8_t header[4] = {};
            loaded = reader->read(header, sizeof(header));
            if (loaded == CHUNK_OK) {
                m_iType = header[1];
                m_iStartMode = header[2];
                m_iEndMode = header[3];
                // The stored count is not trusted beyond what the type holds.
                const int implied = component_count_of(m_iType);
                m_iCount = std::min<int>(header[0], implied >= 0 ? implied : MAX_COMPONENTS);
            }
        } else if (version == CHUNK_VERSION && (id == CHUNK_FLOAT_KEY || id == CHUNK_FILE_KEY)) {
            stop_packing();
            // A track holds only the key class of its type.
            const bool file_track = m_iType == TYPE_FILE;
            if (file_track != (id == CHUNK_FILE_KEY))
                return CHUNK_ERROR;
            const auto keys_left = [&] { return bytes_left / (CHUNK_HEADER_BYTES + reader->get_chunk_size()); };
            AnimKeyC* key = file_track ? static_cast<AnimKeyC*>(new FileAnimKeyC())
                                       : maker.make(m_iCount, keys_left);
            // Owned before it loads: a file key hands out the address of its
            // file field, which must stay valid.
            m_aKeys.push_back(key);
            loaded = key->load(reader);
            note_time(key->get_time());
            if (loaded == CHUNK_OK)
                rules.key_added();
            else
                rules.stop();
        }
        if (chunk_load_failed(loaded))
            return loaded;
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    if (result != CHUNK_END)
        return result;
    m_oPacked.fit();
    if (in_order)
        m_iTies = -1;
    else
        sort_keys();
    return CHUNK_OK;
}

AnimKeyC* AnimControllerC::get_key(int index) const
{
    make_key_objects();
    return index >= 0 && static_cast<size_t>(index) < m_aKeys.size() ? m_aKeys[index] : nullptr;
}

void AnimControllerC::del_key(int index)
{
    AnimKeyC* key = get_key(index);
    if (!key)
        return;
    m_aKeys.erase(m_aKeys.begin() + index);
    m_iTies = -1;
    if (m_pUndo)
        m_pUndo->record_event(key, UndoRecorderI::EVENT_REMOVED);
    else
        key->release();
}

AnimKeyC* AnimControllerC::find_key(int time) const
{
    make_key_objects();
    const auto it = std::lower_bound(m_aKeys.begin(), m_aKeys.end(), time,
                                     [](const AnimKeyC* key, int t) { return key->get_time() < t; });
    return it != m_aKeys.end() && (*it)->get_time() == time ? *it : nullptr;
}

AnimKeyC* AnimControllerC::add_key(int time)
{
    make_key_objects();
    AnimKeyC* key;
    if (m_iType == TYPE_FILE) {
        auto* file_key = new FileAnimKeyC();
        const int index = key_in_effect(time);
        if (const auto* current = index >= 0 ? m_aKeys[index]->as_file_key() : nullptr) {
            file_key->set_file(current->get_file());
            file_key->set_time_scale(current->get_time_scale());
        }
        file_key->set_flags(AnimKeyC::FLAG_FILE);
        key = file_key;
    } else {
        auto* value_key = new FloatAnimKeyC(m_iCount);
        float values[MAX_COMPONENTS];
        evaluate(values, time);
        value_key->set_value(values);
        value_key->set_flags(m_iType == TYPE_INT ? AnimKeyC::FLAG_STEP : AnimKeyC::FLAG_SMOOTH);
        key = value_key;
    }
    key->set_time(time);
    // After the keys at the same time, where a stable sort would put it.
    const int index = upper_key(time);
    if (m_iTies >= 0 && index > 0 && m_aKeys[index - 1]->get_time() == time)
        ++m_iTies;
    m_aKeys.insert(m_aKeys.begin() + index, key);
    prepare_around(index);
    if (m_pUndo)
        m_pUndo->record_event(key, UndoRecorderI::EVENT_ADDED);
    return key;
}

void AnimControllerC::sort_keys()
{
    make_key_objects();
    const auto earlier = [](const AnimKeyC* a, const AnimKeyC* b) { return a->get_time() < b->get_time(); };
    // Loaded keys are stored in order already.
    if (!std::is_sorted(m_aKeys.begin(), m_aKeys.end(), earlier))
        std::stable_sort(m_aKeys.begin(), m_aKeys.end(), earlier);
    m_iTies = -1;
}

void AnimControllerC::count_ties()
{
    int ties = 0;
    if (packed()) {
        const RoomC<int32_t>& times = m_oPacked.times;
        for (size_t i = 1; i < size_t(m_oPacked.used); ++i)
            ties += times[i - 1] == times[i] ? 1 : 0;
    } else {
        const size_t n = m_aKeys.size();
        for (size_t i = 1; i < n; ++i)
            ties += key_time(m_aKeys[i - 1]) == key_time(m_aKeys[i]) ? 1 : 0;
    }
    m_iTies = ties;
}

void AnimControllerC::prepare()
{
    const int n = key_count();
    if (n < 2 || m_iType == TYPE_FILE)
        return;

    std::vector<UndoRecorderI*> previous;
    if (m_pUndo) {
        // Each key's edit is recorded.
        make_key_objects();
        for (AnimKeyC* key : m_aKeys)
            previous.push_back(key->begin_edit(m_pUndo));
    }

    const KeyRange all{0, n - 1};
    prepare_ranges(&all, 1);
    count_ties();
    m_iPreparedSpan = static_cast<int64_t>(time_at(n - 1)) - time_at(0);

    for (size_t i = 0; i < previous.size(); ++i)
        m_aKeys[i]->set_undo(previous[i]);
}

void AnimControllerC::prepare_around(int index)
{
    const int n = key_count();
    if (n < 2 || m_iType == TYPE_FILE)
        return;
    const int64_t span = static_cast<int64_t>(time_at(n - 1)) - time_at(0);
    // Under an undo recorder every key is recorded, as prepare() does; keys
    // at one time take the span into their tangents.
    if (m_pUndo || m_iTies < 0 || (m_iTies > 0 && span != m_iPreparedSpan) || n <= 4 * PREPARE_REACH ||
        index < 0 || index >= n) {
        prepare();
        return;
    }
    // The end keys are recomputed every time, since the rules there read
    // tangents that a later rule writes.
    KeyRange ranges[3] = {{0, PREPARE_REACH - 1},
                          {std::max(index - PREPARE_REACH, 0), std::min(index + PREPARE_REACH, n - 1)},
                          {n - PREPARE_REACH, n - 1}};
    int count = 0;
    for (const KeyRange& r : ranges) {
        if (count > 0 && r.first <= ranges[count - 1].last + 1)
            ranges[count - 1].last = std::max(ranges[count - 1].last, r.last);
        else
            ranges[count++] = r;
    }
    prepare_ranges(ranges, count);
    m_iPreparedSpan = span;
}

void AnimControllerC::prepare_key(const AnimKeyC* key)
{
    if (!key) {
        prepare();
        return;
    }
    int index = upper_key(static_cast<int64_t>(key->get_time()) - 1);
    while (index < static_cast<int>(m_aKeys.size()) && m_aKeys[index] != key &&
           m_aKeys[index]->get_time() == key->get_time())
        ++index;
    if (index < static_cast<int>(m_aKeys.size()) && m_aKeys[index] == key)
        prepare_around(index);
    else
        prepare();
}

void AnimControllerC::prepare_ranges(const KeyRange* ranges, int range_count)
{
    const int n = key_count();
    const int64_t span = static_cast<int64_t>(time_at(n - 1)) - time_at(0);
    with_rules(n, m_iStartMode, m_iEndMode, span, [&](const auto& r) {
        // Calls `rule` for the keys of the ranges within [lo, hi], in order.
        auto each = [&](int lo, int hi, auto&& rule) {
            for (int k = 0; k < range_count; ++k) {
                const int last = std::min(hi, ranges[k].last);
                for (int i = std::max(lo, ranges[k].first); i <= last; ++i)
                    rule(i);
            }
        };
        const bool first_key = ranges[0].first == 0;
        const bool last_key = ranges[range_count - 1].last == n - 1;

        if (n == 2 && r.smooth(0) && r.smooth(1)) {
            TangentRulesC::two_keys(r.key(0), r.key(1));
            return;
        }
        if (range_count == 1 && first_key && last_key && n > 2) {
            // The whole track in one pass over the keys, with the results of
            // the passes below.
            for (int j = 1; j <= n; ++j) {
                r.step(j);
                if (j == 1)
                    r.first_rule();
            }
            r.last_rule();
            return;
        }
        each(1, n - 2, [&](int i) { r.middle_rule(i); });
        each(0, n - 2, [&](int i) { r.start_rule(i); });
        if (first_key)
            r.first_rule();
        each(1, n - 1, [&](int i) { r.end_rule(i); });
        if (last_key)
            r.last_rule();
    });
}

int AnimControllerC::upper_key(int64_t time) const
{
    if (packed()) {
        const int32_t* times = m_oPacked.times.data();
        return static_cast<int>(std::upper_bound(times, times + m_oPacked.used, time,
                                                 [](int64_t t, int32_t key) { return t < key; }) -
                                times);
    }
    const auto it = std::upper_bound(m_aKeys.begin(), m_aKeys.end(), time,
                                     [](int64_t t, const AnimKeyC* key) { return t < key->get_time(); });
    return static_cast<int>(it - m_aKeys.begin());
}

int AnimControllerC::segment_at(int64_t time) const
{
    const int n = key_count();
    auto holds = [&](int i) { return i >= 0 && i < n - 1 && time_at(i) <= time && time < time_at(i + 1); };
    const int cached = m_iSegment.load(std::memory_order_relaxed);
    if (holds(cached))
        return cached;
    if (holds(cached + 1)) {
        m_iSegment.store(cached + 1, std::memory_order_relaxed);
        return cached + 1;
    }
    const int found = upper_key(time) - 1;
    m_iSegment.store(found, std::memory_order_relaxed);
    return found;
}

int AnimControllerC::key_in_effect(int time) const
{
    const int n = key_count();
    if (n == 0)
        return -1;
    if (time_at(0) >= time)
        return 0;
    if (time >= time_at(n - 1))
        return n - 1;
    return segment_at(time);
}

int AnimControllerC::out_of_range_key(int64_t& time) const
{
    const int n = key_count();
    const int64_t first = time_at(0);
    const int64_t last = time_at(n - 1);
    const int64_t span = last - first;
    // Keys all at one time leave no span to repeat: hold the end key.
    if (time < first) {
        if (!repeats(m_iStartMode) || span <= 0)
            return 0;
        time = last + (time - first) % span;
    } else if (time >= last) {
        if (!repeats(m_iEndMode) || span <= 0)
            return n - 1;
        time = first + (time - first) % span;
    }
    return -1;
}

void AnimControllerC::evaluate(float out[MAX_COMPONENTS], int time) const
{
    std::fill_n(out, MAX_COMPONENTS, 0.0f);
    const int n = key_count();
    if (n == 0)
        return;
    const auto run = [&](const auto& keys) {
        if (n == 1) {
            keys.values_of(0, out);
            return;
        }
        int64_t t = time;
        const int chosen = out_of_range_key(t);
        if (chosen >= 0) {
            keys.values_of(chosen, out);
            return;
        }
        if (keys.time(0) >= t) {
            keys.values_of(0, out);
            return;
        }
        if (keys.time(n - 1) <= t) {
            keys.values_of(n - 1, out);
            return;
        }
        const int i = segment_at(t) + 1;
        float p0[MAX_COMPONENTS];
        float p1[MAX_COMPONENTS];
        keys.values_of(i - 1, p0);
        keys.values_of(i, p1);
        const int flags0 = keys.flag_bits(i - 1);
        if (flags0 & AnimKeyC::FLAG_STEP) {
            std::copy_n(p0, MAX_COMPONENTS, out);
            return;
        }
        const int64_t t0 = keys.time(i - 1);
        const float u = static_cast<float>(t - t0) / static_cast<float>(static_cast<int64_t>(keys.time(i)) - t0);
        const float e = ease(u, keys.ease_out(i - 1), keys.ease_in(i));
        const int flags1 = keys.flag_bits(i);
        if ((flags0 & AnimKeyC::FLAG_LINEAR) && (flags1 & (AnimKeyC::FLAG_LINEAR | AnimKeyC::FLAG_STEP))) {
            for (int c = 0; c < MAX_COMPONENTS; ++c)
                out[c] = p0[c] + e * (p1[c] - p0[c]);
            return;
        }
        const float e2 = e * e;
        const float e3 = e2 * e;
        const float h00 = 2.0f * e3 - 3.0f * e2 + 1.0f;
        const float h01 = -2.0f * e3 + 3.0f * e2;
        const float h10 = e3 - 2.0f * e2 + e;
        const float h11 = e3 - e2;
        for (int c = 0; c < MAX_COMPONENTS; ++c) {
            const float out0 = keys.out_tangent(i - 1, c);
            const float in1 = keys.in_tangent(i, c);
            out[c] = h00 * p0[c] + h01 * p1[c] + h10 * out0 + h11 * in1;
        }
    };
    if (packed())
        with_packed(run);
    else
        run(ObjectViewC{m_aKeys.data()});
}

void AnimControllerC::get_step_value(FileHandleC*& handle, int& local_time, int time) const
{
    handle = nullptr;
    local_time = 0;
    // Packed keys are value keys.
    if (m_aKeys.empty() || packed())
        return;
    int64_t t = time;
    int index = 0;
    if (m_aKeys.size() > 1) {
        index = out_of_range_key(t);
        if (index < 0)
            index = key_in_effect(static_cast<int>(t));
    }
    const auto* key = m_aKeys[index]->as_file_key();
    if (!key)
        return;
    handle = key->get_file();
    const int64_t into_key = t + key->get_time_offset() - key->get_time();
    local_time = truncate_to_int(key->get_time_scale() * static_cast<float>(into_key));
}

ColorC* AnimControllerC::get_color(ColorC* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    *out = ColorC(values[0], values[1], values[2], values[3]);
    return out;
}

Vec3fC* AnimControllerC::get_vector3(Vec3fC* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out->x = values[0];
    out->y = values[1];
    out->z = values[2];
    return out;
}

Vec2fC* AnimControllerC::get_vector2(Vec2fC* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out->x = values[0];
    out->y = values[1];
    return out;
}

void AnimControllerC::get_float(float& out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out = values[0];
}

void AnimControllerC::get_int(int& out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    out = truncate_to_int(values[0]);
}

void AnimControllerC::get_values(float* out, int time) const
{
    float values[MAX_COMPONENTS];
    evaluate(values, time);
    std::copy_n(values, std::clamp(m_iCount, 0, MAX_COMPONENTS), out);
}

int AnimControllerC::get_first_time() const { return key_count() == 0 ? 0 : time_at(0); }

int AnimControllerC::get_last_time() const { return key_count() == 0 ? 0 : time_at(key_count() - 1); }

void AnimControllerC::set_type(int type)
{
    m_iType = type;
    const int count = component_count_of(type);
    if (count >= 0)
        m_iCount = count;
}
