// KRT documents with a bad scene, loaded and played by the real player: a
// stream that does not load fails the document with its report and code,
// as a picture that cannot be decoded does; a mesh whose arrays do not fit
// one another loads, and the scene draws everything but the triangles its
// data cannot back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "content/krt_show.h"
#include "content/scene_helpers.h"
#include "content/show.h"
#include "device/opengl/opengl_driver.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_light_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/document/file_list.h"
#include "player/document/mem_chunk_writer.h"
#include "player/runtime/document_writer.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/file_handle.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/krt_cube_scene.h"
#include "tests/content/show_frame_player.h"
#include "tests/device/opengl/device_test_support.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

constexpr int W = SHOW_WIDTH;
constexpr int H = SHOW_HEIGHT;
// The camera 10 in front of the plane z = 0, 60 degrees across the width.
constexpr float CAMERA_DISTANCE = 10.0f;
constexpr float HALF_WIDTH = CAMERA_DISTANCE * 0.57735f;
constexpr float HALF_HEIGHT = HALF_WIDTH * H / W;
constexpr float HALF_SIZE = 0.7f;

// What is done to one mesh's arrays before the scene is saved.
using Spoil = std::function<void(TsgTriMesh*)>;

template <class Container>
Container* first_of(const Container* source, size_t count)
{
    auto* copy = new Container;
    copy->GetArray().assign(source->GetArray().begin(), source->GetArray().begin() + static_cast<std::ptrdiff_t>(count));
    return copy;
}

// The mesh with its containers, each replaced where given.
struct MeshArraysS {
    TsgSmartVector3fDataContainer* positions;
    TsgSmartVector3fDataContainer* normals;
    TsgSmartColorRGBDataContainer* colours = nullptr;
    TsgSmartVector2fDataContainer* coords = nullptr;
    TsgSmartIntDataContainer* indices;
    TsgSmartIntDataContainer* groups = nullptr;
};

void set_arrays(TsgTriMesh* mesh, const std::function<void(MeshArraysS&)>& change)
{
    MeshArraysS a{mesh->GetVertexContainer(), mesh->GetNormalContainer(), nullptr, nullptr, mesh->GetIndexContainer()};
    change(a);
    mesh->SetData(mesh->GetVertexQuantity(), a.positions, a.normals, a.colours, a.coords, mesh->GetTriangleQuantity(),
                  a.indices, nullptr, nullptr, nullptr, nullptr, a.groups);
}

TsgSmartIntDataContainer* indices_with(const TsgTriMesh* mesh, size_t at, int32_t value)
{
    auto* copy = first_of(mesh->GetIndexContainer(), mesh->GetIndexContainer()->GetArray().size());
    copy->GetArray()[at] = value;
    return copy;
}

struct BadMeshS {
    const char* what;
    Spoil spoil;
    bool drawn;  // whether its face to the camera reaches the screen
};

// Each box has 24 vertices and 12 triangles.
const BadMeshS BAD_MESHES[] = {
    {"normals shorter than the vertices",
     [](TsgTriMesh* m) { set_arrays(m, [&](MeshArraysS& a) { a.normals = first_of(a.normals, 5); }); }, true},
    {"colours shorter than the vertices",
     [](TsgTriMesh* m) {
         set_arrays(m, [](MeshArraysS& a) {
             a.colours = new TsgSmartColorRGBDataContainer;
             a.colours->GetArray().assign(3, TsgColorRGB(1, 1, 1));
         });
     },
     true},
    {"texture coordinates shorter than the vertices",
     [](TsgTriMesh* m) {
         set_arrays(m, [](MeshArraysS& a) {
             a.coords = new TsgSmartVector2fDataContainer;
             a.coords->GetArray().assign(2, TsgVector2f(0, 0));
         });
     },
     true},
    {"smoothing groups fewer than the triangles",
     [](TsgTriMesh* m) {
         set_arrays(m, [](MeshArraysS& a) {
             a.groups = new TsgSmartIntDataContainer;
             a.groups->GetArray().assign(3, 1);
         });
     },
     true},
    // The triangles whose corners all have positions are drawn: here none of
    // the face to the camera.
    {"positions shorter than the vertices",
     [](TsgTriMesh* m) { set_arrays(m, [&](MeshArraysS& a) { a.positions = first_of(a.positions, 10); }); }, false},
    {"an index past the vertices",
     [](TsgTriMesh* m) { set_arrays(m, [&](MeshArraysS& a) { a.indices = indices_with(m, 7, 31); }); }, true},
    {"an index below 0",
     [](TsgTriMesh* m) { set_arrays(m, [&](MeshArraysS& a) { a.indices = indices_with(m, 20, -1); }); }, true},
    {"fewer indices than the triangles need",
     [](TsgTriMesh* m) { set_arrays(m, [&](MeshArraysS& a) { a.indices = first_of(a.indices, 30); }); }, true},
};
constexpr int BAD_COUNT = static_cast<int>(std::size(BAD_MESHES));

// Place i of a 3 x 3 grid in the plane z = 0; the good cube takes the middle
// one (4).
TsgVector3f place(int i) { return {3.6f * static_cast<float>(i % 3 - 1), 2.6f * static_cast<float>(1 - i / 3), 0}; }
int bad_place(int bad) { return bad < 4 ? bad : bad + 1; }
constexpr int GOOD_PLACE = 4;

int pixel_x(float x) { return static_cast<int>(W / 2 + x / HALF_WIDTH * (W / 2)); }
// Rows of the read-back count from the bottom.
int pixel_y(float y) { return static_cast<int>(H / 2 + y / HALF_HEIGHT * (H / 2)); }
constexpr int BOX_PIXELS = static_cast<int>(HALF_SIZE / HALF_WIDTH * (W / 2));

// A glowing green box at each bad place (spoiled when `spoil`), then the
// good red cube in the middle, drawn after them; one camera.
TsgNode* grid_scene(bool spoil)
{
    TsgNode* root = glow_lit_root("Grid");
    const TsgVector3f half{HALF_SIZE, HALF_SIZE, HALF_SIZE};
    for (int b = 0; b < BAD_COUNT; ++b) {
        TsgTriMesh* mesh = show::box(BAD_MESHES[b].what, place(bad_place(b)), half, {0, 0, 0}, {0, 1, 0});
        if (spoil)
            BAD_MESHES[b].spoil(mesh);
        root->AttachChild(mesh);
    }
    root->AttachChild(show::box("Good", place(GOOD_PLACE), half, {0, 0, 0}, {1, 0, 0}));
    root->AttachChild(show::camera("Front", {0, 0, CAMERA_DISTANCE}, 0, 0, 60));
    return root;
}

std::vector<uint8_t> save_document(ShowDocumentC& document)
{
    DocumentSourceC source;
    source.m_pScene = &document.scene;
    source.m_pFileList = &document.files;
    source.m_pDevices = &document.devices;
    MemChunkWriterC writer;
    EXPECT_EQ(write_document(&writer, source), 0);
    return writer.bytes();
}

// The document: the scene file over the whole screen for ten seconds.
std::vector<uint8_t> scene_document(const std::function<FileHandleC*(ShowDocumentC&)>& add_scene)
{
    ShowDocumentC document;
    document.devices.add_device(new OpenGLDriverC());
    FileHandleC* scene = add_scene(document);
    show::set_scene(document.scene, "Bad scene", W, H, seconds(10), {0, 0, 0.2f, 1});
    LayerC* layer = show::add_layer(&document.scene, "Scene", 0, seconds(10));
    show::add_krt_player(layer, "Scene", scene, W / 2, H / 2, W, H, 0, seconds(10));
    return save_document(document);
}

// A scene file whose document data holds the given stream bytes as they are.
class StoredStreamSceneC : public KrtSceneImporterC {
public:
    explicit StoredStreamSceneC(std::vector<uint8_t> stream) : m_aStream(std::move(stream)) {}
    int save(ChunkWriterI* writer) override
    {
        ChunkFieldWriterC out(writer);
        writer->begin_chunk(CHUNK_HEADER, CHUNK_VERSION);
        out.string("bad.krt", NAME_MAX_LENGTH);
        for (int32_t word : {1, 0, 0, 10})
            out(word);
        writer->end_chunk();
        writer->begin_chunk(CHUNK_STREAM, CHUNK_VERSION);
        const auto size = static_cast<uint32_t>(m_aStream.size());
        writer->write(&size, sizeof(size));
        writer->write(m_aStream.data(), size);
        writer->end_chunk();
        return 0;
    }

private:
    std::vector<uint8_t> m_aStream;
};

std::vector<uint8_t> stream_of(TsgObject* first, TsgObject* second = nullptr)
{
    TsgStream stream;
    stream.Insert(first);
    if (second)
        stream.Insert(second);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(stream.SaveToBuffer(bytes));
    return bytes;
}

std::vector<uint8_t> stored_stream_document(const std::vector<uint8_t>& stream)
{
    return scene_document([&](ShowDocumentC& document) {
        return document.files.add_importable(new StoredStreamSceneC(stream), 0);
    });
}

std::vector<uint8_t> plus(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(KrtBadScene, AStreamThatDoesNotLoadFailsTheDocumentWithItsReport)
{
    TsgSmartPointer<TsgNode> scene = grid_scene(false);
    const std::vector<uint8_t> good = stream_of(scene.Get());
    // A mesh claiming more vertices than its arrays hold loads, its count
    // held to them.
    TsgSmartPointer<TsgNode> huge = grid_scene(false);
    auto* mesh = TsgObject::CastTo<TsgTriMesh>(huge->GetChild(0).Get());
    mesh->SetData(0x7fffffff, mesh->GetVertexContainer(), mesh->GetNormalContainer(), nullptr, nullptr,
                  mesh->GetTriangleQuantity(), mesh->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr);
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
        const char* record;  // pattern of the failing record's class
    } cases[] = {
        {"a stream cut short", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
         "[A-Za-z0-9]+"},
        {"a count of 2^31", plus(good, StreamBytes().Object("TsgSmartIntDataContainer", 0x7ff00).I32(0x7fffffff).bytes()),
         "TsgSmartIntDataContainer"},
        {"a record no class reads", plus(good, StreamBytes().TopLevel().Str("TsgNoSuchClass").U32(1).bytes()),
         "TsgNoSuchClass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = stored_stream_document(c.stream);
        ShowFramePlayerC player;
        testing::internal::CaptureStderr();
        const int result = player.load_document_memory(bytes.data(), static_cast<int>(bytes.size()));
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, KrtSceneImporterC::LOAD_STREAM_FAILED);
        EXPECT_TRUE(std::regex_match(
            report, std::regex(std::string("Load Error: Loading file failed\\.\n\nFollowing error occured:\n"
                                           "- KRT scene 'bad\\.krt': its stream failed to load at record [0-9]+ \\(") +
                               c.record + "\\) at byte [0-9]+\n\n")))
            << report;
        EXPECT_EQ(host_context_top(), nullptr);
    }

    {
        const std::vector<uint8_t> bytes = stored_stream_document(stream_of(huge.Get()));
        ShowFramePlayerC player;
        testing::internal::CaptureStderr();
        EXPECT_EQ(player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())), 0) << "2^31 vertices";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    // A first object that is no node: the document loads, the scene has no root.
    TsgSmartPointer<TsgCamera> camera = new TsgCamera;
    const std::vector<uint8_t> bytes = stored_stream_document(stream_of(camera.Get(), scene.Get()));
    ShowFramePlayerC player;
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(player.get_file_list()->get_file_count(), 1);
    auto* importer = dynamic_cast<KrtSceneImporterC*>(player.get_file_list()->get_file(0)->get_importable());
    ASSERT_NE(importer, nullptr);
    EXPECT_FALSE(*importer->get_root());
}

bool drawn_at(const std::vector<unsigned char>& frame, int i)
{
    const unsigned char* p = device_test::pixel_at(frame, W, pixel_x(place(i).x), pixel_y(place(i).y));
    // The clear colour is (0, 0, 51).
    return std::abs(p[0] - 0) + std::abs(p[1] - 0) + std::abs(p[2] - 51) > 30;
}

std::vector<unsigned char> first_frame(const std::vector<uint8_t>& bytes, int* result)
{
    ShowFramePlayerC player;
    *result = player.load_document_memory(bytes.data(), static_cast<int>(bytes.size()));
    if (*result != 0 || !player.open())
        return {};
    std::vector<unsigned char> frame = player.frame(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(host_context_top(), nullptr);
    return frame;
}

TEST(KrtBadScene, AMeshWhoseArraysDoNotFitLoadsAndTheRestOfTheSceneDraws)
{
    int result = -1;
    const std::vector<unsigned char> whole = first_frame(
        scene_document([](ShowDocumentC& d) { return show::add_krt_scene(d, "whole.krt", grid_scene(false)); }),
        &result);
    ASSERT_EQ(result, 0);
    ASSERT_FALSE(whole.empty());
    // Every place shows its box when nothing is spoiled.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(drawn_at(whole, i)) << i;
    const unsigned char* centre = device_test::pixel_at(whole, W, pixel_x(0), pixel_y(0));
    ASSERT_GT(centre[0], 150) << "the good cube is red";

    const std::vector<unsigned char> spoiled = first_frame(
        scene_document([](ShowDocumentC& d) { return show::add_krt_scene(d, "spoiled.krt", grid_scene(true)); }),
        &result);
    ASSERT_EQ(result, 0) << "the document loads";
    ASSERT_FALSE(spoiled.empty());
    for (int b = 0; b < BAD_COUNT; ++b)
        EXPECT_EQ(drawn_at(spoiled, bad_place(b)), BAD_MESHES[b].drawn) << BAD_MESHES[b].what;
    // The good cube, drawn after them all, keeps its pixels.
    int differ = 0;
    for (int y = pixel_y(0) - 2 * BOX_PIXELS; y <= pixel_y(0) + 2 * BOX_PIXELS; ++y) {
        for (int x = pixel_x(0) - 2 * BOX_PIXELS; x <= pixel_x(0) + 2 * BOX_PIXELS; ++x) {
            const unsigned char* a = device_test::pixel_at(whole, W, x, y);
            const unsigned char* b = device_test::pixel_at(spoiled, W, x, y);
            differ += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12 ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
