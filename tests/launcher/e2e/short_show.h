#pragma once
// A short show for the loose-file switches: "demo.dmo" written through the
// document's own saves (an 800 × 600 scene of a few seconds with two layers
// and no effects, drawn by the OpenGL device) and a "music.mp3" a little longer than the scene.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/mp3_writer.h"
#include "content/music_synth.h"
#include "content/krt_show.h"
#include "content/scene_helpers.h"
#include "content/show_builder.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/document/mem_chunk_writer.h"
#include "device/opengl/opengl_driver.h"
#include "player/document/file_chunk_writer.h"
#include "player/runtime/document_writer.h"
#include "player/sdk/chunk_fields.h"
#include "plugins/images/gl_image_importer.h"

namespace e2e {

// Empty on success, else what failed.
inline std::string write_short_show(const std::filesystem::path& folder, double seconds_long)
{
    ShowDocumentC document;
    show::set_scene(document.scene, "Short", 800, 600, seconds(seconds_long), ColorC(0.1f, 0.2f, 0.4f, 1.0f));
    show::add_layer(&document.scene, "Sky", 0, seconds(seconds_long));
    show::add_layer(&document.scene, "Sea", seconds(seconds_long / 2), seconds(seconds_long));
    document.devices.add_device(new OpenGLDriverC());
    DocumentSourceC source;
    source.m_pScene = &document.scene;
    source.m_pFileList = &document.files;
    source.m_pDevices = &document.devices;
    FileChunkWriterC writer((folder / "demo.dmo").string());
    if (write_document(&writer, source) != 0)
        return "the document could not be written";
    return write_mp3(synthesise_music(MUSIC_SAMPLE_RATE, seconds_long + 1.0), (folder / "music.mp3").string());
}

// The bytes the document's own save writes; empty when it fails.
inline std::vector<uint8_t> document_bytes(ShowDocumentC& document)
{
    DocumentSourceC source;
    source.m_pScene = &document.scene;
    source.m_pFileList = &document.files;
    source.m_pDevices = &document.devices;
    MemChunkWriterC writer;
    if (write_document(&writer, source) != 0)
        return {};
    return writer.bytes();
}

// `document` as "demo.dmo" and music a little longer than the show as
// "music.mp3" in the folder; empty on success.
inline std::string write_show_files(const std::filesystem::path& folder, double seconds_long,
                                    const std::vector<uint8_t>& document)
{
    if (document.empty())
        return "the document could not be written";
    std::ofstream((folder / "demo.dmo").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(document.data()), static_cast<std::streamsize>(document.size()));
    return write_mp3(synthesise_music(MUSIC_SAMPLE_RATE, seconds_long + 1.0), (folder / "music.mp3").string());
}

// The short show with one KRT scene (a cube and a camera) whose stream names
// a class no load knows in place of the cube's mesh: "demo.dmo" and
// "music.mp3" in the folder; empty on success.
inline std::string write_show_with_unreadable_scene(const std::filesystem::path& folder, double seconds_long)
{
    ShowDocumentC document;
    show::set_scene(document.scene, "Short", 800, 600, seconds(seconds_long), ColorC(0.1f, 0.2f, 0.4f, 1.0f));
    LayerC* layer = show::add_layer(&document.scene, "Cube", 0, seconds(seconds_long));
    document.devices.add_device(new OpenGLDriverC());
    auto* root = new TsgNode;
    root->AttachChild(show::box("Cube", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 0, 0}));
    root->AttachChild(show::camera("Front", {0, 0, 6}, 0, 0, 60));
    FileHandleC* scene = show::add_krt_scene(document, "cube.krt", root);
    show::add_krt_player(layer, "Cube", scene, 400, 300, 800, 600, 0, seconds(seconds_long));
    std::vector<uint8_t> bytes = document_bytes(document);
    const std::string mesh = "TsgTriMesh";
    const auto at = std::search(bytes.begin(), bytes.end(), mesh.begin(), mesh.end());
    if (at == bytes.end())
        return "the document holds no mesh record";
    at[static_cast<std::ptrdiff_t>(mesh.size()) - 1] = 'Q';
    return write_show_files(folder, seconds_long, bytes);
}

// A picture importer whose document data holds the given bytes as they are,
// whether they decode or not.
template <class Importer>
class StoredPictureC : public Importer {
public:
    StoredPictureC(std::string name, std::vector<uint8_t> bytes) : m_sName(std::move(name)), m_aBytes(std::move(bytes))
    {
    }
    int save(ChunkWriterI* writer) override
    {
        ChunkFieldWriterC out(writer);
        writer->begin_chunk(GLImageImporterC::CHUNK_NAME, GLImageImporterC::CHUNK_VERSION);
        out.string(m_sName, NAME_MAX_LENGTH);
        writer->end_chunk();
        writer->begin_chunk(GLImageImporterC::CHUNK_LOADED, GLImageImporterC::CHUNK_VERSION);
        out(uint8_t(1));
        writer->end_chunk();
        writer->begin_chunk(GLImageImporterC::CHUNK_BYTES, GLImageImporterC::CHUNK_VERSION);
        out(uint32_t(m_aBytes.size()));
        writer->write(m_aBytes.data(), uint32_t(m_aBytes.size()));
        writer->end_chunk();
        return out.result();
    }

private:
    std::string m_sName;
    std::vector<uint8_t> m_aBytes;
};

// The short show with one more file, `picture`, in its file list: "demo.dmo"
// and "music.mp3" in the folder; empty on success.
inline std::string write_show_with_picture(const std::filesystem::path& folder, double seconds_long,
                                           GLImageImporterC* picture)
{
    ShowDocumentC document;
    show::set_scene(document.scene, "Short", 800, 600, seconds(seconds_long), ColorC(0.1f, 0.2f, 0.4f, 1.0f));
    show::add_layer(&document.scene, "Sky", 0, seconds(seconds_long));
    document.devices.add_device(new OpenGLDriverC());
    document.files.add_importable(picture, 0);
    return write_show_files(folder, seconds_long, document_bytes(document));
}

}  // namespace e2e
