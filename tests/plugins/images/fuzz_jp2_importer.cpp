// Fuzz target: JPEG-2000 bytes, the JP2 box format or a raw codestream by
// bit 1 of the first input byte, through the JPG importer's load. (Not the
// second byte: it is the file's own first byte after the signature, the top
// of a box length in a JP2 file, which an odd value makes too long to read.)
#include "plugins/images/jpg_importer.h"
#include "tests/plugins/images/fuzz_image_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    JpgImporterC importer;
    if (data[0] & 2)
        fuzz_images::run(importer, {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, data,
                         size);
    else
        fuzz_images::run(importer, {0xFF, 0x4F, 0xFF, 0x51}, data, size);
    return 0;
}
