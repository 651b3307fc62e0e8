#include "content/lighthouse_lamp.h"

#include <vector>

#include "content/kiro_kinds.h"
#include "content/scene_helpers.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_switch_node.h"

namespace {

// The parameter ID of a light's intensity.
constexpr std::uint32_t LIGHT_INTENSITY_ID = 1130;

// How far the lamp is lit at each of its turns: a linear track holds the
// level between turns and crosses over FADE seconds round each, so the
// glass brightens and dims as a lamp behind a turning lens does. Its keys
// fall on the show's frame grid, as a track's keys must.
template <class Level>
std::vector<std::pair<float, Level>> fading(float length, const Level& lit, const Level& dark)
{
    constexpr float FADE = 0.5f;
    std::vector<std::pair<float, Level>> keys;
    keys.push_back({0.0f, lit});
    for (int beat = show::LAMP_BEATS; 0.5f * static_cast<float>(beat) <= length; beat += show::LAMP_BEATS) {
        const float turn = 0.5f * static_cast<float>(beat);
        const bool was_lit = show::lamp_lit_on_beat(beat - 1);
        keys.push_back({turn - 0.5f * FADE, was_lit ? lit : dark});
        keys.push_back({turn + 0.5f * FADE, was_lit ? dark : lit});
    }
    return keys;
}

}  // namespace

TsgNode* show::lighthouse_lamp(float height, TsgPointLight* light, float length)
{
    auto* lantern = named(new TsgNode, "Lantern");
    // The housing sits just inside the glass.
    lantern->AttachChild(box("Lamp Dark", {0, height, 0}, {0.46f, 0.36f, 0.46f}, {0.2f, 0.2f, 0.2f}));
    auto* lamp = named(new TsgSwitchNode, "Lamp");
    TsgTriMesh* lit = box("Lamp Lit", {0, height, 0}, {0.5f, 0.4f, 0.5f}, {0.35f, 0.3f, 0.2f});
    // The glass passes only where it is opaque.
    auto* glass = new TsgAlphaState;
    glass->SetTestEnabled(true);
    glass->SetTestFunction(TsgAlphaState::GREATER);
    glass->SetReference(0.5f);
    lit->SetRenderState(glass);
    // Dark amber glass that glows through its emissive colour, from the
    // lamp's full glow down to a dull gleam while the lens turns away.
    TsgMaterialState* glow = named(material({0.35f, 0.3f, 0.2f}, {0.9f, 0.8f, 0.3f}), "Lamp Glow");
    lit->SetRenderState(glow);
    colour_track(glow, "Lamp Fade", MATERIAL_EMISSIVE_ID,
                 fading<TsgColorRGB>(length, {0.9f, 0.8f, 0.3f}, {0.12f, 0.08f, 0.03f}));
    lamp->AttachChild(lit);
    lamp->SetActiveChild(0);
    lantern->AttachChild(lamp);
    // The lamp lights the tower's top, little beyond it, brightening and
    // dimming with the glass.
    light->SetAttenuateEnabled(true);
    light->SetAttenuation(1.0f, 0.0f, 0.5f);
    std::vector<KiroKeyS> intensity;
    for (const auto& [time, level] : fading<float>(length, light->GetIntensity(), 0.1f * light->GetIntensity()))
        intensity.push_back({time, {level}});
    kiro_track<TsgFloatKiroController>(light, "Lamp Light Fade", LIGHT_INTENSITY_ID, TsgKiroValueShape::Scalar,
                                       intensity);
    auto* node = named(new TsgLightNode(light), "Lamp Light");
    node->SetLocalTranslate({0, height, 0});
    lantern->AttachChild(node);
    return lantern;
}
