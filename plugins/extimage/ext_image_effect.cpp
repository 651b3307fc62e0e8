/*
 * Draws one image as textured quads, with an optional flat-coloured border behind them and one
 * quad for each blur copy. do_frame does the main work in two passes: it first evaluates the
 * groups and stores every copy's transformed corners, then sends those records to OpenGL. The
 * first pass also leaves the copies, the bounding box and the transform in members, and hit_test,
 * get_bbox and get_transform answer from what the last frame stored there. Saving, loading and
 * copying treat the five parameter groups alike, each as a unit with its own chunk.
 */
#include "plugins/extimage/ext_image_effect.h"

#include <GL/gl.h>

#include <cfloat>

#include "player/sdk/device_registry.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/image_importable.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/view_area.h"
#include "plugins/extimage/blur_param_group.h"
#include "plugins/extimage/border_param_group.h"
#include "player/sdk/chunk_loop.h"
#include "plugins/extimage/image_attributes_param_group.h"
#include "plugins/extimage/image_map_importable.h"
#include "plugins/extimage/render_state_param_group.h"
#include "engine/math/tsg_random.h"

namespace {

// Pi / 180: a rotation of 90 becomes about 1.5708.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Gives null for a missing group, a missing parameter and a parameter of another type alike, so
// callers need a single test.
template <typename T>
T* param_of(ParamGroupI* group, int id)
{
    return group ? dynamic_cast<T*>(group->get_param(id)) : nullptr;
}

// Leaves the outputs as they were when the parameter is absent, so callers set a usable default in
// them first.
template <typename T, typename... V>
void value_at(ParamGroupI* group, int id, int time, V&... out)
{
    if (T* param = param_of<T>(group, id))
        param->get_value(time, out...);
}

}  // namespace

// Index 0 names the same device that do_frame looks up for drawing; other indices get a
// default-constructed id.
ClassIdC ExtImageDescC::get_required_device(int index) const
{
    return index == 0 ? ClassIdC(0, 10000) : ClassIdC();
}

// The descriptor is built on the first call and lives until the program ends, so callers get the
// same pointer each time and must not delete it.
PluginClass::ClassDescC* ext_image_class_desc()
{
    static ExtImageDescC desc;
    return &desc;
}

// Both lists are filled in the order of their enums, so a parameter's position and its id agree.
// Keep the two in step when adding one, because the rest of the class finds parameters by enum
// value.
ExtImageEffectC::ExtImageEffectC()
{
    const Vec2fC zero(0.0f, 0.0f);
    const Vec2fC unit(1.0f, 1.0f);
    m_pTransform = ParamListGroupC::create(this, "Transform", 0);
    ParamListGroupC* t = m_pTransform;
    t->add_param(Vector2ParameterC::create(t, "Position", &zero, POSITION, 129, true, &zero, &zero, 0.1f));
    t->add_param(Vector2ParameterC::create(t, "Pivot", &zero, PIVOT, 769, true, &zero, &zero, 0.1f));
    t->add_param(FloatParameterC::create(t, "Rotation", 0.0f, ROTATION, 65, true, 0.0f, 0.0f, 1.0f));
    t->add_param(Vector2ParameterC::create(t, "Scale", &unit, SCALE, 33, true, &zero, &zero, 0.01f));
    t->add_param(Vector2ParameterC::create(t, "UL Shift", &zero, UL_SHIFT, 1, true, &zero, &zero, 1.0f));
    t->add_param(Vector2ParameterC::create(t, "UR Shift", &zero, UR_SHIFT, 1, true, &zero, &zero, 1.0f));
    t->add_param(Vector2ParameterC::create(t, "BR Shift", &zero, BR_SHIFT, 1, true, &zero, &zero, 1.0f));
    t->add_param(Vector2ParameterC::create(t, "BL Shift", &zero, BL_SHIFT, 1, true, &zero, &zero, 1.0f));

    m_pAttributes = new ImageAttributesParamGroupC(this, "Attributes", 1);
    ImageAttributesParamGroupC* a = m_pAttributes;
    const ColorC white(1.0f, 1.0f, 1.0f, 1.0f);
    a->add_param(ColorParameterC::create(a, "Fill Color", &white, ImageAttributesParamGroupC::FILL_COLOR, 16, true));
    a->add_param(FileParameterC::create(a, "Image Source", SUPER_CLASS_IMAGE_IMPORTER, ClassIdC(),
                                        ImageAttributesParamGroupC::IMAGE_SOURCE, 8, true));
    a->add_param(FileParameterC::create(a, "Image Maps", SUPER_CLASS_IMAGE_MAPS, ClassIdC(),
                                        ImageAttributesParamGroupC::IMAGE_MAPS, 8, true));
    // Selection -1 means the whole image, and do_frame looks up a map only for other values. The
    // labels for the maps are added by the attributes group once a file is linked.
    IntParameterC* selection =
        IntParameterC::create(a, "Selection", -1, ImageAttributesParamGroupC::SELECTION, 2, true, -1, -1, 1);
    selection->add_label(-1, "whole image");
    a->add_param(selection);
    IntParameterC* filter =
        IntParameterC::create(a, "Filter mode", 1, ImageAttributesParamGroupC::FILTER_MODE, 2, true, -1, -1, 1);
    filter->add_label(0, "Nearest");
    filter->add_label(1, "Bilinear");
    a->add_param(filter);

    m_pRender = new RenderStateParamGroupC(this, 0);
    m_pBorder = new BorderParamGroupC(this, 0);
    m_pBlur = new BlurParamGroupC(this, 0);
    // Gives get_transform a defined result before the first frame is drawn.
    m_oTransform.set_identity();
}

// The group pointers stay null until take_from fills them, and do_frame does nothing while one of
// them is missing.
ExtImageEffectC::ExtImageEffectC(DocObjectI* source) : DocKindC(source) { m_oTransform.set_identity(); }

// The groups are handed to release instead of being deleted, since take_from can leave them shared
// with another effect.
ExtImageEffectC::~ExtImageEffectC()
{
    DataObjectI::release(m_pTransform);
    DataObjectI::release(m_pAttributes);
    DataObjectI::release(m_pRender);
    DataObjectI::release(m_pBorder);
    DataObjectI::release(m_pBlur);
}

// take_base decides once how the two effects relate, and that one decision is applied to all five
// groups. It has to run first because each take_part call depends on its result. The adopt
// callback lets a group that is taken over point to this effect as its parent.
void ExtImageEffectC::take_from(const ExtImageEffectC& effect, bool copying)
{
    const doc_ownership::Take take = take_base(effect, copying);
    const auto adopt = [this](ParamGroupI* group) { group->set_parent(this); };
    m_pTransform = doc_ownership::take_part(take, *this, m_pTransform, effect.m_pTransform, adopt);
    m_pAttributes = doc_ownership::take_part(take, *this, m_pAttributes, effect.m_pAttributes, adopt);
    m_pRender = doc_ownership::take_part(take, *this, m_pRender, effect.m_pRender, adopt);
    m_pBorder = doc_ownership::take_part(take, *this, m_pBorder, effect.m_pBorder, adopt);
    m_pBlur = doc_ownership::take_part(take, *this, m_pBlur, effect.m_pBlur, adopt);
}

// Writes the base effect's data and then one chunk for each group that exists. A null group leaves
// no chunk behind, so loading such a file does not touch that group.
int ExtImageEffectC::save(ChunkWriterI* writer)
{
    writer->begin_chunk(CHUNK_EFFECT, CHUNK_VERSION);
    EffectI::save(writer);
    writer->end_chunk();
    int result = 0;
    // This order fixes the layout of the file only; load picks the group by chunk id and accepts
    // any order.
    const struct {
        uint32_t chunk;
        DocObjectI* group;
    } groups[] = {{CHUNK_TRANSFORM, m_pTransform},
                  {CHUNK_ATTRIBUTES, m_pAttributes},
                  {CHUNK_RENDER, m_pRender},
                  {CHUNK_BORDER, m_pBorder},
                  {CHUNK_BLUR, m_pBlur}};
    for (const auto& entry : groups) {
        if (!entry.group)
            continue;
        writer->begin_chunk(entry.chunk, CHUNK_VERSION);
        result = entry.group->save(writer);
        writer->end_chunk();
    }
    return result;
}

// An unknown chunk, or one whose group is missing, reports CHUNK_OK without being read, and the
// loop then closes it and goes on to the next.
int ExtImageEffectC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t chunk) -> int {
        DocObjectI* group = nullptr;
        switch (chunk) {
        case CHUNK_EFFECT:
            return EffectI::load(reader);
        case CHUNK_TRANSFORM:
            group = m_pTransform;
            break;
        case CHUNK_ATTRIBUTES:
            group = m_pAttributes;
            break;
        case CHUNK_RENDER:
            group = m_pRender;
            break;
        case CHUNK_BORDER:
            group = m_pBorder;
            break;
        case CHUNK_BLUR:
            group = m_pBlur;
            break;
        default:
            break;
        }
        return group ? group->load(reader) : CHUNK_OK;
    });
}

ParamGroupI* ExtImageEffectC::get_gizmo(int index)
{
    switch (index) {
    case GIZMO_TRANSFORM:
        return m_pTransform;
    case GIZMO_ATTRIBUTES:
        return m_pAttributes;
    case GIZMO_RENDER:
        return m_pRender;
    case GIZMO_BORDER:
        return m_pBorder;
    case GIZMO_BLUR:
        return m_pBlur;
    default:
        return nullptr;
    }
}

// Both bounds are needed; with either one null the range stays as it is.
void ExtImageEffectC::set_position_range(const Vec2fC* min, const Vec2fC* max)
{
    auto* param = param_of<Vector2ParameterC>(m_pTransform, POSITION);
    if (!param || !min || !max)
        return;
    // begin_edit hands back the recorder that was attached before, and set_undo puts it back, so
    // the effect's undo object serves this one change only.
    UndoRecorderI* previous = param->begin_edit(get_undo());
    param->set_min_max(min, max);
    param->set_undo(previous);
}

void ExtImageEffectC::link_main_file(int time, FileHandleC* handle)
{
    auto* param = param_of<FileParameterC>(m_pAttributes, ImageAttributesParamGroupC::IMAGE_SOURCE);
    if (!param)
        return;
    // With an undo object the change is bracketed as in set_position_range; without one the value
    // is set directly.
    if (UndoRecorderI* undo = get_undo()) {
        UndoRecorderI* previous = param->begin_edit(undo);
        param->set_value(time, handle);
        param->set_undo(previous);
    } else {
        param->set_value(time, handle);
    }
}

// The handle numbers do not follow the TransformParam values: handle 1 is POSITION (0) and handle
// 4 is PIVOT (1), so one cannot be cast to the other.
ParameterI* ExtImageEffectC::get_transform_param(int handle_kind)
{
    switch (handle_kind) {
    case 1:
        return param_of<ParameterI>(m_pTransform, POSITION);
    case 2:
        return param_of<ParameterI>(m_pTransform, ROTATION);
    case 3:
        return param_of<ParameterI>(m_pTransform, SCALE);
    case 4:
        return param_of<ParameterI>(m_pTransform, PIVOT);
    default:
        return nullptr;
    }
}

// The point must be in the same layout coordinates as the stored corners, after all transforms.
// Only corners 0 to 3 are tested, so a click on the border alone misses.
bool ExtImageEffectC::hit_test(const Vec2fC* point)
{
    if (m_aCopies.empty() || !point)
        return false;
    const Vec2fC* q = m_aCopies.front().points;
    const float x = point->x;
    const float y = point->y;
    bool inside = false;
    const int edges[4][2] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& edge : edges) {
        const Vec2fC& a = q[edge[0]];
        const Vec2fC& b = q[edge[1]];
        // Each edge includes its lower end and excludes its upper one, so a corner shared by two
        // edges is not counted twice. Horizontal edges fail both halves, which also keeps the
        // division below away from zero. For a square from -25 to 25 and the point (0, 0), the
        // left edge crosses at -25 and is ignored, the right edge crosses at 25 and flips the
        // result once: inside.
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            if (a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y) > x)
                inside = !inside;
        }
    }
    return inside;
}

// Computes first and draws afterwards, so the copies and the box are refreshed even when there is
// no view to draw into.
void ExtImageEffectC::do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context)
{
    if (!m_pTransform || !m_pAttributes || !m_pRender || !m_pBorder || !m_pBlur)
        return;
    // These calls store the values for this time inside the groups; the copy count, border values,
    // clearing and render state used below all come from there.
    m_pRender->read_state(time);
    m_pBorder->read_state(time);
    m_pBlur->read_state(time);

    // Without an image the quad runs from (-25, -25) to (25, 25), so the effect still has
    // something to draw and to hit.
    float hw = EMPTY_HALF_SIZE;
    float hh = EMPTY_HALF_SIZE;
    float image_width = 0.0f;
    float image_height = 0.0f;
    ImageImportableI* image = nullptr;
    FileHandleC* file = nullptr;
    int local_time = 0;
    value_at<FileParameterC>(m_pAttributes, ImageAttributesParamGroupC::IMAGE_SOURCE, time, file, local_time);
    // Only an importable whose super-class says image is one: the scene
    // importer shares the demo group's class-ID range.
    ImportableI* importable = file ? file->get_importable() : nullptr;
    if (importable && importable->get_super_class_id() == SUPER_CLASS_IMAGE_IMPORTER)
        image = dynamic_cast<ImageImportableI*>(importable);
    if (image) {
        // The image is updated at the local time the file parameter gave, not at the frame time,
        // and before its size is read, because that size sets the quad.
        image->update(local_time, devices, time_context);
        image_width = image->get_width();
        image_height = image->get_height();
        hw = image_width * 0.5f;
        hh = image_height * 0.5f;
    }
    // Corner order is bottom left, bottom right, upper right, upper left. The shifts, the outward
    // directions and the texture coordinates below rely on the same order.
    const Vec2fC base[4] = {Vec2fC(-hw, -hh), Vec2fC(hw, -hh), Vec2fC(hw, hh), Vec2fC(-hw, hh)};

    m_aCopies.clear();
    ColorC fill(1.0f, 1.0f, 1.0f, 1.0f);
    value_at<ColorParameterC>(m_pAttributes, ImageAttributesParamGroupC::FILL_COLOR, time, fill);
    value_at<IntParameterC>(m_pAttributes, ImageAttributesParamGroupC::SELECTION, time, m_iSelection);
    value_at<IntParameterC>(m_pAttributes, ImageAttributesParamGroupC::FILTER_MODE, time, m_iFilterMode);

    // Seeding from the frame time makes random numbers drawn during this frame repeat when the
    // same time is drawn again.
    TsgSrand(static_cast<uint32_t>(time));
    const int count = m_pBlur->get_copy_count();
    // The box starts inverted so that the first corner replaces both limits. If no copy is
    // accepted it stays inverted, and the test before set_ortho then fails.
    Vec2fC lo(FLT_MAX, FLT_MAX);
    Vec2fC hi(-FLT_MAX, -FLT_MAX);
    const bool border = m_pBorder->is_enabled();
    const Vec2fC* border_shifts = m_pBorder->get_shifts();
    const float d = static_cast<float>(m_pBorder->get_size());
    // Direction in which each corner moves when the border grows, in the corner order of base.
    static const float OUT_X[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    static const float OUT_Y[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    // Counting down stores copy 0 last, so it is drawn after the others.
    for (int k = count - 1; k >= 0; --k) {
        QuadRecordC record;
        record.color = fill;
        int copy_time = time;
        Transform2C local;
        // The copy's own transform, colour and time are passed in for the blur group to set; a
        // copy it turns down adds neither a record nor anything to the box.
        if (!m_pBlur->eval_copy(k, local, record.color, copy_time))
            continue;
        // Declared inside the loop so that a missing parameter falls back to these neutral values
        // and not to those of the copy before.
        Vec2fC position(0.0f, 0.0f);
        Vec2fC pivot(0.0f, 0.0f);
        float rotation = 0.0f;
        Vec2fC scale(1.0f, 1.0f);
        Vec2fC shifts[4];
        value_at<Vector2ParameterC>(m_pTransform, POSITION, copy_time, position);
        value_at<Vector2ParameterC>(m_pTransform, PIVOT, copy_time, pivot);
        value_at<FloatParameterC>(m_pTransform, ROTATION, copy_time, rotation);
        value_at<Vector2ParameterC>(m_pTransform, SCALE, copy_time, scale);
        // The ids run from upper left clockwise, while the array runs from bottom left
        // counter-clockwise, hence the explicit index for each shift.
        value_at<Vector2ParameterC>(m_pTransform, BL_SHIFT, copy_time, shifts[0]);
        value_at<Vector2ParameterC>(m_pTransform, BR_SHIFT, copy_time, shifts[1]);
        value_at<Vector2ParameterC>(m_pTransform, UR_SHIFT, copy_time, shifts[2]);
        value_at<Vector2ParameterC>(m_pTransform, UL_SHIFT, copy_time, shifts[3]);

        Transform2C to_pivot;
        to_pivot.set_translation(pivot);
        Transform2C rotating;
        rotating.set_rotation(rotation * DEGREES_TO_RADIANS);
        Transform2C scaling;
        scaling.set_scale(scale);
        Transform2C moving;
        moving.set_translation(position);
        // The order of these products matters, since rotation, uneven scale and translation do not
        // commute. The member leaves out the copy's blur transform, and after the loop it holds
        // the value of the last accepted copy, the one with the lowest k.
        m_oTransform = to_pivot.multiply(rotating).multiply(scaling).multiply(moving);
        const Transform2C whole = local.multiply(m_oTransform);

        // Pass 0 fills the image corners 0 to 3 and pass 1 the border corners 4 to 7. With a half
        // width of 25 and a border size of 4, the left border corners start at x = -29 and the
        // right ones at 29, before shifts. With the border off, pass 1 repeats the image corners,
        // so the box does not grow.
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < 4; ++i) {
                Vec2fC p = base[i] + shifts[i];
                if (s == 1 && border)
                    p = base[i] + border_shifts[i] + shifts[i] + Vec2fC(d * OUT_X[i], d * OUT_Y[i]);
                // The limits are taken after the transform, so the box also encloses rotated and
                // scaled quads.
                const Vec2fC q = whole.transform(p);
                record.points[4 * s + i] = q;
                if (q.x < lo.x)
                    lo.x = q.x;
                if (q.y < lo.y)
                    lo.y = q.y;
                if (q.x > hi.x)
                    hi.x = q.x;
                if (q.y > hi.y)
                    hi.y = q.y;
            }
        }
        m_aCopies.push_back(record);
    }
    m_oBox = Box2fC(lo, hi);

    // A missing device list, driver or view all end in a null view, and the method returns before
    // the first OpenGL call.
    auto* driver = devices ? devices->get_by_class_id(ClassIdC(0, 10000)) : nullptr;
    auto* view = driver ? dynamic_cast<ViewAreaC*>(driver->query_interface(SUPER_CLASS_VIEW_AREA)) : nullptr;
    if (!view)
        return;
    // An empty or flat box would make the projection divide by zero: keep
    // the one that is set then.
    if (hi.x > lo.x && hi.y > lo.y)
        view->set_ortho(m_oBox, lo.x, hi.x, hi.y, lo.y, -1.0f, 1.0f);
    // A line or point mode left by earlier drawing would show the quads as outlines or dots.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // The border goes first so that the images land on top of it. Depth writes are off to keep it
    // from hiding them in the depth test.
    if (border) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_FALSE);
        glBegin(GL_QUADS);
        // One colour serves the borders of all copies; the copy colours apply to the image quads
        // only.
        const ColorC& c = m_pBorder->get_color();
        const GLfloat colour[4] = {c.r, c.g, c.b, c.a};
        glColor4fv(colour);
        for (const QuadRecordC& record : m_aCopies)
            for (int i = 4; i < 8; ++i)
                glVertex2f(record.points[i].x, record.points[i].y);
        glEnd();
    }

    // glClear obeys the write masks and the scissor test in force when it runs. Clearing before
    // apply_state means this group's mask and scissor settings do not yet affect it.
    m_pRender->clear_buffers();
    m_pRender->apply_state();

    if (image) {
        glEnable(GL_TEXTURE_2D);
        // The driver cannot be null here, because the view was obtained from it.
        image->bind_texture(static_cast<GraphicsDriverC*>(driver), m_iFilterMode != 0 ? 0x30 : 0x50);
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    // By default the whole image is spread over the quad, with (0, 0) at the bottom left corner.
    Vec2fC tex[4] = {Vec2fC(0.0f, 0.0f), Vec2fC(1.0f, 0.0f), Vec2fC(1.0f, 1.0f), Vec2fC(0.0f, 1.0f)};
    FileHandleC* maps_file = nullptr;
    int maps_time = 0;
    value_at<FileParameterC>(m_pAttributes, ImageAttributesParamGroupC::IMAGE_MAPS, time, maps_file, maps_time);
    auto* maps = maps_file ? dynamic_cast<ImageMapImportableI*>(maps_file->get_importable()) : nullptr;
    // The image is required as well, since the map corners are in its pixels and are divided by
    // its size: x = 64 in an image 256 wide gives 0.25.
    if (maps && m_iSelection != -1 && image) {
        uint16_t corners[8] = {};
        maps->get_map_corners(static_cast<uint16_t>(m_iSelection), corners);
        for (int i = 0; i < 4; ++i)
            tex[i] = Vec2fC(static_cast<float>(corners[2 * i]) / image_width,
                            static_cast<float>(corners[2 * i + 1]) / image_height);
    }

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glBegin(GL_QUADS);
    // Colour is set for each copy because the blur group may have changed it from the fill colour.
    for (const QuadRecordC& record : m_aCopies) {
        const GLfloat colour[4] = {record.color.r, record.color.g, record.color.b, record.color.a};
        glColor4fv(colour);
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(tex[i].x, tex[i].y);
            glVertex2f(record.points[i].x, record.points[i].y);
        }
    }
    glEnd();
    // Keeps later drawing from being textured by accident; the settings made by apply_state stay
    // in force.
    glDisable(GL_TEXTURE_2D);
}
