/*
 * Turns plain lists of keys into animation controllers hung on scene objects. Colours go through
 * one track, whereas rotation and translation share a template that builds a composite with a
 * Float track for each axis, and a morph is assembled by hand from raw keys and shape meshes. In
 * the composite and the morph the keys go in before the time range is computed, and the controller
 * is attached last.
 */
#include "content/kiro_kinds.h"

#include <string>

#include "content/scene_helpers.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/tsg_color_rgb_kiro_controller.h"
#include "engine/animation/tsg_euler_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_ivector3_kiro_controller.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_spatial.h"

namespace {

// A composite of the kind on the target's field: three Float tracks, one
// per axis, drive its own three numbers, which it writes into the field.
template <class Composite>
void composite_track(TsgSpatial* target, const char* name, std::uint32_t param, const show::FloatKeys* axes[3])
{
    // Named before the part tracks are made, since the composite is the object they are built on.
    auto* composite = show::named(new Composite, name);
    composite->SetParamId(param);
    composite->SetFlag(1);
    for (int i = 0; i < 3; ++i) {
        std::vector<show::KiroKeyS> keys;
        for (const auto& [time, value] : *axes[i])
            keys.push_back({time, {value}});
        const std::string label = std::string(name) + " " + "XYZ"[i];
        // The parts aim at the composite, not at the spatial; PART_X_ID + i relies on the part ids
        // being consecutive in x, y, z order. With the name "Turn" and i = 1 the label is "Turn
        // Y".
        auto* part = show::kiro_track<TsgFloatKiroController>(composite, label.c_str(), Composite::PART_X_ID + i,
                                                               TsgKiroValueShape::Scalar, keys);
        composite->GetParts()[static_cast<std::size_t>(i)] = part;
    }
    composite->ComputeTimeRange();
    target->AttachController(composite);
}

}  // namespace

void show::colour_track(TsgObject* target, const char* name, std::uint32_t param,
                        const std::vector<std::pair<float, TsgColorRGB>>& keys)
{
    // TsgColorRGB holds three numbers, so the fourth of each key is fixed at 1.
    std::vector<KiroKeyS> track;
    for (const auto& [time, c] : keys)
        track.push_back({time, {c.r, c.g, c.b, 1.0f}});
    kiro_track<TsgColorRGBKiroController>(target, name, param, TsgKiroValueShape::Color, track);
}

void show::euler_track(TsgSpatial* target, const char* name, const FloatKeys& x, const FloatKeys& y,
                       const FloatKeys& z)
{
    const FloatKeys* axes[3] = {&x, &y, &z};
    composite_track<TsgEulerKiroController>(target, name, LOCAL_ROTATE_ID, axes);
}

void show::axis_track(TsgSpatial* target, const char* name, const FloatKeys& x, const FloatKeys& y,
                      const FloatKeys& z)
{
    const FloatKeys* axes[3] = {&x, &y, &z};
    composite_track<TsgIVector3KiroController>(target, name, LOCAL_TRANSLATE_ID, axes);
}

void show::morph_track(TsgTriMesh* target, const char* name, const std::vector<TsgTriMesh*>& shapes,
                       const MorphKeys& keys)
{
    auto* morph = named(new TsgMorphKiroController, name);
    morph->SetFlag(1);
    morph->SetType(TsgKiroController::KEY_LINEAR);
    auto* raw = new TsgMorphRawKeys;
    // A linear key names its shape by its first weight.
    for (const auto& [time, shape] : keys) {
        // An index of 2 is stored as the weight 2.0, so it must count the shapes from 0 in the
        // order they are added below.
        TsgMorphRawKeys::Key& key = raw->AddKey();
        key.fTime = time;
        key.afWeights = {static_cast<float>(shape)};
    }
    morph->SetRawKeys(raw);
    for (TsgTriMesh* shape : shapes)
        morph->AddMorphTarget(shape);
    morph->ComputeTimeRange();
    target->AttachController(morph);
}
