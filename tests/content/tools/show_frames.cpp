// Writes frames of the built show as PNG files, for looking at the film as a
// viewer sees it: show_frames <folder> [from-s to-s step-s]. Without times it
// takes every quarter second of the whole show. Needs an X display.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/picture_writer.h"
#include "content/show.h"
#include "tests/content/content_output.h"
#include "tests/content/show_player.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: %s <folder> [from-seconds to-seconds step-seconds]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    double from = 0.0, to = static_cast<double>(SHOW_LENGTH) / seconds(1), step = 0.25;
    if (argc == 5) {
        from = std::atof(argv[2]);
        to = std::atof(argv[3]);
        step = std::atof(argv[4]);
    }
    if (step <= 0.0) {
        std::fprintf(stderr, "the step must be more than 0\n");
        return 2;
    }
    std::vector<uint8_t> bytes = read_content_file(CONTENT_DEMO_FILE);
    if (bytes.empty()) {
        std::fprintf(stderr, "cannot read %s\n", content_path(CONTENT_DEMO_FILE).c_str());
        return 1;
    }
    ShowFramePlayerC player;
    if (player.load_document_memory(bytes.data(), static_cast<int>(bytes.size())) != 0 || !player.open()) {
        std::fprintf(stderr, "the show's document did not open\n");
        return 1;
    }
    for (double t = from; t <= to + 1e-9; t += step) {
        std::vector<unsigned char> rgba = player.frame(static_cast<int>(t * seconds(1) + 0.5));
        // GL rows run from the bottom, a picture's from the top.
        PaintedPictureS picture{SHOW_WIDTH, SHOW_HEIGHT, 3, {}};
        picture.pixels.resize(static_cast<size_t>(SHOW_WIDTH) * SHOW_HEIGHT * 3);
        for (int y = 0; y < SHOW_HEIGHT; ++y)
            for (int x = 0; x < SHOW_WIDTH; ++x)
                for (int c = 0; c < 3; ++c)
                    picture.pixels[(static_cast<size_t>(y) * SHOW_WIDTH + x) * 3 + c] =
                        rgba[(static_cast<size_t>(SHOW_HEIGHT - 1 - y) * SHOW_WIDTH + x) * 4 + c];
        std::vector<uint8_t> png = write_png(picture);
        char name[64];
        std::snprintf(name, sizeof name, "/%07.2f.png", t);
        std::FILE* out = std::fopen((folder + name).c_str(), "wb");
        if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size()) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
            if (out)
                std::fclose(out);
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}
