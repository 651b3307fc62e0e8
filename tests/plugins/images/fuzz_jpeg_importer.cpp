// Fuzz target: JPEG bytes through the JPG importer's load.
#include "plugins/images/jpg_importer.h"
#include "tests/plugins/images/fuzz_image_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JpgImporterC importer;
    fuzz_images::run(importer, {0xFF, 0xD8, 0xFF}, data, size);
    return 0;
}
