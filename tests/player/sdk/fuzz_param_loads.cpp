// Fuzz target: loads arbitrary chunk data into key tracks, active ranges,
// parameters and a parameter group, then evaluates, copies and saves what
// was loaded. Aborts when an evaluation writes past its output or a loaded
// track claims more components than its values hold.
//
// The first input byte picks the object; the rest is the data of the chunk
// the object loads from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/document/mem_chunk_writer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/color.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/text_parameter.h"
#include "player/sdk/vec2f.h"
#include "player/sdk/vec3f.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_param_loads: %s\n", what);
    std::abort();
}

// The times run from far negative through zero to 2^30, so each evaluation is asked for times
// before, among and far past whatever keys were loaded.
const int kTimes[] = {-100000, -1, 0, 1, 50, 384, 4096, 1 << 30};

void check_track(const AnimControllerC* track)
{
    if (!track)
        return;
    // The count must be checked before anything else uses it, because it indexes out below and
    // that array has room for MAX_COMPONENTS + 1 floats only.
    const int count = track->get_component_count();
    if (count < 0 || count > AnimControllerC::MAX_COMPONENTS)
        fail("track component count outside 0 to 4");
    for (int t : kTimes) {
        float out[AnimControllerC::MAX_COMPONENTS + 1];
        // Marks the slot just past the last component the track claims. With a count of 3,
        // get_values may fill out[0] to out[2] and out[3] must still hold the mark; the array's
        // extra element keeps a slot for it at the maximum count.
        out[count] = 12345.0f;
        track->get_values(out, t);
        if (out[count] != 12345.0f)
            fail("get_values wrote past the component count");
        FileHandleC* file = nullptr;
        int local = 0;
        // Called only to run the lookup on the loaded keys; the file and local time it yields are
        // not checked.
        track->get_step_value(file, local, t);
    }
}

void exercise(DocObjectI* object)
{
    // Copies the object both ways while the caller keeps its own reference. The duplicate is what
    // gets saved, so the writer walks the copied state rather than the loaded one.
    DocObjectI* copy = object->duplicate();
    DocObjectI* snapshot = object->clone();
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(1, 1);
    copy->save(&writer);
    writer.end_chunk();
    writer.close();
    snapshot->release();
    copy->release();
}

void evaluate(ParameterI* param)
{
    check_track(param->get_controller());
    for (int t : kTimes) {
        // The type picks the static_cast, so each case must name the class that reports that type.
        // Values read are discarded, except that text is checked for its terminator.
        switch (param->get_type()) {
        case ParameterI::TYPE_INT: {
            int v;
            static_cast<IntParameterC*>(param)->get_value(t, v);
            break;
        }
        case ParameterI::TYPE_FLOAT: {
            float v;
            static_cast<FloatParameterC*>(param)->get_value(t, v);
            break;
        }
        case ParameterI::TYPE_VECTOR2: {
            Vec2fC v;
            static_cast<Vector2ParameterC*>(param)->get_value(t, v);
            break;
        }
        case ParameterI::TYPE_VECTOR3: {
            Vec3fC v(0, 0, 0);
            static_cast<Vector3ParameterC*>(param)->get_value(t, v);
            break;
        }
        case ParameterI::TYPE_COLOR: {
            ColorC v;
            static_cast<ColorParameterC*>(param)->get_value(t, v);
            break;
        }
        case ParameterI::TYPE_TEXT: {
            // Kept short so that longer loaded text has to be cut; a zero byte must still turn up
            // within the 16.
            char buffer[16];
            static_cast<TextParameterC*>(param)->get_value(t, buffer, sizeof buffer);
            if (std::memchr(buffer, 0, sizeof buffer) == nullptr)
                fail("text copy left the buffer unterminated");
            break;
        }
        }
    }
}

// Kinds 0 to 4 have their own case and any other value gives a text parameter. The caller must
// release the result or hand it to a group.
ParameterI* make_param(int kind, int id)
{
    const Vec2fC v2(0, 0), v2min(-1, -1), v2max(1, 1);
    const Vec3fC v3(0, 0, 0), v3min(-1, -1, -1), v3max(1, 1, 1);
    const ColorC c(0, 0, 0, 1);
    switch (kind) {
    case 0: return IntParameterC::create(nullptr, "i", 0, id, 1, true, -5, 5, 1);
    case 1: return FloatParameterC::create(nullptr, "f", 0, id, 1, true, 0, 0, 0.1f);
    case 2: return Vector2ParameterC::create(nullptr, "v2", &v2, id, 1, true, &v2min, &v2max, 0.1f);
    case 3: return Vector3ParameterC::create(nullptr, "v3", &v3, id, 1, true, &v3min, &v3max, 0.1f);
    case 4: return ColorParameterC::create(nullptr, "c", &c, id, 1, true);
    default: return TextParameterC::create(nullptr, "t", "", id, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // Remainders 0 to 5 are parameter kinds for make_param, 6 is a track, 7 an active range and 8
    // a group. A first byte of 15, for example, gives 6.
    const int selector = data[0] % 9;
    // Signature, then one chunk around the rest of the input.
    std::vector<uint8_t> document(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
    // The last word is the chunk's length and counts the 12 header bytes as well as the data. An
    // input of 5 bytes leaves 4 of data, giving 12 + 5 - 1 = 16.
    const uint32_t header[3] = {0x7777, 1, static_cast<uint32_t>(12 + size - 1)};
    document.insert(document.end(), reinterpret_cast<const uint8_t*>(header),
                    reinterpret_cast<const uint8_t*>(header) + sizeof header);
    document.insert(document.end(), data + 1, data + size);

    MemChunkReaderC reader;
    if (reader.open_memory(document.data(), static_cast<uint32_t>(document.size()), DOCUMENT_SIGNATURE,
                           DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK ||
        reader.open_chunk() != CHUNK_OK)
        return 0;

    if (selector == 6) {
        auto* track = new AnimControllerC();
        // The outcome of the load is not looked at, so a track that loaded only in part is
        // evaluated, copied and saved too.
        track->load(&reader);
        check_track(track);
        exercise(track);
        track->release();
    } else if (selector == 7) {
        auto* range = new ActiveRangeC();
        range->load(&reader);
        for (int t : kTimes)
            range->is_active(t);
        exercise(range);
        range->release();
    } else if (selector == 8) {
        auto* group = ParamListGroupC::create(nullptr, "g", 1);
        // The group holds one parameter of each kind, with ids 0 to 5, before it loads, so the
        // data can reach every parameter type through the group.
        for (int kind = 0; kind < 6; ++kind)
            group->add_param(make_param(kind, kind));
        group->load(&reader);
        for (int i = 0; i < group->get_param_count(); ++i)
            evaluate(group->get_param(i));
        exercise(group);
        group->release();
    } else {
        ParameterI* param = make_param(selector, 0);
        param->load(&reader);
        evaluate(param);
        exercise(param);
        param->release();
    }
    return 0;
}
