#include "content/lighthouse_lamp.h"

#include <vector>

#include "content/krt_show.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/core/tsg_point_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_switch_node.h"

namespace {

// The parameter IDs of a spatial's visible byte and of a light's switch.
constexpr std::uint32_t VISIBLE_ID = 1029;
constexpr std::uint32_t LIGHT_ON_ID = 1132;

// A step track of the byte `param` of `target`: on while the lamp is lit.
void flashing(TsgObject* target, const char* name, std::uint32_t param, float length)
{
    std::vector<show::KiroKeyS> keys;
    for (int beat = 0; 0.5f * static_cast<float>(beat) <= length; beat += show::LAMP_BEATS)
        keys.push_back({0.5f * static_cast<float>(beat), {show::lamp_lit_on_beat(beat) ? 1.0f : 0.0f}});
    auto* track = show::kiro_track<TsgIntKiroController>(target, name, param, TsgKiroValueShape::Scalar, keys,
                                                         TsgKiroController::KEY_STEP);
    track->SetValueKind(TsgIntKiroController::BOOLEAN);
}

}  // namespace

TsgNode* show::lighthouse_lamp(float height, TsgPointLight* light, float length)
{
    auto* lantern = named(new TsgNode, "Lantern");
    // The housing sits just inside the glass: it shows while the glass is dark.
    lantern->AttachChild(box("Lamp Dark", {0, height, 0}, {0.46f, 0.36f, 0.46f}, {0.2f, 0.2f, 0.2f}));
    auto* lamp = named(new TsgSwitchNode, "Lamp");
    TsgTriMesh* lit = box("Lamp Lit", {0, height, 0}, {0.5f, 0.4f, 0.5f}, {1.0f, 0.9f, 0.5f}, {0.9f, 0.8f, 0.3f});
    // The glass passes only where it is opaque.
    auto* glass = new TsgAlphaState;
    glass->SetTestEnabled(true);
    glass->SetTestFunction(TsgAlphaState::GREATER);
    glass->SetReference(0.5f);
    lit->SetRenderState(glass);
    lamp->AttachChild(lit);
    lamp->SetActiveChild(0);
    // A switch's choice is stored, not animated: the glass's own visible
    // byte is what flashes.
    flashing(lit, "Lamp Flash", VISIBLE_ID, length);
    lantern->AttachChild(lamp);
    // The lamp lights the tower's top, little beyond it.
    light->SetAttenuateEnabled(true);
    light->SetAttenuation(1.0f, 0.0f, 0.5f);
    flashing(light, "Lamp Light Flash", LIGHT_ON_ID, length);
    auto* node = named(new TsgLightNode(light), "Lamp Light");
    node->SetLocalTranslate({0, height, 0});
    lantern->AttachChild(node);
    return lantern;
}
