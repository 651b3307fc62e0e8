/*
 * An effect that shows another scene as a movable, scalable rectangle. do_frame reads the
 * parameters for the given time, works out the transform, the four corners and their bounding box,
 * then redirects the view area so that the nested scene fills that box, draws its layers and puts
 * the view back. hit_test works on the corners the latest do_frame left behind, so it follows what
 * was last drawn and not later parameter changes. The parameters live in two groups, which are
 * saved and loaded as separate chunks beside the base effect's.
 */
#include "player/runtime/scene_effect.h"

#include <algorithm>

#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/nested_scene.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/gui_painter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/view_area.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

Vec2fC times(const Vec2fC& a, const Vec2fC& b) { return Vec2fC(a.x * b.x, a.y * b.y); }

}  // namespace

// One shared descriptor, built on the first call; callers get a pointer to it and must not delete
// it.
SceneEffectDescC* SceneEffectDescC::instance()
{
    static SceneEffectDescC desc;
    return &desc;
}

// The defaults, position 0, 0 and scale 1, 1, leave the nested scene at its own size, centred on
// the origin.
SceneEffectC::SceneEffectC()
{
    const Vec2fC origin(0.0f, 0.0f);
    const Vec2fC unit(1.0f, 1.0f);
    m_pTransform = ParamListGroupC::create(this, "Transform", GROUP_TRANSFORM);
    m_pTransform->add_param(Vector2ParameterC::create(m_pTransform, "Position", &origin, PARAM_POSITION, 129, true,
                                                      &origin, &origin, 0.1f));
    m_pTransform->add_param(
        Vector2ParameterC::create(m_pTransform, "Scale", &unit, PARAM_SCALE, 33, true, &origin, &origin, 0.01f));
    m_pAttributes = ParamListGroupC::create(this, "Attributes", GROUP_ATTRIBUTES);
    m_pAttributes->add_param(
        FileParameterC::create(m_pAttributes, "Scene", SuperClassIdC(), CLASS_ID_SCENE_IMPORTER, PARAM_SCENE, 8, true));
    IntParameterC* clear = IntParameterC::create(m_pAttributes, "Clear Layout", 1, PARAM_CLEAR_LAYOUT, 2, true, 0, 1, 1);
    clear->add_label(1, "On");
    clear->add_label(0, "Off");
    m_pAttributes->add_param(clear);
    m_oTransform.set_identity();
}

// Builds no parameter groups of its own; take_from is where they are taken over from another
// effect.
SceneEffectC::SceneEffectC(DocObjectI* source) : DocKindC(source) { m_oTransform.set_identity(); }

SceneEffectC::~SceneEffectC()
{
    DataObjectI::release(m_pTransform);
    DataObjectI::release(m_pAttributes);
}

SceneEffectC* SceneEffectC::create() { return new SceneEffectC(); }

DocObjectI* SceneEffectC::create_from(DocObjectI* source) { return new SceneEffectC(source); }

void SceneEffectC::take_from(const SceneEffectC& effect, bool copying)
{
    const doc_ownership::Take take = take_base(effect, copying);
    // Makes this effect the parent of a group that came from the other one.
    const auto adopt = [this](ParamGroupI* group) { group->set_parent(this); };
    m_pTransform = doc_ownership::take_part(take, *this, m_pTransform, effect.m_pTransform, adopt);
    m_pAttributes = doc_ownership::take_part(take, *this, m_pAttributes, effect.m_pAttributes, adopt);
}

// A group that is null gets no chunk, which load copes with because it does not insist on any
// chunk being present.
int SceneEffectC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_EFFECT, CHUNK_VERSION);
    out.note(EffectI::save(writer));
    writer->end_chunk();
    if (m_pTransform) {
        writer->begin_chunk(CHUNK_TRANSFORM, CHUNK_VERSION);
        out.note(m_pTransform->save(writer));
        writer->end_chunk();
    }
    if (m_pAttributes) {
        writer->begin_chunk(CHUNK_ATTRIBUTES, CHUNK_VERSION);
        out.note(m_pAttributes->save(writer));
        writer->end_chunk();
    }
    return out.result();
}

int SceneEffectC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        switch (id) {
        case CHUNK_EFFECT:
            return EffectI::load(reader);
        case CHUNK_TRANSFORM:
            return m_pTransform ? m_pTransform->load(reader) : CHUNK_OK;
        case CHUNK_ATTRIBUTES:
            return m_pAttributes ? m_pAttributes->load(reader) : CHUNK_OK;
        default:
            // An unknown chunk counts as success, so it does not stop the chunks after it from
            // loading.
            return CHUNK_OK;
        }
    });
}

ParamGroupI* SceneEffectC::get_gizmo(int index)
{
    switch (index) {
    case 0:
        return m_pTransform;
    case 1:
        return m_pAttributes;
    default:
        return nullptr;
    }
}

void SceneEffectC::set_position_range(const Vec2fC* min, const Vec2fC* max)
{
    Vector2ParameterC* param = position();
    if (!param || !min || !max)
        return;
    // begin_edit hands back the recorder that was set before; it is put back once the range has
    // changed, so the effect's own recorder serves this one edit.
    UndoRecorderI* previous = param->begin_edit(get_undo());
    param->set_min_max(min, max);
    param->set_undo(previous);
}

ParameterI* SceneEffectC::get_transform_param(int handle_kind)
{
    switch (handle_kind) {
    case HANDLE_POSITION:
        return position();
    case HANDLE_SCALE:
        return scale();
    default:
        return nullptr;
    }
}

// Counts how many edges lie to the right of the point at its height; an odd count means inside.
// With corners at x -100 and 100 and y -50 and 50, the point 0, 0 has only the edge at x 100 on
// its right, so it is a hit.
bool SceneEffectC::hit_test(const Vec2fC* point)
{
    if (!point)
        return false;
    bool inside = false;
    // j trails i by one corner, starting from the last, so the edges are 3-0, 0-1, 1-2 and 2-3.
    for (int i = 0, j = 3; i < 4; j = i++) {
        const Vec2fC& a = m_aCorners[i];
        const Vec2fC& b = m_aCorners[j];
        // Only an edge whose y span holds the point crosses; a horizontal
        // edge never does, so the division below never sees a zero.
        if ((a.y > point->y) == (b.y > point->y))
            continue;
        const float x = a.x + (point->y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > point->x)
            inside = !inside;
    }
    return inside;
}

void SceneEffectC::do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context)
{
    // These values stand in for a parameter that cannot be found.
    Vec2fC p(0.0f, 0.0f);
    Vec2fC s(1.0f, 1.0f);
    int clear = 1;
    FileHandleC* file = nullptr;
    int file_time = 0;
    if (Vector2ParameterC* param = position())
        param->get_value(time, p);
    if (Vector2ParameterC* param = scale())
        param->get_value(time, s);
    if (IntParameterC* param = clear_layout())
        param->get_value(time, clear);
    if (FileParameterC* param = scene())
        param->get_value(time, file, file_time);

    // Corners are scaled first, then moved.
    Transform2C scaling;
    scaling.set_scale(s);
    Transform2C moving;
    moving.set_translation(p);
    m_oTransform = scaling.multiply(moving);

    SceneC* nested = linked_scene(file);
    Vec2fC half(EMPTY_HALF_SIZE, EMPTY_HALF_SIZE);
    if (nested)
        half = Vec2fC(static_cast<float>(nested->get_width()) * 0.5f, static_cast<float>(nested->get_height()) * 0.5f);
    m_aCorners[0] = m_oTransform.transform(Vec2fC(-half.x, -half.y));
    m_aCorners[1] = m_oTransform.transform(Vec2fC(half.x, -half.y));
    m_aCorners[2] = m_oTransform.transform(Vec2fC(half.x, half.y));
    m_aCorners[3] = m_oTransform.transform(Vec2fC(-half.x, half.y));
    // The box starts at a real corner and grows over the others. Taking the minimum and maximum
    // keeps it in order even when a negative scale swaps the corners.
    m_oBox = Box2fC(m_aCorners[0], m_aCorners[0]);
    for (const Vec2fC& corner : m_aCorners) {
        m_oBox.min = Vec2fC(std::min(m_oBox.min.x, corner.x), std::min(m_oBox.min.y, corner.y));
        m_oBox.max = Vec2fC(std::max(m_oBox.max.x, corner.x), std::max(m_oBox.max.y, corner.y));
    }

    // Leaves only after the corners and box are up to date, so hit_test works even when nothing
    // can be drawn.
    if (!nested || !devices)
        return;
    auto* driver = static_cast<GraphicsDriverC*>(devices->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER));
    auto* view = driver ? static_cast<ViewAreaC*>(driver->query_interface(SUPER_CLASS_VIEW_AREA)) : nullptr;
    if (!view)
        return;
    // A box of no area (scale 0, a scene of no size) shows nothing, and
    // fitting the scene into it would divide by zero.
    const Vec2fC size = m_oBox.size();
    // Written as a negated comparison so that a size that is not a number is turned away as well.
    if (!(size.x > 0.0f) || !(size.y > 0.0f) || nested->get_width() <= 0 || nested->get_height() <= 0)
        return;
    // A scene that shows itself is drawn once, at the outermost level.
    NestedSceneGuardC guard(nested);
    if (!guard.entered())
        return;

    // Copied by value, since the view is about to be changed and these are needed to restore it.
    const Box2fC viewport = *view->get_viewport();
    const Box2fC layout = *view->get_layout();
    const Vec2fC& b = m_oBox.min;
    // Nested units per outer unit. A 640 by 480 scene at scale 0.5 and position 0, 0 has a box
    // from -160, -120 to 160, 120, so f is 2, 2. Subtracting b and multiplying by f takes those
    // box corners to 0, 0 and 640, 480, and an outer layout of -320, -240 to 320, 240 becomes
    // -320, -240 to 960, 720.
    const Vec2fC f(static_cast<float>(nested->get_width()) / size.x, static_cast<float>(nested->get_height()) / size.y);
    const Box2fC nested_layout(times(layout.min - b, f), times(layout.max - b, f));
    const Box2fC nested_viewport(times(viewport.min - b, f), times(viewport.max - b, f));
    const Box2fC whole(Vec2fC(0.0f, 0.0f),
                       Vec2fC(static_cast<float>(nested->get_width()), static_cast<float>(nested->get_height())));
    // Cut to the nested scene's own area, so the viewport does not reach past its edges when the
    // outer one is larger than the box.
    view->set_viewport(whole.intersect(nested_viewport));
    view->set_layout(nested_layout);

    // The fill has to come before the layers, or it would paint over them. Any value other than 1
    // keeps what is already behind the scene.
    if (clear == 1) {
        if (auto* painter = static_cast<GuiPainterC*>(driver->query_interface(SUPER_CLASS_GUI_PAINTER))) {
            painter->begin_draw();
            painter->fill_rect(nested->get_clear_color());
            painter->end_draw();
        }
    }
    // The nested scene runs on the time its file parameter gave, not on this effect's own time.
    draw_scene_layers(nested, file_time, devices, time_context);

    // Whatever is drawn after this effect relies on the outer view being back in place. No return
    // may be added between the two set_viewport calls without restoring it.
    view->set_viewport(viewport);
    view->set_layout(layout);
}

// Null when the group is missing, or when the parameter is absent or of another kind, so callers
// test the result. The three lookups below follow the same rule.
Vector2ParameterC* SceneEffectC::position() const
{
    return m_pTransform ? dynamic_cast<Vector2ParameterC*>(m_pTransform->find_param(PARAM_POSITION)) : nullptr;
}

Vector2ParameterC* SceneEffectC::scale() const
{
    return m_pTransform ? dynamic_cast<Vector2ParameterC*>(m_pTransform->find_param(PARAM_SCALE)) : nullptr;
}

FileParameterC* SceneEffectC::scene() const
{
    return m_pAttributes ? dynamic_cast<FileParameterC*>(m_pAttributes->find_param(PARAM_SCENE)) : nullptr;
}

IntParameterC* SceneEffectC::clear_layout() const
{
    return m_pAttributes ? dynamic_cast<IntParameterC*>(m_pAttributes->find_param(PARAM_CLEAR_LAYOUT)) : nullptr;
}
