/*
 * Supplies an image, an effect and a device that tests can create, save, load and copy, plus a
 * descriptor that makes such objects through a function. Images and effects write to one shared
 * log when they are initialized or destroyed, so ownership and call order can be read from it.
 * Both wrap their data in chunks and ignore chunk ids they do not know, while the device writes
 * its bare number. Heap objects are meant to be given up through DataObjectI::release, which
 * OwnedObject does at scope end.
 */
#pragma once
// Small classes of every kind a document names, for document tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/class_desc.h"
#include "player/sdk/device_part.h"
#include "player/sdk/effect.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/image_importable.h"
#include "player/sdk/param_list_group.h"

struct ReleaseDocObject {
    void operator()(DataObjectI* object) const { DataObjectI::release(object); }
};
template <typename T>
using OwnedObject = std::unique_ptr<T, ReleaseDocObject>;

// What fakes report as they are destroyed or called, in order.
inline std::vector<std::string>& fake_log()
{
    // One log serves the whole program and keeps its entries from test to test, so a test that
    // compares it must clear it first.
    static std::vector<std::string> log;
    return log;
}

constexpr ClassIdC FAKE_IMAGE_CLASS{0x51, 1};
constexpr ClassIdC FAKE_EFFECT_CLASS{0x52, 1};
constexpr ClassIdC FAKE_DEVICE_CLASS{0x53, 1};

// An image importable whose data is a number and a duration, stored in its
// own chunk 0x1000.
class FakeImageC : public ImageImportableI {
public:
    static constexpr uint32_t CHUNK_DATA = 0x1000;

    // file_name must not be null, because it goes straight into a std::string; import_file is the
    // place where null is accepted.
    explicit FakeImageC(const char* file_name = "", int duration = -1, ClassIdC class_id = FAKE_IMAGE_CLASS)
        : m_sFileName(file_name), m_iDuration(duration), m_oClassId(class_id)
    {
    }
    // Records only the source. Name, duration, payload and class id keep their member defaults
    // until copy or restore fills them, so the class id is not FAKE_IMAGE_CLASS yet.
    explicit FakeImageC(DocObjectI* source) { set_source(source); }
    // Logs the name held at destruction, so an image renamed by import_file appears under its new
    // name.
    ~FakeImageC() override { fake_log().push_back("image " + m_sFileName); }

    // Keeps the class id but none of the data: the new image has an empty name, duration -1 and
    // payload 0.
    FakeImageC* create() override { return new FakeImageC("", -1, m_oClassId); }
    DocObjectI* create_from(DocObjectI* source) override { return new FakeImageC(source); }
    void copy(const DocObjectI* other) override
    {
        // The cast gives null for a null pointer or another class, and the image then stays
        // unchanged. The settings for the properties call and its records are not copied.
        if (const auto* image = dynamic_cast<const FakeImageC*>(other)) {
            m_sFileName = image->m_sFileName;
            m_iDuration = image->m_iDuration;
            m_iPayload = image->m_iPayload;
            m_oClassId = image->m_oClassId;
        }
    }
    void restore(const DocObjectI* other) override { copy(other); }
    int save(ChunkWriterI* writer) override
    {
        ChunkFieldWriterC out(writer);
        writer->begin_chunk(CHUNK_DATA, 1);
        // load reads these three fields in the same order, so a change here needs the same change
        // there.
        out.string(m_sFileName, 1000)(int32_t(m_iDuration))(int32_t(m_iPayload));
        writer->end_chunk();
        return out.result();
    }
    int load(ChunkFileReaderC* reader) override
    {
        int result;
        // Chunks with other ids are opened and closed unread, so extra chunks do not make loading
        // fail.
        while ((result = reader->open_chunk()) == CHUNK_OK) {
            if (reader->get_chunk_id() == CHUNK_DATA) {
                ChunkFieldReaderC in(reader);
                in.string(m_sFileName, 1001)(m_iDuration)(m_iPayload);
                if (in.result() != CHUNK_OK)
                    return in.result();
            }
            result = reader->close_chunk();
            if (chunk_load_failed(result))
                return result;
        }
        // Running out of chunks is the normal end of the loop and counts as success; other results
        // go to the caller as they are.
        return result == CHUNK_END ? CHUNK_OK : result;
    }

    const char* get_file_name() override { return m_sFileName.c_str(); }
    bool import_file(const char* file_name, ImportHostI*) override
    {
        // Null becomes an empty name, since assigning a null pointer to a std::string is
        // undefined. No file is opened, and duration and payload stay as they were.
        m_sFileName = file_name ? file_name : "";
        return true;
    }
    bool show_properties(DeviceRegistryC* devices, TickClockC* time_context, void* host_files) override
    {
        // Keeps the arguments of each call, so a test can check both that the call happened and
        // which pointers reached it.
        m_aShown.push_back({devices, time_context, host_files});
        return m_bShowResult;
    }
    bool has_properties() override { return m_bHasProperties; }
    void initialize(int reason, DeviceRegistryC*, TickClockC*) override
    {
        fake_log().push_back("init image " + m_sFileName + " " + std::to_string(reason));
    }
    ClassIdC get_class_id() override { return m_oClassId; }
    const char* get_class_name() override { return "Fake Image"; }
    const char* get_info() override { return ""; }
    void update(int, DeviceRegistryC*, TickClockC*) override {}
    int get_duration(TickClockC*) override { return m_iDuration; }
    float get_start_time(TickClockC*) override { return 1.5f; }
    float get_end_time(TickClockC*) override { return 2.5f; }
    ClassIdC get_default_effect() override { return FAKE_EFFECT_CLASS; }
    float get_width() override { return 1.0f; }
    float get_height() override { return 1.0f; }
    int get_data_width() override { return 1; }
    int get_data_height() override { return 1; }
    // One pixel of 32 bits makes a row of 4 bytes, which is the size of the int32_t that save
    // writes for m_iPayload.
    int get_data_pitch() override { return 4; }
    int get_data_bpp() override { return 32; }
    // Points into the image itself, so it is valid only while the image lives, and writing through
    // it changes what save stores.
    void* get_data() override { return &m_iPayload; }
    void bind_texture(GraphicsDriverC*, int) override {}

    struct Shown {
        DeviceRegistryC* devices;
        TickClockC* time_context;
        void* host_files;
    };
    std::string m_sFileName;
    int m_iDuration = -1;
    int m_iPayload = 0;
    ClassIdC m_oClassId;
    bool m_bHasProperties = false;
    bool m_bShowResult = true;
    std::vector<Shown> m_aShown;
};

// An effect with one group: an animatable float (id 1) and a file link (id 2).
class FakeEffectC : public EffectI {
public:
    static constexpr uint32_t CHUNK_BASE = 0x1000;
    static constexpr int GROUP_ID = 1;
    // Comes to 0x2001 for group 1, which keeps it apart from CHUNK_BASE.
    static constexpr uint32_t CHUNK_GROUP = 0x2000 + GROUP_ID;

    explicit FakeEffectC(ClassIdC class_id = FAKE_EFFECT_CLASS) : m_oClassId(class_id)
    {
        m_pGroup = ParamListGroupC::create(this, "Settings", GROUP_ID);
        // size() and picture() look the parameters up by the ids 1 and 2 and cast without a check,
        // so id and parameter type must stay paired.
        m_pGroup->add_param(FloatParameterC::create(m_pGroup, "Size", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
        m_pGroup->add_param(FileParameterC::create(m_pGroup, "Picture", SuperClassIdC(), ClassIdC(), 2, 1, true));
    }
    // Leaves m_pGroup null. copy or restore has to supply a group before save, load, size or
    // picture is called, because they use it unchecked.
    explicit FakeEffectC(DocObjectI* source) : EffectI(source) {}
    ~FakeEffectC() override
    {
        // The name is read here while the EffectI part still exists; base destructors run after
        // this body.
        fake_log().push_back(std::string("effect ") + get_name());
        DataObjectI::release(m_pGroup);
    }

    FakeEffectC* create() override { return new FakeEffectC(m_oClassId); }
    DocObjectI* create_from(DocObjectI* source) override { return new FakeEffectC(source); }
    void copy(const DocObjectI* other) override { take_from(other, true); }
    void restore(const DocObjectI* other) override { take_from(other, false); }
    // Shared by copy and restore, which differ only in the flag. take_base handles the EffectI
    // part and returns the Take that then decides how the group is taken over, so it has to run
    // first.
    void take_from(const DocObjectI* other, bool copying)
    {
        if (const auto* effect = dynamic_cast<const FakeEffectC*>(other)) {
            const doc_ownership::Take take = take_base(*effect, copying);
            // The callback sets this effect as the group's parent, so the group does not go on
            // naming the effect it came from.
            m_pGroup = doc_ownership::take_part(take, *this, m_pGroup, effect->m_pGroup,
                                                [this](ParamGroupI* group) { group->set_parent(this); });
        }
    }
    int save(ChunkWriterI* writer) override
    {
        ChunkFieldWriterC out(writer);
        writer->begin_chunk(CHUNK_BASE, 1);
        // The result of the nested save is noted rather than returned at once, so end_chunk still
        // runs and the chunks stay paired.
        out.note(EffectI::save(writer));
        writer->end_chunk();
        writer->begin_chunk(CHUNK_GROUP, 1);
        out.note(m_pGroup->save(writer));
        writer->end_chunk();
        return out.result();
    }
    int load(ChunkFileReaderC* reader) override
    {
        // The chunk id alone picks the loader, so the order of the two chunks does not matter. A
        // missing group chunk leaves the group's current values, and an unknown id returns
        // CHUNK_OK.
        return load_chunk_level(reader, [&](uint32_t id, uint32_t) -> int {
            if (id == CHUNK_BASE)
                return EffectI::load(reader);
            if (id == CHUNK_GROUP)
                return m_pGroup->load(reader);
            return CHUNK_OK;
        });
    }

    int get_gizmo_count() override { return 1; }
    ParamGroupI* get_gizmo(int index) override { return index == 0 ? m_pGroup : nullptr; }
    ClassIdC get_class_id() override { return m_oClassId; }
    const char* get_class_name() override { return "Fake Effect"; }
    void set_position_range(const Vec2fC*, const Vec2fC*) override {}
    ParameterI* get_transform_param(int) override { return nullptr; }
    bool hit_test(const Vec2fC*) override { return false; }
    void initialize(int reason, DeviceRegistryC*, TickClockC*) override
    {
        fake_log().push_back(std::string("init effect ") + get_name() + " " + std::to_string(reason));
    }
    void do_frame(int, DeviceRegistryC*, TickClockC*) override {}
    Box2fC get_bbox() override { return Box2fC(); }
    const Transform2C* get_transform() override { return &m_oTransform; }

    FloatParameterC* size() const { return static_cast<FloatParameterC*>(m_pGroup->find_param(1)); }
    FileParameterC* picture() const { return static_cast<FileParameterC*>(m_pGroup->find_param(2)); }

private:
    ClassIdC m_oClassId;
    // Owned by the effect and released in its destructor.
    ParamListGroupC* m_pGroup = nullptr;
    Transform2C m_oTransform;
};

// A device whose data is one number.
class FakeDeviceC : public DevicePartC {
public:
    explicit FakeDeviceC(ClassIdC class_id = FAKE_DEVICE_CLASS,
                         SuperClassIdC super_class = SUPER_CLASS_GRAPHICS_DRIVER)
        : m_oClassId(class_id), m_oSuperClass(super_class)
    {
    }
    // Passes on both ids but not the payload, which starts at 0 again.
    DataObjectI* create() override { return new FakeDeviceC(m_oClassId, m_oSuperClass); }
    SuperClassIdC get_super_class_id() override { return m_oSuperClass; }
    ClassIdC get_class_id() override { return m_oClassId; }
    const char* get_class_name() override { return "Fake Device"; }
    // Writes exactly four bytes with no chunk around them, so the caller provides the chunk and
    // load must read the same size.
    int save(ChunkWriterI* writer) override { return writer->write(&m_iPayload, sizeof(m_iPayload)); }
    int load(ChunkFileReaderC* reader) override { return reader->read(&m_iPayload, sizeof(m_iPayload)); }

    int32_t m_iPayload = 0;

private:
    ClassIdC m_oClassId;
    SuperClassIdC m_oSuperClass;
};

// A static-style descriptor that makes objects through a function.
class FakeClassDescC : public PluginClass::ClassDescC {
public:
    FakeClassDescC(ClassIdC class_id, int class_type, SuperClassIdC super_class,
                   std::function<DataObjectI*()> make)
        : m_oClassId(class_id), m_iType(class_type), m_oSuperClass(super_class), m_make(std::move(make))
    {
    }
    DataObjectI* create() override
    {
        // Counts calls, not objects: the number rises even when there is no function and the
        // result is null.
        ++m_iCreated;
        // Calling an empty std::function would throw, so it is tested first.
        return m_make ? m_make() : nullptr;
    }
    int get_class_type() const override { return m_iType; }
    ClassIdC get_class_id() const override { return m_oClassId; }
    SuperClassIdC get_super_class_id() const override { return m_oSuperClass; }
    const char* get_name() const override { return "Fake"; }
    const char* get_description() const override { return ""; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return ""; }

    int m_iCreated = 0;

private:
    ClassIdC m_oClassId;
    int m_iType;
    SuperClassIdC m_oSuperClass;
    std::function<DataObjectI*()> m_make;
};
