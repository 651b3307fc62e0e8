#pragma once
// A short show for the loose-file switches: "demo.dmo" written through the
// document's own saves (an 800 × 600 scene of a few seconds with two layers
// and no effects, drawn by the OpenGL device) and a "music.mp3" a little longer than the scene.
#include <filesystem>
#include <string>

#include "content/mp3_writer.h"
#include "content/music_synth.h"
#include "content/show_builder.h"
#include "device/opengl/opengl_driver.h"
#include "player/document/file_chunk_writer.h"
#include "player/runtime/document_writer.h"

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

}  // namespace e2e
