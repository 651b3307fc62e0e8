// Fuzz target: PNG bytes (those after the signature) through the PNG importer's load.
#include "plugins/images/png_importer.h"
#include "tests/plugins/images/fuzz_image_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PngImporterC importer;
    // Most PNG files start with their header chunk.
    fuzz_images::run(importer, {0, 0, 0, 13, 'I', 'H', 'D', 'R'}, data, size);
    return 0;
}
