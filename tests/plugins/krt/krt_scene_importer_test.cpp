/*
 * Tests a scene importer by building small scene graphs in memory, streaming them to bytes,
 * wrapping the bytes in document entries and loading those. The checks then look at the root, the
 * camera list, the header words, the file name and the error texts. Damaged entries come from the
 * same helpers, through a false byte count, a cut stream or hand-written records. A few tests go
 * round the document loader: one imports from a temporary file, another drives the reader itself
 * to see its error list. Several also check that no host context is left behind after a load or
 * save.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "platform/debug_output.h"
#include "player/sdk/tick_clock.h"
#include "plugins/krt/krt_scene_desc.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/player/sdk/chunk_fixture.h"

namespace {

// Hands back its argument with the type unchanged, so an object can be named inside the expression
// that creates or attaches it.
template <class T>
T* named(T* pObject, const char* sName)
{
    pObject->SetName(sName);
    return pObject;
}

TsgTriMesh* new_mesh()
{
    // The smallest useful mesh: three points and one triangle over indices 0, 1 and 2, with null
    // for the other arrays.
    auto* pPoints = new TsgSmartVector3fDataContainer;
    pPoints->GetArray() = {TsgVector3f(0, 0, 0), TsgVector3f(1, 0, 0), TsgVector3f(0, 1, 0)};
    auto* pIndices = new TsgSmartIntDataContainer;
    pIndices->GetArray() = {0, 1, 2};
    return named(new TsgTriMesh(3, pPoints, nullptr, nullptr, nullptr, 1, pIndices, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
                 "Mesh");
}

// root
//   group
//     camera "Outer"
//       camera "Inner"
//     mesh
//   camera "Side"
TsgSmartPointer<TsgNode> make_scene()
{
    // The smart pointer keeps the root alive through the return; the raw pointers below are held
    // by the nodes they get attached to.
    TsgSmartPointer<TsgNode> spRoot = named(new TsgNode, "Root");
    auto* pGroup = named(new TsgNode, "Group");
    auto* pOuter = named(new TsgCameraNode(new TsgCamera), "Outer");
    // The order of attachment matters: the tests expect the cameras as Outer, Inner, Side, a
    // parent before its child and the group's subtree before its sibling.
    pOuter->AttachChild(named(new TsgCameraNode(new TsgCamera), "Inner"));
    pGroup->AttachChild(pOuter);
    pGroup->AttachChild(new_mesh());
    spRoot->AttachChild(pGroup);
    spRoot->AttachChild(named(new TsgCameraNode(new TsgCamera), "Side"));
    return spRoot;
}

std::vector<uint8_t> stream_bytes(TsgObject* pTop)
{
    // Holds a reference during the save, so an object passed in without an owner is released on
    // return, while one held elsewhere lives on. A null top gives a stream with nothing inserted.
    TsgSmartPointer<TsgObject> spKeep = pTop;
    TsgStream stream;
    if (pTop)
        stream.Insert(pTop);
    std::vector<uint8_t> aBytes;
    EXPECT_TRUE(stream.SaveToBuffer(aBytes));
    return aBytes;
}

// A file entry as the document holds it: the header chunk and, when given,
// the stream chunk with `claimed` as its byte count.
std::vector<uint8_t> file_entry(const char* name, const int32_t (&words)[4], const std::vector<uint8_t>* stream,
                                int64_t claimed = -1)
{
    ChunkFixtureC fixture;
    fixture.begin(0x1000, 104).text(name);
    for (int32_t word : words)
        fixture.i32(word);
    fixture.end();
    if (stream) {
        // The count is written apart from the bytes, so a test can claim more than the chunk
        // holds. A negative value selects the true size.
        fixture.begin(0x2000, 104).put(static_cast<uint32_t>(claimed < 0 ? stream->size() : claimed));
        fixture.writer()->write(stream->data(), static_cast<uint32_t>(stream->size()));
        fixture.end();
    }
    return fixture.finish();
}

std::vector<std::string> camera_names(const KrtSceneImporterC& importer)
{
    std::vector<std::string> aNames;
    for (int i = 0; i < importer.get_camera_count(); ++i)
        aNames.push_back(importer.get_camera_node(i)->GetName());
    return aNames;
}

// Streams the loaded graph again; when the result equals the bytes that were loaded, nothing was
// lost, added or reordered on the way.
std::vector<uint8_t> root_bytes(KrtSceneImporterC& importer) { return stream_bytes(importer.get_root()->Get()); }

TEST(KrtSceneDesc, DescribesTheImporterClass)
{
    PluginClass::ClassDescC* desc = krt_importer_class_desc();
    // A second call must return the same descriptor, not a new one.
    ASSERT_EQ(desc, krt_importer_class_desc());
    EXPECT_EQ(desc->get_class_type(), CLASS_TYPE_IMPORTER);
    EXPECT_EQ(desc->get_class_id(), ClassIdC(0x66600009, 0x10));
    EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(0x2000000));
    EXPECT_STREQ(desc->get_name(), "OKT KRT Scene");
    EXPECT_STREQ(desc->get_description(), "OKT KRT Scene Importer");
    EXPECT_EQ(desc->get_extension_count(), 1);
    EXPECT_STREQ(desc->get_extension(0), "krt");
    // One past the last extension gives null, and one past the last device below gives a default
    // id, so running off the end can be detected.
    EXPECT_EQ(desc->get_extension(1), nullptr);
    EXPECT_EQ(desc->get_required_device_count(), 1);
    EXPECT_EQ(desc->get_required_device(0), ClassIdC(0, 10000));
    EXPECT_EQ(desc->get_required_device(1), ClassIdC());

    // The descriptor creates through the base interface, and the dynamic cast proves which class
    // came out. The object is given back with release(), not delete.
    DataObjectI* object = desc->create();
    auto* importer = dynamic_cast<KrtSceneImporterC*>(object);
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->get_class_id(), desc->get_class_id());
    EXPECT_EQ(importer->get_default_effect(), ClassIdC(0x6660000A, 0x10));
    object->release();
}

TEST(KrtSceneImporter, LoadsTheSceneAndListsItsCamerasParentFirst)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::vector<uint8_t> aStream = stream_bytes(spScene.Get());
    // Four different values, so that two words swapped in the load or in the getter would show.
    const int32_t words[4] = {30, 7, 10, 70};
    KrtSceneImporterC importer;
    ASSERT_EQ(load_document(file_entry("scenes/harbour.krt", words, &aStream), &importer), 0);

    ASSERT_TRUE(*importer.get_root());
    // The load must build a new graph and not hand back the one that was streamed.
    EXPECT_NE(importer.get_root()->Get(), spScene.Get());
    EXPECT_STREQ(importer.get_root()->Get()->GetName(), "Root");
    EXPECT_EQ(camera_names(importer), (std::vector<std::string>{"Outer", "Inner", "Side"}));
    // An index past the end or below zero returns null.
    EXPECT_EQ(importer.get_camera_node(3), nullptr);
    EXPECT_EQ(importer.get_camera_node(-1), nullptr);
    EXPECT_STREQ(importer.get_file_name(), "scenes/harbour.krt");
    int32_t got[4] = {};
    importer.get_header_words(&got[0], &got[1], &got[2], &got[3]);
    EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(words, words + 4));
    EXPECT_EQ(root_bytes(importer), aStream);
    EXPECT_EQ(host_context_top(), nullptr);
}

TEST(KrtSceneImporter, SavedEntryLoadsBackTheSameScene)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::vector<uint8_t> aStream = stream_bytes(spScene.Get());
    // At 300 characters the name is longer than what the importer keeps: the first 255 survive.
    const std::string long_name(300, 'n');
    const int32_t words[4] = {25, -3, 0, 250};
    KrtSceneImporterC first;
    ASSERT_EQ(load_document(file_entry(long_name.c_str(), words, &aStream), &first), 0);
    EXPECT_EQ(std::string(first.get_file_name()), long_name.substr(0, 255));

    // Starts at -1, so the 0 expected below has to come from the save.
    int saved = -1;
    const std::vector<uint8_t> aEntry = save_document(&first, &saved);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(host_context_top(), nullptr);

    KrtSceneImporterC second;
    ASSERT_EQ(load_document(aEntry, &second), 0);
    // The name was already cut to 255 characters by the first load, and the second trip must not
    // shorten it further.
    EXPECT_EQ(std::string(second.get_file_name()), long_name.substr(0, 255));
    int32_t got[4] = {};
    second.get_header_words(&got[0], &got[1], &got[2], &got[3]);
    EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(words, words + 4));
    EXPECT_EQ(root_bytes(second), aStream);
    EXPECT_EQ(camera_names(second), camera_names(first));
}

TEST(KrtSceneImporter, ChoosesTheRootFromTheFirstTopLevelObjectOnly)
{
    // A camera node as root: only the cameras below it are listed.
    TsgSmartPointer<TsgCameraNode> spCameraRoot = named(new TsgCameraNode(new TsgCamera), "Top");
    spCameraRoot->AttachChild(named(new TsgCameraNode(new TsgCamera), "Below"));
    // A camera (not a node) first, a node second: no root.
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    TsgSmartPointer<TsgNode> spNode = named(new TsgNode, "Second");
    // The order of insertion is the point here: the camera is the first top-level object, and the
    // node after it must not be taken as the root in its place.
    TsgStream both;
    both.Insert(spCamera.Get());
    both.Insert(spNode.Get());
    std::vector<uint8_t> aBoth;
    ASSERT_TRUE(both.SaveToBuffer(aBoth));

    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        const char* root;
        std::vector<std::string> cameras;
    };
    // The empty stream still gets a data chunk, with a count of 0, unlike an entry that has no
    // such chunk. Both load without error and without a root.
    const Case cases[] = {
        {"camera node", stream_bytes(spCameraRoot.Get()), "Top", {"Below"}},
        {"not a node first", aBoth, nullptr, {}},
        {"empty stream", {}, nullptr, {}},
    };
    const int32_t words[4] = {};
    for (const Case& c : cases) {
        KrtSceneImporterC importer;
        EXPECT_EQ(load_document(file_entry("x", words, &c.stream), &importer), 0) << c.name;
        if (c.root) {
            ASSERT_TRUE(*importer.get_root()) << c.name;
            EXPECT_STREQ(importer.get_root()->Get()->GetName(), c.root) << c.name;
        } else {
            EXPECT_FALSE(*importer.get_root()) << c.name;
        }
        EXPECT_EQ(camera_names(importer), c.cameras) << c.name;
    }
}

TEST(KrtSceneImporter, AnEntryWithoutAStreamLoadsEmpty)
{
    const int32_t words[4] = {1, 2, 3, 4};
    KrtSceneImporterC importer;
    EXPECT_EQ(load_document(file_entry("only header", words, nullptr), &importer), 0);
    EXPECT_FALSE(*importer.get_root());
    EXPECT_EQ(importer.get_camera_count(), 0);
    // With no root the info text is still complete, with zeros throughout.
    EXPECT_STREQ(importer.get_info(), "0 nodes | disk 0.00KB | mem 0.00KB");
}

TEST(KrtSceneImporter, InfoCountsTheNodesBelowTheRoot)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::vector<uint8_t> aStream = stream_bytes(spScene.Get());
    const int32_t words[4] = {};
    KrtSceneImporterC importer;
    ASSERT_EQ(load_document(file_entry("x", words, &aStream), &importer), 0);
    // Group, Outer, Inner, the mesh and Side make five; the root itself is not counted.
    EXPECT_EQ(importer.count_scene_nodes(), 5);
    int nodes = -1;
    float disk = -1.0f;
    float mem = -1.0f;
    // A result of 3 means that the three numbers were all parsed; with fewer, some would still
    // hold their starting -1 and the checks below would mislead.
    ASSERT_EQ(std::sscanf(importer.get_info(), "%d nodes | disk %fKB | mem %fKB", &nodes, &disk, &mem), 3);
    EXPECT_EQ(nodes, 5);
    TsgStream stream;
    stream.Insert(importer.get_root()->Get());
    // The text has two decimals, so rounding can move the value by up to 0.005: 1500 bytes are
    // 1.4648 KB and print as 1.46. The tolerance of 0.006 leaves a little room for float error.
    EXPECT_NEAR(disk, static_cast<float>(stream.GetStreamedSize()) / 1024.0f, 0.006f);
    EXPECT_GT(mem, 0.0f);
}

TEST(KrtSceneImporter, BadStreamChunksFailCleanly)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::vector<uint8_t> aStream = stream_bytes(spScene.Get());
    const int32_t words[4] = {};
    struct Case {
        const char* name;
        std::vector<uint8_t> entry;
        int result;
    };
    // This half gets a truthful byte count, so the chunk itself reads well and the failure has to
    // come from the stream loader, with its own code.
    const std::vector<uint8_t> aHalf(aStream.begin(), aStream.begin() + static_cast<std::ptrdiff_t>(aStream.size() / 2));
    // The claimed count is 64 bits wide so that 0xfffffff0 stays positive; in a signed 32-bit
    // value it would be -16 and select the true size instead.
    const Case cases[] = {
        {"count past the chunk", file_entry("x", words, &aStream, static_cast<int64_t>(aStream.size()) + 1), CHUNK_ERROR},
        {"huge count", file_entry("x", words, &aStream, 0xfffffff0u), CHUNK_ERROR},
        {"half a stream", file_entry("x", words, &aHalf), KrtSceneImporterC::LOAD_STREAM_FAILED},
    };
    for (const Case& c : cases) {
        KrtSceneImporterC importer;
        EXPECT_EQ(load_document(c.entry, &importer), c.result) << c.name;
        EXPECT_EQ(host_context_top(), nullptr) << c.name;
        // Reading the names touches any camera still listed after the failure, so a list that
        // pointed into a freed graph would have a chance to show itself.
        for (int i = 0; i < importer.get_camera_count(); ++i)
            EXPECT_NE(importer.get_camera_node(i)->GetName(), nullptr) << c.name;
    }
}

// The hook passes its user pointer back unchanged; here it is the string that collects the text,
// appended to because output may arrive in several calls.
void keep_debug_text(const char* text, void* user) { *static_cast<std::string*>(user) += text; }

// A stream that fails to load fails the load with its own code and leaves
// the scene without it; one text in the load's error list (what the
// document's failure report shows) and one line on the debug output say
// which file and which record.
TEST(KrtSceneImporter, AFailedStreamNamesTheFileAndTheFirstFailingRecord)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::vector<uint8_t> aStream = stream_bytes(spScene.Get());
    // A whole good scene followed by a record of an unknown class, so the failure must be reported
    // at the byte where the good part ends.
    std::vector<uint8_t> aThenUnknown = aStream;
    const std::vector<uint8_t> aUnknown = StreamBytes().TopLevel().Str("TsgNoSuchClass").bytes();
    aThenUnknown.insert(aThenUnknown.end(), aUnknown.begin(), aUnknown.end());
    // The record stops after the part shared by all objects, leaving out the mesh's own data.
    std::vector<uint8_t> aCutMesh = StreamBytes().Object("TsgTriMesh", 0x10, "Mesh").bytes();
    const int32_t words[4] = {};
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        std::string text;  // as a pattern; empty: the load succeeds, no text
    };
    // Dots and brackets are escaped because the texts are used as patterns. The byte named is
    // where the failing record starts, not where reading stopped: the cut mesh fails further in
    // and is still reported at byte 0.
    const Case cases[] = {
        {"a good stream", aStream, ""},
        {"an unknown class first", StreamBytes().Str("TsgNoSuchClass").U32(1).bytes(),
         "KRT scene 'scenes/pier\\.krt': its stream failed to load at record 1 \\(TsgNoSuchClass\\) at byte 0"},
        {"a top-level marker and no class", StreamBytes().TopLevel().I32(0).bytes(),
         "KRT scene 'scenes/pier\\.krt': its stream failed to load at record 1 \\(no class name\\) at byte 0"},
        {"an unknown class after a good scene", aThenUnknown,
         "KRT scene 'scenes/pier\\.krt': its stream failed to load at record [0-9]+ \\(TsgNoSuchClass\\) at byte " +
             std::to_string(aStream.size())},
        {"a mesh cut after its object part", aCutMesh,
         "KRT scene 'scenes/pier\\.krt': its stream failed to load at record 1 \\(TsgTriMesh\\) at byte 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        // The hook is global and points at a local string, so it is taken off straight after the
        // load, before any assertion can leave the loop body and destroy the string.
        dusk_set_debug_output_hook(keep_debug_text, &text);
        KrtSceneImporterC importer;
        // The reader is made here and not inside load_document() because its error list is needed
        // after the load.
        FixtureReaderC reader(file_entry("scenes/pier.krt", words, &c.stream));
        ASSERT_EQ(reader.open_result(), CHUNK_OK);
        const int result = importer.load(&reader);
        dusk_set_debug_output_hook(nullptr, nullptr);
        if (c.text.empty()) {
            EXPECT_EQ(result, CHUNK_OK);
            EXPECT_TRUE(*importer.get_root());
            EXPECT_EQ(reader.get_error_count(), 0);
            // Looks just for the importer's own prefix, since other code may write to the debug
            // output too.
            EXPECT_EQ(text.find("KRT scene"), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(result, KrtSceneImporterC::LOAD_STREAM_FAILED);
        EXPECT_FALSE(*importer.get_root());
        EXPECT_EQ(importer.get_camera_count(), 0);
        EXPECT_EQ(host_context_top(), nullptr);
        ASSERT_EQ(reader.get_error_count(), 1);
        // The list entry must match as a whole, with its leading dash, while the debug output is
        // searched, as it may hold other lines.
        EXPECT_TRUE(std::regex_match(reader.get_error_text(0), std::regex("- " + c.text))) << reader.get_error_text(0);
        EXPECT_TRUE(std::regex_search(text, std::regex(c.text + "\n"))) << text;
        // The first and last occurrence are at the same place only when there is exactly one.
        EXPECT_EQ(text.find("KRT scene"), text.rfind("KRT scene")) << "one line: " << text;
    }
}

// Every cut of a stream either ends between whole records (the scene loads
// with what they hold) or fails the load with the stream's code, never
// reading past the cut; a failed one keeps no root.
TEST(KrtSceneImporter, EveryCutOfAStreamLoadsOrFailsWithoutReadingPastIt)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::vector<uint8_t> aStream = stream_bytes(spScene.Get());
    const int32_t words[4] = {};
    int failed = 0;
    // Starts with an empty stream. A step of 7 shares no factor with 4 or 8, so the cuts drift
    // through different positions within fields of those sizes.
    for (size_t keep = 0; keep < aStream.size(); keep += 7) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> aCut(aStream.begin(), aStream.begin() + static_cast<std::ptrdiff_t>(keep));
        KrtSceneImporterC importer;
        const int result = load_document(file_entry("x", words, &aCut), &importer);
        if (result == KrtSceneImporterC::LOAD_STREAM_FAILED) {
            ++failed;
            EXPECT_FALSE(*importer.get_root());
            EXPECT_EQ(importer.get_camera_count(), 0);
        } else {
            EXPECT_EQ(result, CHUNK_OK);
        }
    }
    // Keeps the loop from passing when nearly everything loads: for a stream of 700 bytes there
    // are 100 cuts, and more than 50 of them must fail.
    EXPECT_GT(failed, static_cast<int>(aStream.size() / 7) / 2) << "most cuts fall inside a record";
}

TEST(KrtSceneImporter, ReloadReplacesTheSceneAndItsCameras)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::vector<uint8_t> aStream = stream_bytes(spScene.Get());
    const int32_t words[4] = {};
    KrtSceneImporterC importer;
    ASSERT_EQ(load_document(file_entry("x", words, &aStream), &importer), 0);
    // Makes sure there are cameras to lose; without this the final check for 0 could pass on an
    // importer that never listed any.
    ASSERT_EQ(importer.get_camera_count(), 3);
    // The second entry fails inside its stream chunk: the old graph is gone,
    // and so are the cameras that lived in it.
    EXPECT_EQ(load_document(file_entry("x", words, &aStream, 1u << 20), &importer), CHUNK_ERROR);
    EXPECT_FALSE(*importer.get_root());
    EXPECT_EQ(importer.get_camera_count(), 0);
}

TEST(KrtSceneImporter, ImportsASceneFile)
{
    TsgSmartPointer<TsgNode> spScene = make_scene();
    const std::string path = testing::TempDir() + "krt_import_scene.krt";
    {
        // The inner scope destroys the stream before the importer opens the same file.
        TsgStream stream;
        stream.Insert(spScene.Get());
        ASSERT_TRUE(stream.SaveToFile(path.c_str()));
    }
    const int32_t words[4] = {30, 1, 2, 3};
    // The importer starts with a name and header words but no scene, so what is found after the
    // import can be told apart from what was there before.
    const std::vector<uint8_t> aNone;
    KrtSceneImporterC importer;
    ASSERT_EQ(load_document(file_entry("old", words, &aNone), &importer), 0);

    ASSERT_TRUE(importer.import_file(path.c_str(), nullptr));
    EXPECT_EQ(host_context_top(), nullptr);
    EXPECT_EQ(std::string(importer.get_file_name()), path);
    EXPECT_EQ(camera_names(importer), (std::vector<std::string>{"Outer", "Inner", "Side"}));
    int32_t got[4] = {};
    importer.get_header_words(&got[0], &got[1], &got[2], &got[3]);
    // Importing replaces the name and the scene but leaves the header words from the earlier entry
    // as they were.
    EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(words, words + 4));

    EXPECT_FALSE(importer.import_file((path + ".missing").c_str(), nullptr));
    // A failed import still takes the new name and drops the old scene, so the importer does not
    // fall back to its previous state.
    EXPECT_EQ(std::string(importer.get_file_name()), path + ".missing");
    EXPECT_FALSE(*importer.get_root());
    EXPECT_EQ(importer.get_camera_count(), 0);
    std::remove(path.c_str());
}

// A reload that brings no scene lets the previous one go whole: no object
// its load made stays live, with or without a root to reach it.
TEST(KrtSceneImporter, AReloadWithoutASceneKeepsNothingOfThePreviousOne)
{
    // The scene is a temporary that dies at the end of this statement, so none of its objects are
    // in the live counts taken below.
    const std::vector<uint8_t> aStream = stream_bytes(make_scene().Get());
    const std::string path = testing::TempDir() + "krt_reload_scene.krt";
    // A file left over from an earlier run would turn the missing-file case into a successful
    // import.
    std::remove(path.c_str());
    const int32_t words[4] = {};
    struct Case {
        const char* name;
        std::function<void(KrtSceneImporterC&)> reload;
    };
    const Case cases[] = {
        {"a missing file",
         [&](KrtSceneImporterC& importer) { EXPECT_FALSE(importer.import_file(path.c_str(), nullptr)); }},
        {"an entry without a stream",
         [&](KrtSceneImporterC& importer) { EXPECT_EQ(load_document(file_entry("x", words, nullptr), &importer), 0); }},
        {"a stream chunk cut short",
         [&](KrtSceneImporterC& importer) {
             EXPECT_EQ(load_document(file_entry("x", words, &aStream, 1u << 20), &importer), CHUNK_ERROR);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The baseline is taken before the importer exists, so whatever its load creates counts on
        // top of it.
        const int live = TsgObject::GetLiveCount();
        KrtSceneImporterC importer;
        ASSERT_EQ(load_document(file_entry("x", words, &aStream), &importer), 0);
        // Shows that the load did create objects; otherwise the comparison at the end would prove
        // nothing.
        ASSERT_GT(TsgObject::GetLiveCount(), live);
        c.reload(importer);
        EXPECT_FALSE(*importer.get_root());
        EXPECT_EQ(importer.get_camera_count(), 0);
        // The importer is still alive at this point, so a return to the baseline is the work of
        // the reload and not of the destructor.
        EXPECT_EQ(TsgObject::GetLiveCount(), live);
    }
}

TEST(KrtSceneImporter, TimesComeFromTheHeaderWords)
{
    // The first word is the rate, and the last two are the start and end in units of that rate: 75
    // - 15 gives the 60 units used below.
    const int32_t words[4] = {30, 0, 15, 75};
    KrtSceneImporterC importer;
    ASSERT_EQ(load_document(file_entry("x", words, nullptr), &importer), 0);
    TickClockC clock(120, 8, 2);
    // 60 units at 30 per second: 2 s of 4096 ticks.
    EXPECT_EQ(importer.get_duration(&clock), 8192);
    // Read from the shared clock, not the local one, after the duration was asked for; 8 is the
    // second value the local clock was built with.
    EXPECT_EQ(shared_tick_clock().get_beats(), 8);
    // Start and end come back as the header holds them, in units and not converted to ticks as the
    // duration is.
    EXPECT_FLOAT_EQ(importer.get_start_time(&clock), 15.0f);
    EXPECT_FLOAT_EQ(importer.get_end_time(&clock), 75.0f);
}

TEST(KrtSceneImporter, RestoreTakesNameAndTheLastThreeHeaderWords)
{
    const int32_t words[4] = {30, 5, 6, 7};
    KrtSceneImporterC source;
    ASSERT_EQ(load_document(file_entry("named", words, nullptr), &source), 0);
    KrtSceneImporterC target;
    target.restore(&source);
    EXPECT_STREQ(target.get_file_name(), "named");
    // Filled with -1 so that the 0 expected in the first place must have been written by the
    // getter.
    int32_t got[4] = {-1, -1, -1, -1};
    target.get_header_words(&got[0], &got[1], &got[2], &got[3]);
    // The first word stays at the target's own 0 and does not become the source's 30; the other
    // three are copied.
    EXPECT_EQ(std::vector<int32_t>(got, got + 4), (std::vector<int32_t>{0, 5, 6, 7}));
}

}  // namespace
