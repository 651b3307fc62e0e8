#pragma once
#include <initializer_list>
#include <string>

#include "player/document/file_list.h"
#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/active_range.h"
#include "player/sdk/color.h"

class FileHandleC;
class LayerC;
class SceneEffectC;
class Vector2ParameterC;

// Everything a document holds, as the content tool builds it. The scene goes
// first when it is destroyed: its file links point into the file list.
struct ShowDocumentC {
    FileListC files;
    DeviceRegistryC devices;
    std::string music_file_name;
    SceneC scene;
};

// Show time: tempo 120 with beats 8 runs 256 × 120 × 8 / 60 = 4096 ticks a
// second, and a beat lasts half a second.
constexpr int SHOW_TEMPO = 120;
constexpr int SHOW_BEATS = 8;
constexpr int SHOW_ACCURACY = 4;
constexpr int TICKS_PER_SECOND = 256 * SHOW_TEMPO * SHOW_BEATS / 60;
constexpr int TICKS_PER_BEAT = TICKS_PER_SECOND * 60 / SHOW_TEMPO;
constexpr int seconds(double s) { return static_cast<int>(s * TICKS_PER_SECOND); }
constexpr int beats(double b) { return static_cast<int>(b * TICKS_PER_BEAT); }

// Flags of the show's layers: stored, not read by the player.
constexpr int SHOW_LAYER_FLAGS = 0x1c;

// One key of a two-float track: time in the effect's own ticks.
struct Vec2KeyS {
    int time;
    float x;
    float y;
};

// What a key track does after its last key.
enum class AfterKeys { HOLD, REPEAT };

// The verbs the show description is written in.
namespace show {

// Active from `start` to `end` (ticks).
void set_range(ActiveRangeC* range, int start, int end);

// Sets a scene's layout size, length, show tempo and clear colour.
void set_scene(SceneC& scene, const char* name, int width, int height, int length, const ColorC& clear);

// A nested scene in the document's file list (a Scene importer file); the
// scene is reached through scene_of.
FileHandleC* add_scene_file(ShowDocumentC& document, const char* name, int width, int height, int length,
                            const ColorC& clear);
SceneC* scene_of(FileHandleC* file);

// A layer appended to the scene, on during [start, end) ticks. Layers are
// drawn from the last to the first, so each new layer lies under the ones
// added before it.
LayerC* add_layer(SceneC* scene, const char* name, int start, int end);

// A Scene effect drawing `file` centred at `position`, on during
// [start, end) ticks after its layer's start. Each new effect of a layer
// is drawn over the ones added before it.
SceneEffectC* add_scene_effect(LayerC* layer, const char* name, FileHandleC* file, float x, float y, int start,
                                   int end);

// Animates a two-float parameter through smooth keys; with REPEAT the key
// span plays over and over.
void animate(Vector2ParameterC* param, std::initializer_list<Vec2KeyS> keys, AfterKeys after = AfterKeys::HOLD);
void animate_position(SceneEffectC* effect, std::initializer_list<Vec2KeyS> keys,
                      AfterKeys after = AfterKeys::HOLD);
void animate_scale(SceneEffectC* effect, std::initializer_list<Vec2KeyS> keys, AfterKeys after = AfterKeys::HOLD);

}  // namespace show
