/*
 * Runs read_document over hand-made chunk sequences and checks its result code, the objects it
 * filled, the texts it collected and its progress calls. LoadC owns everything a load fills and
 * keeps the reader's error list apart from the boxes written to standard error. LinkedSceneC saves
 * links with chosen table indices, so that a test can follow a number from the file to the entry
 * it ends up at. Each load gets a fresh LoadC, because errors and devices would otherwise carry
 * over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/document_reader.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/file_handle.h"
#include "tests/player/document/fake_classes.h"
#include "tests/player/runtime/document_builder.h"

namespace {

// The progress callback is a plain function without a context argument, so its record has to be
// reachable from outside LoadC. Each load clears it.
std::vector<float>& progress_calls()
{
    static std::vector<float> calls;
    return calls;
}

void record_progress(float progress) { progress_calls().push_back(progress); }

// What read_document fills, and the box lines it wrote.
struct LoadC {
    // Returns -1 if the signature or the data cannot be opened, and then fills nothing. Otherwise
    // the result is that of read_document. Errors are appended and not cleared, so use one LoadC
    // per load.
    int load(const std::vector<uint8_t>& bytes)
    {
        progress_calls().clear();
        MemChunkReaderC reader(&classes.registry);
        if (reader.open_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), DOCUMENT_SIGNATURE,
                               DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK)
            return -1;
        DocumentTargetC target;
        target.m_pScene = &scene;
        target.m_pFileList = &files;
        target.m_pDevices = &devices;
        target.m_pMusicFileName = &music;
        target.m_pDeviceName = &device_name;
        target.m_pDefaultDevice = &default_device;
        target.m_pProgress = record_progress;
        testing::internal::CaptureStderr();
        const int result = read_document(&reader, target);
        boxes = testing::internal::GetCapturedStderr();
        // Copied into strings here because the reader that holds the texts is local and ends with
        // this call.
        for (int i = 0; i < reader.get_error_count(); ++i)
            errors.push_back(reader.get_error_text(i));
        return result;
    }

    // Declared first and so destroyed last: the class descriptors outlive the scene, files and
    // devices whose objects were created through them.
    FakeClassesC classes;
    SceneC scene;
    FileListC files;
    DeviceRegistryC devices;
    // A value no document here contains, so a test can tell a name that was left alone from one
    // that was read as empty.
    std::string music = "before";
    std::string device_name;
    ClassIdC default_device;
    std::vector<std::string> errors;
    std::string boxes;
};

// A scene whose only layer holds one effect per link, each linking the file
// entry of that index.
struct LinkedSceneC {
    explicit LinkedSceneC(std::vector<int> indices)
    {
        LayerC* layer = LayerC::create_layer(nullptr);
        for (size_t i = 0; i < indices.size(); ++i) {
            // This handle is in no file list. Only its save index reaches the document, and that
            // may be a number for which the table has no entry.
            auto* target = new FileHandleC();
            target->set_importable(new FakeImageC("stand-in"));
            target->set_save_index(indices[i]);
            stand_ins.emplace_back(target);
            auto* effect = new FakeEffectC();
            effect->set_name(std::to_string(i).c_str());
            effect->picture()->set_value(0, target);
            layer->insert_effect(effect);
        }
        scene.add_layer(layer);
    }
    ~LinkedSceneC()
    {
        // The images are released while the handles that lead to them still exist. The handles go
        // afterwards, with stand_ins.
        for (auto& handle : stand_ins)
            DataObjectI::release(handle->get_importable());
    }

    SceneC scene;
    std::vector<OwnedObject<FileHandleC>> stand_ins;
};

// Looks at the first layer only and at time 0, which suits the constant links that LinkedSceneC
// makes.
FileHandleC* link_of(const SceneC& scene, int effect)
{
    auto* fake = static_cast<FakeEffectC*>(scene.get_layer(0)->get_effect(effect));
    return fake->picture()->get_file(0);
}

TEST(ReadDocument, SkipsWhatThePlayerDoesNotRead)
{
    // Has a name so that a scene chunk read by mistake would change the empty name of the loaded
    // scene.
    SceneC named;
    named.set_name("should not load");
    struct Case {
        const char* what;
        std::function<void(DocumentBuilderC&)> put;
    };
    // Each case puts in one chunk that must leave no trace. The versions 0x10002 and 0x20000 are
    // above DOC_VERSION and count as too new, even where the id is a known one.
    const Case cases[] = {
        {"0x3000", [](DocumentBuilderC& b) { b.chunk(0x3000, DOC_VERSION, {1, 2, 3}); }},
        {"0x6000", [](DocumentBuilderC& b) { b.chunk(0x6000, DOC_VERSION, {4}); }},
        {"unknown id", [](DocumentBuilderC& b) { b.chunk(0x7123, 1, {5, 6}); }},
        {"newer scene", [&](DocumentBuilderC& b) { b.scene(named, 0x10002); }},
        {"newer file entry", [](DocumentBuilderC& b) { b.image("x.png", 0, FAKE_IMAGE_CLASS, 0, 0x20000); }},
        {"newer music", [](DocumentBuilderC& b) { b.chunk(0x4000, 0x10002, {0x00410001}); }},
        {"newer device", [](DocumentBuilderC& b) { b.chunk(0x5000, 0x10002, {0x53, 1, 0}); }},
    };
    for (const Case& c : cases) {
        DocumentBuilderC b;
        // The device comes first because a document without one fails, which would hide what the
        // case is about.
        b.device();
        c.put(b);
        // Music follows the chunk under test, so its name arrives only if the reader skipped to
        // the right byte.
        b.music("song.mp3");
        LoadC load;
        EXPECT_EQ(load.load(b.finish()), CHUNK_OK) << c.what;
        EXPECT_EQ(load.files.get_file_count(), 0) << c.what;
        EXPECT_STREQ(load.scene.get_name(), "") << c.what;
        EXPECT_EQ(load.music, "song.mp3") << c.what;
        EXPECT_EQ(load.devices.get_device_count(), 1) << c.what;
        EXPECT_TRUE(load.errors.empty()) << c.what;
        // One call at the start and one after each of three chunks: a skipped chunk counts as
        // well.
        EXPECT_EQ(progress_calls().size(), 4u) << c.what;
    }
}

TEST(ReadDocument, PatchesFileIndicesToTheEntriesOfTheTable)
{
    // Index 3 is a folder; 42 lies beyond the table.
    LinkedSceneC linked({7, 3, 0, 42});
    DocumentBuilderC b;
    b.chunk(0x3000, DOC_VERSION, {9});
    b.image("e0.png", 100).image("e1.png").image("e2.png");
    b.chunk(0x6000, DOC_VERSION).device();
    b.folder("Pictures", 5);
    // The scene stands before e4 to e8, so entry 7 does not exist yet when its link is read. Links
    // can therefore be resolved only after the later file entries are in.
    b.scene(linked.scene);
    b.image("e4.png").chunk(0x7777, 1).image("e5.png");
    // An entry that is too new takes no index: e6 becomes 6 and e7 becomes 7. The chunks with
    // other ids do not count either.
    b.image("skipped.png", 0, FAKE_IMAGE_CLASS, 0, 0x10002);
    b.image("e6.png").music("m.mp3").image("e7.png", 700).image("e8.png");
    LoadC load;
    ASSERT_EQ(load.load(b.finish()), CHUNK_OK);
    ASSERT_EQ(load.files.get_file_count(), 9);
    // Effects load at the front: the last linked comes first.
    FileHandleC* seventh = link_of(load.scene, 3);
    ASSERT_NE(seventh, nullptr);
    EXPECT_STREQ(seventh->get_importable()->get_file_name(), "e7.png");
    EXPECT_EQ(seventh->get_file_id(), 700);
    EXPECT_EQ(link_of(load.scene, 2), load.files.get_file(3));
    EXPECT_TRUE(load.files.get_file(3)->is_folder());
    EXPECT_EQ(load.files.get_file(3)->get_file_id(), 5);
    EXPECT_EQ(link_of(load.scene, 1), load.files.get_file(0));
    EXPECT_EQ(link_of(load.scene, 0), nullptr);
    // An index beyond the table leaves a null link and one error text, but the load still returns
    // CHUNK_OK.
    EXPECT_EQ(load.errors, (std::vector<std::string>{"Load Doc: FileHandle patching failed."}));
    EXPECT_EQ(load.boxes, "");
}

TEST(ReadDocument, FileKeysArePatchedToo)
{
    SceneC scene;
    FileHandleC a, b;
    FakeImageC a_data("a"), b_data("b");
    a.set_importable(&a_data);
    b.set_importable(&b_data);
    // The indices are crossed, so the first key must end at the second image. A load that handed
    // out entries in the order of the keys would fail here.
    a.set_save_index(1);
    b.set_save_index(0);
    auto* effect = new FakeEffectC();
    effect->picture()->add_flags(ParameterI::FLAG_ANIMATED);
    effect->picture()->set_value(0, &a);
    effect->picture()->set_value(2048, &b);
    LayerC* layer = LayerC::create_layer(nullptr);
    layer->insert_effect(effect);
    scene.add_layer(layer);
    DocumentBuilderC doc;
    doc.device().image("first.png").image("second.png").scene(scene);
    LoadC load;
    ASSERT_EQ(load.load(doc.finish()), CHUNK_OK);
    FileParameterC* link = static_cast<FakeEffectC*>(load.scene.get_layer(0)->get_effect(0))->picture();
    // Time 100 lies between the keys at 0 and 2048 and gives the file of the first. Time 3000 is
    // past the last key and gives the file of the second.
    EXPECT_EQ(link->get_file(100), load.files.get_file(1));
    EXPECT_EQ(link->get_file(3000), load.files.get_file(0));
}

TEST(ReadDocument, ClassesThatCannotBeCreatedFailWithTheirTexts)
{
    struct Case {
        const char* what;
        std::function<void(DocumentBuilderC&)> put;
        std::string error;
    };
    const Case cases[] = {
        {"unknown importer",
         [](DocumentBuilderC& b) { b.image("pics/missing.png", 3, ClassIdC(0x1234, 0x5678)); },
         "- Load File: Importable pics/missing.png (0x00001234, 0x00005678) cannot be created. Propably missing "
         "DLL."},
        {"unknown device", [](DocumentBuilderC& b) { b.device(ClassIdC(0xdead, 2), "Fancy Device"); },
         "- Device driver: Device driver Fancy Device (0x0000dead, 0x00000002) cannot be created. Propably "
         "missing DLL."},
        {"effect as importer", [](DocumentBuilderC& b) { b.image("e.png", 3, FAKE_EFFECT_CLASS); },
         "- Load File: Importable e.png (0x00000052, 0x00000001) is not an importer class."},
        {"device as importer", [](DocumentBuilderC& b) { b.image("d.png", 3, FAKE_DEVICE_CLASS); },
         "- Load File: Importable d.png (0x00000053, 0x00000001) is not an importer class."},
        {"importer as device", [](DocumentBuilderC& b) { b.device(FAKE_IMAGE_CLASS, "Image"); },
         "- Device driver: Device driver Image (0x00000051, 0x00000001) is not a device driver class."},
    };
    for (const Case& c : cases) {
        DocumentBuilderC b;
        // The device and the first image show that what comes before the failure is kept. The
        // image after it shows that reading stops there.
        b.device().image("before.png");
        c.put(b);
        b.image("after.png");
        LoadC load;
        EXPECT_EQ(load.load(b.finish()), CHUNK_ERROR) << c.what;
        EXPECT_EQ(load.errors, (std::vector<std::string>{c.error})) << c.what;
        EXPECT_EQ(load.files.get_file_count(), 1) << c.what;
        // The class is refused by its type before an object is made. Neither the effect nor a
        // second device is created, so the device count stays at the one made for the leading
        // chunk.
        EXPECT_EQ(load.classes.effect.m_iCreated, 0) << c.what;
        EXPECT_EQ(load.classes.device.m_iCreated, 1) << c.what;
    }
}

TEST(ReadDocument, WithoutADeviceChunkTheDefaultDeviceIsMadeAndTheLoadFails)
{
    LoadC load;
    FakeClassDescC opengl(CLASS_ID_OPENGL_DRIVER, CLASS_TYPE_DEVICE_DRIVER, SUPER_CLASS_GRAPHICS_DRIVER,
                          [] { return new FakeDeviceC(CLASS_ID_OPENGL_DRIVER); });
    load.classes.registry.register_internal_class(&opengl);
    DocumentBuilderC b;
    b.image("a.png");
    // The default device is created and added, yet the load reports failure, and it does so with
    // no text in the error list.
    EXPECT_EQ(load.load(b.finish()), CHUNK_NONE);
    EXPECT_EQ(load.boxes, "Load Error: No default device driver.\n");
    ASSERT_EQ(load.devices.get_device_count(), 1);
    EXPECT_EQ(load.devices.get_device(0)->get_class_id(), CLASS_ID_OPENGL_DRIVER);
    EXPECT_TRUE(load.errors.empty());
    EXPECT_EQ(load.device_name, "OpenGL Device Driver");
    EXPECT_EQ(load.default_device, CLASS_ID_OPENGL_DRIVER);

    // Here no class is registered for the default driver, so the same bytes show the same box but
    // leave no device, and the error list says why.
    LoadC nothing;
    EXPECT_EQ(nothing.load(b.finish()), CHUNK_NONE);
    EXPECT_EQ(nothing.boxes, "Load Error: No default device driver.\n");
    EXPECT_EQ(nothing.devices.get_device_count(), 0);
    EXPECT_EQ(nothing.errors, (std::vector<std::string>{"Load Doc: Could not initialise graphics device."}));
}

TEST(ReadDocument, ADeviceThatIsNoGraphicsDriverStillNeedsTheDefault)
{
    LoadC load;
    // The class type is that of a device driver, but the super class is not the graphics one. The
    // device is loaded with its contents and kept, yet it does not count as the graphics device
    // that a load needs.
    FakeClassDescC view(ClassIdC(0x60, 1), CLASS_TYPE_DEVICE_DRIVER, SUPER_CLASS_VIEW_AREA,
                        [] { return new FakeDeviceC(ClassIdC(0x60, 1), SUPER_CLASS_VIEW_AREA); });
    load.classes.registry.register_internal_class(&view);
    DocumentBuilderC b;
    b.device(ClassIdC(0x60, 1), "View", 31);
    EXPECT_EQ(load.load(b.finish()), CHUNK_NONE);
    ASSERT_EQ(load.devices.get_device_count(), 1);
    EXPECT_EQ(static_cast<FakeDeviceC*>(load.devices.get_device(0))->m_iPayload, 31);
}

TEST(ReadDocument, ProgressRunsOnceBeforeAndOnceAfterEveryChunk)
{
    DocumentBuilderC b;
    b.chunk(0x3000, DOC_VERSION).chunk(0x6000, DOC_VERSION).music("m.mp3").device(FAKE_DEVICE_CLASS, "D", 9);
    for (int i = 0; i < 5; ++i)
        b.image(("f" + std::to_string(i)).c_str());
    SceneC scene;
    b.scene(scene);
    LoadC load;
    ASSERT_EQ(load.load(b.finish()), CHUNK_OK);
    const std::vector<float>& calls = progress_calls();
    // One call at the start plus ten chunks: the two without data, music, device, five images and
    // the scene.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls.front(), 0.0f);
    EXPECT_EQ(calls.back(), 1.0f);
    // Strictly rising, so a chunk that is skipped and holds only its header must still move the
    // progress forward.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i], calls[i - 1]);
    EXPECT_EQ(static_cast<FakeDeviceC*>(load.devices.get_device(0))->m_iPayload, 9);
}

TEST(ReadDocument, FileEntryVersions)
{
    DocumentBuilderC b;
    b.device();
    // The builder leaves out the id for this version, so the 0 passed here is never written and
    // the entry must load with -1.
    b.image("old.png", 0, FAKE_IMAGE_CLASS, 11, 0x10000);
    // A lower version number than the one above, yet it does store flags and id, so 21 must come
    // back.
    b.image("older.png", 21, FAKE_IMAGE_CLASS, 12, 0x00001);
    b.image("new.png", 22, FAKE_IMAGE_CLASS, 13);
    LoadC load;
    ASSERT_EQ(load.load(b.finish()), CHUNK_OK);
    ASSERT_EQ(load.files.get_file_count(), 3);
    const int ids[] = {-1, 21, 22};
    const int payloads[] = {11, 12, 13};
    for (int i = 0; i < 3; ++i) {
        FileHandleC* handle = load.files.get_file(i);
        EXPECT_EQ(handle->get_file_id(), ids[i]);
        EXPECT_EQ(handle->get_flags(), 0);
        EXPECT_EQ(static_cast<FakeImageC*>(handle->get_importable())->m_iPayload, payloads[i]);
    }
}

TEST(ReadDocument, MusicNameIsTakenOnlyWhenItWasRead)
{
    DocumentBuilderC b;
    b.device();
    // A string that claims more bytes than its chunk holds.
    b.chunk(0x4000, DOC_VERSION, {0x00000100});
    LoadC load;
    // The string fails to read, and the music name given by the caller must stay as it was.
    EXPECT_EQ(load.load(b.finish()), CHUNK_ERROR);
    EXPECT_EQ(load.music, "before");
}

TEST(ReadDocument, DataThatEndsEarlyFails)
{
    DocumentBuilderC empty;
    LoadC load;
    // A signature with no chunk behind it gives its own result code, not the one for a missing
    // device.
    EXPECT_EQ(load.load(empty.finish()), CHUNK_END_DATA);

    DocumentBuilderC cut;
    cut.device().image("a.png");
    std::vector<uint8_t> bytes = cut.finish();
    // Takes three bytes off the last chunk, whose header still states the full size and so points
    // past the end of the data.
    bytes.resize(bytes.size() - 3);
    LoadC short_load;
    EXPECT_EQ(short_load.load(bytes), CHUNK_ERROR);
}

TEST(ReadDocument, NothingToFillIsNothingOpen)
{
    DocumentBuilderC b;
    const auto bytes = b.device().finish();
    MemChunkReaderC reader;
    ASSERT_EQ(reader.open_memory(bytes.data(), uint32_t(bytes.size()), DOCUMENT_SIGNATURE,
                                 DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    // With its fields left at their defaults the target has nowhere to put a result. The data
    // itself opened without error, so the refusal comes from read_document.
    DocumentTargetC target;
    EXPECT_EQ(read_document(&reader, target), CHUNK_NONE);
}

}  // namespace
