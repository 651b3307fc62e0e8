#include "content/gulls.h"

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "content/krt_show.h"
#include "content/scene_helpers.h"
#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_math.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_node.h"

namespace {

using show::named;
using Influence = TsgSkinController::Influence;

// The bones of one gull, in the order its skin lists them.
enum Bone { BODY, RIGHT_SHOULDER, RIGHT_HAND, LEFT_SHOULDER, LEFT_HAND, BONES };

// The rest pose in the gull's own frame: head towards +z, right wing
// towards +x, up +y. The skin binds to the bones unturned (the hands
// start drooped, the skin follows), so a vertex's offset in a bone's space
// is its distance from the bone's origin.
constexpr float SHOULDER_X = 0.06f;
constexpr float SHOULDER_Y = 0.03f;
constexpr float INNER_WING = 0.5f;
constexpr float OUTER_WING = 0.55f;
// The wing tips' aims, this far out from the body and moved between these
// heights: within the wings' reach (1.05 from the shoulder) at both.
constexpr float AIM_X = 0.96f;
constexpr float AIM_UP = 0.45f;
constexpr float AIM_DOWN = -0.35f;
// Each joint bends about the body's long axis, no further than this; the
// hand only droops, so that a chain reaching an aim has one pose for it
// whatever pose it starts from.
constexpr float JOINT_LIMIT = 1.0f;
constexpr float START_DROOP = 0.35f;
// Enough for a chain to settle from any pose within one frame, so that a
// moment looks the same whichever was drawn before it.
constexpr int IK_PASSES = 96;

// Four vertices round a cross-section, counter-clockwise seen from the
// end the shape runs towards.
using Ring = std::array<TsgVector3f, 4>;

// A cross-section of the body at `z` along it.
Ring body_ring(float z, float half_width, float half_height, float y)
{
    return {{{-half_width, y - half_height, z},
             {half_width, y - half_height, z},
             {half_width, y + half_height, z},
             {-half_width, y + half_height, z}}};
}

// A cross-section of the wing on `side` (+1 right, -1 left) at `x`: the
// chord from `back` to `front`, `thickness` through.
Ring wing_ring(float side, float x, float back, float front, float thickness)
{
    const float low = SHOULDER_Y - thickness;
    const float high = SHOULDER_Y + thickness;
    if (side > 0)
        return {{{x, low, front}, {x, low, back}, {x, high, back}, {x, high, front}}};
    return {{{x, low, back}, {x, low, front}, {x, high, front}, {x, high, back}}};
}

// The gull's skin as it rests, and which bones move each vertex.
class SkinShapeC {
public:
    SkinShapeC()
    {
        m_aOrigins[BODY] = {0, 0, 0};
        m_aOrigins[RIGHT_SHOULDER] = {SHOULDER_X, SHOULDER_Y, 0};
        m_aOrigins[RIGHT_HAND] = {SHOULDER_X + INNER_WING, SHOULDER_Y, 0};
        m_aOrigins[LEFT_SHOULDER] = {-SHOULDER_X, SHOULDER_Y, 0};
        m_aOrigins[LEFT_HAND] = {-SHOULDER_X - INNER_WING, SHOULDER_Y, 0};
        // Tail to head, its white body thickest at the breast.
        loft({add_ring(body_ring(-0.42f, 0.07f, 0.015f, 0.02f), {{BODY, 1.0f}}),
              add_ring(body_ring(0.0f, 0.1f, 0.09f, 0.0f), {{BODY, 1.0f}}),
              add_ring(body_ring(0.32f, 0.05f, 0.05f, 0.04f), {{BODY, 1.0f}})},
             1);
        // Each wing from its root in the body to its narrow tip, the elbow
        // shared between the inner and the outer bone.
        for (const float side : {1.0f, -1.0f}) {
            const Bone shoulder = side > 0 ? RIGHT_SHOULDER : LEFT_SHOULDER;
            const Bone hand = side > 0 ? RIGHT_HAND : LEFT_HAND;
            loft({add_ring(wing_ring(side, side * SHOULDER_X, -0.16f, 0.18f, 0.03f), {{shoulder, 1.0f}}),
                  add_ring(wing_ring(side, side * (SHOULDER_X + INNER_WING), -0.2f, 0.12f, 0.02f),
                           {{shoulder, 0.5f}, {hand, 0.5f}}),
                  add_ring(wing_ring(side, side * (SHOULDER_X + INNER_WING + OUTER_WING), -0.1f, 0.0f, 0.01f),
                           {{hand, 1.0f}})},
                 2);
        }
    }

    const TsgVector3f& origin(Bone bone) const { return m_aOrigins[bone]; }

    // The skin placed in the world by the gull's rest rotation and
    // location: the vertices the skin starts from, before its first update.
    TsgTriMesh* mesh(const char* name, const TsgQuaternionf& turn, const TsgVector3f& at) const
    {
        const TsgMatrix3f rotation = turn.ToRotationMatrix();
        const int count = static_cast<int>(m_aVertices.size());
        auto* vertices = new TsgSmartVector3fDataContainer(count);
        for (int v = 0; v < count; ++v)
            vertices->GetArray()[static_cast<std::size_t>(v)] = at + rotation * m_aVertices[static_cast<std::size_t>(v)];
        const int triangles = static_cast<int>(m_aGroups.size());
        auto* indices = new TsgSmartIntDataContainer(3 * triangles);
        indices->GetArray() = m_aIndices;
        auto* groups = new TsgSmartIntDataContainer(triangles);
        groups->GetArray() = m_aGroups;
        auto* mesh = new TsgTriMesh(count, vertices, new TsgSmartVector3fDataContainer(count), nullptr, nullptr,
                                    triangles, indices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, groups);
        mesh->RecomputeModelNormals();
        mesh->AttachEffect(new TsgEffectModel);
        // Pale grey with a little light of its own, so that it reads against
        // the dusk from below too.
        mesh->SetRenderState(show::material({0.9f, 0.9f, 0.88f}, {0.16f, 0.14f, 0.14f}));
        return named(mesh, name);
    }

    const std::vector<std::vector<Influence>>& influences() const { return m_aInfluences; }

private:
    // The ring's vertices, each moved by the bones by their weights; its first index.
    int add_ring(const Ring& ring, std::initializer_list<std::pair<Bone, float>> weights)
    {
        const int first = static_cast<int>(m_aVertices.size());
        for (const TsgVector3f& p : ring) {
            const int v = static_cast<int>(m_aVertices.size());
            m_aVertices.push_back(p);
            for (const auto& [bone, weight] : weights)
                m_aInfluences[bone].push_back({v, weight, p - m_aOrigins[bone]});
        }
        return first;
    }

    void triangle(int a, int b, int c, int group)
    {
        m_aIndices.insert(m_aIndices.end(), {a, b, c});
        m_aGroups.push_back(group);
    }

    // The sides between consecutive rings and a cap on either end, all
    // facing out, smoothed within `group`.
    void loft(std::initializer_list<int> rings, int group)
    {
        const std::vector<int> r(rings);
        for (std::size_t i = 0; i + 1 < r.size(); ++i) {
            for (int k = 0; k < 4; ++k) {
                const int a = r[i] + k;
                const int b = r[i] + (k + 1) % 4;
                const int c = r[i + 1] + (k + 1) % 4;
                const int e = r[i + 1] + k;
                triangle(a, b, c, group);
                triangle(a, c, e, group);
            }
        }
        const int last = r.back();
        triangle(last, last + 1, last + 2, group);
        triangle(last, last + 2, last + 3, group);
        const int first = r.front();
        triangle(first, first + 2, first + 1, group);
        triangle(first, first + 3, first + 2, group);
    }

    TsgVector3f m_aOrigins[BONES];
    std::vector<TsgVector3f> m_aVertices;
    std::vector<std::vector<Influence>> m_aInfluences = std::vector<std::vector<Influence>>(BONES);
    std::vector<int> m_aIndices;
    std::vector<int> m_aGroups;
};

TsgNode* child(TsgNode* parent, const std::string& name, const TsgVector3f& at)
{
    auto* node = named(new TsgNode, name.c_str());
    node->SetLocalTranslate(at);
    parent->AttachChild(node);
    return node;
}

// A joint turning its spatial about the parent's z axis alone, from `least`
// to `most` radians.
TsgIKJoint* joint(TsgSpatial* spatial, float least, float most)
{
    auto* j = new TsgIKJoint(spatial);
    j->m_abAllowRotation[2] = true;
    j->SetRotationLimits(2, least, most);
    return j;
}

// The aims' node up and down over the scene's `length` seconds: up at the
// start of every `period` (seconds) and down halfway through, or the other
// way round.
void wingbeat(TsgNode* aims, const std::string& name, float period, bool up_first, float length)
{
    std::vector<show::KiroKeyS> keys;
    const int halves = static_cast<int>(length / (0.5f * period));
    for (int i = 0; i <= halves; ++i) {
        const bool up = (i % 2 == 0) == up_first;
        keys.push_back({0.5f * period * static_cast<float>(i), {0.0f, up ? AIM_UP : AIM_DOWN, 0.0f}});
    }
    show::kiro_track<TsgVector3KiroController>(aims, name.c_str(), show::LOCAL_TRANSLATE_ID,
                                               TsgKiroValueShape::Vector3, keys);
}

struct GullS {
    const char* name;
    TsgVector3f at;
    float heading;  // radians about the vertical; 0 faces +z
    float period;
    bool up_first;
    // Where it glides to by the scene's end; none for a gull that hangs.
    bool glides;
    TsgVector3f to;
};

// One gull: its rig (aims, bones, the wings' IK chains) under `flock`
// and its skin beside it.
void add_gull(TsgNode* flock, const SkinShapeC& shape, const GullS& gull, float length)
{
    const std::string name = gull.name;
    auto* rig = child(flock, name, gull.at);
    TsgQuaternionf turn;
    turn.FromAxisAngle(gull.heading, {0, 1, 0});
    rig->SetLocalRotate(turn);
    if (gull.glides)
        show::follow_track(rig, (name + " Flight").c_str(), {{0.0f, gull.at}, {length, gull.to}});
    // The aims come before the bones, so that the chains solve for this
    // frame's aims.
    TsgNode* aims = child(rig, name + " Aims", {0, 0, 0});
    TsgNode* right_aim = child(aims, name + " Right Aim", {AIM_X, 0, 0});
    TsgNode* left_aim = child(aims, name + " Left Aim", {-AIM_X, 0, 0});
    wingbeat(aims, name + " Wingbeat", gull.period, gull.up_first, length);

    TsgNode* body = child(rig, name + " Body", shape.origin(BODY));
    std::vector<TsgSpatial*> bones(BONES, nullptr);
    bones[BODY] = body;
    for (const bool right : {true, false}) {
        const char* side = right ? " Right" : " Left";
        const Bone shoulder_bone = right ? RIGHT_SHOULDER : LEFT_SHOULDER;
        const Bone hand_bone = right ? RIGHT_HAND : LEFT_HAND;
        TsgNode* shoulder = child(body, name + side + " Shoulder", shape.origin(shoulder_bone));
        TsgNode* hand =
            child(shoulder, name + side + " Hand", shape.origin(hand_bone) - shape.origin(shoulder_bone));
        TsgNode* tip = child(hand, name + side + " Tip", {right ? OUTER_WING : -OUTER_WING, 0, 0});
        bones[shoulder_bone] = shoulder;
        bones[hand_bone] = hand;
        // The hand starts drooped: from a straight wing pointed at its aim
        // the chain could turn neither joint alone any closer.
        TsgQuaternionf droop;
        droop.FromAxisAngle(right ? -START_DROOP : START_DROOP, {0, 0, 1});
        hand->SetLocalRotate(droop);
        // Turning about +z lifts the right wing's tip and drops the left's.
        const float droop_least = right ? -JOINT_LIMIT : 0.0f;
        const float droop_most = right ? 0.0f : JOINT_LIMIT;
        // On the shoulder, the chain solves once the body has this frame's
        // place and before the wing takes its own.
        auto* ik = named(new TsgIKController({joint(shoulder, -JOINT_LIMIT, JOINT_LIMIT),
                                              joint(hand, droop_least, droop_most)},
                                             {new TsgIKGoal(right ? right_aim : left_aim, tip, 1.0f)}, IK_PASSES,
                                             TsgIKController::ROOT_TO_END),
                         (name + side + " Wing").c_str());
        shoulder->AttachController(ik);
    }

    TsgTriMesh* skin_mesh = shape.mesh((name + " Skin").c_str(), turn, gull.at);
    auto* skin = named(new TsgSkinController, (name + " Bones").c_str());
    skin->SetBones(bones, shape.influences());
    skin_mesh->AttachController(skin);
    flock->AttachChild(skin_mesh);
}

}  // namespace

TsgNode* show::gulls()
{
    const float length = static_cast<float>(KRT_HARBOUR.end - KRT_HARBOUR.start) / static_cast<float>(seconds(1));
    auto* flock = named(new TsgNode, "Gulls");
    const SkinShapeC shape;
    const GullS gulls[] = {
        // Hanging in the wind up to the left of the wide shot, facing it.
        {"Gull 1", {-2.0f, 3.0f, 5.0f}, 0.0f, 0.5f, true, false, {}},
        // Gliding across behind the harbour, one each way, slower, under
        // the top edge of the wide shot.
        {"Gull 2", {-9.0f, 5.2f, -4.0f}, TsgMath::HALF_PI, 1.0f, true, true, {9.0f, 4.8f, -4.0f}},
        {"Gull 3", {7.0f, 5.2f, -9.0f}, -TsgMath::HALF_PI, 0.5f, false, true, {-7.0f, 5.6f, -9.0f}},
    };
    for (const GullS& gull : gulls)
        add_gull(flock, shape, gull, length);
    return flock;
}
