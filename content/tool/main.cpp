// dusk_content <folder>: writes the show's document, music and title
// pictures into the folder.
#include <cstdio>
#include <string>

#include "content/content_files.h"
#include "content/demo_document.h"
#include "content/mp3_writer.h"
#include "content/music_synth.h"
#include "content/title_bitmap.h"

namespace {

int fail(const std::string& what)
{
    std::fprintf(stderr, "dusk_content: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !argv[1][0])
        return fail("usage: dusk_content <output folder>");
    const std::string folder = std::string(argv[1]) + "/";

    if (const int result = write_demo_document(folder + CONTENT_DEMO_FILE); result != 0)
        return fail("writing " + folder + CONTENT_DEMO_FILE + " failed with code " + std::to_string(result));

    // The setup dialog shows the sun high, the progress dialog as it sets.
    const struct {
        const char* file;
        float sun_height;
    } titles[] = {{CONTENT_SETUP_TITLE_FILE, 0.9f}, {CONTENT_PROGRESS_TITLE_FILE, 0.25f}};
    for (const auto& title : titles) {
        const TitleBitmapS bitmap = draw_title_bitmap(TITLE_BITMAP_WIDTH, TITLE_BITMAP_HEIGHT, title.sun_height);
        if (const std::string error = write_title_bitmap(bitmap, folder + title.file); !error.empty())
            return fail(error);
    }

    if (const std::string error = write_mp3(synthesise_music(), folder + CONTENT_MUSIC_FILE); !error.empty())
        return fail(error);
    return 0;
}
