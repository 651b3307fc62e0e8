#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/sdk/gl_image_importable.h"
#include "plugins/images/decoded_picture.h"

class GraphicsDriverC;

// What the PNG and JPG importers share: the file's bytes kept in the
// document, decoded at load and resampled to power-of-two sides, uploaded as
// a mipmapped 2D texture. Each kind adds only its decoding, its import of a
// file and its info text.
class GLImageImporterC : public GLImageImportableI {
public:
    static constexpr uint32_t CHUNK_VERSION = 1;
    static constexpr uint32_t CHUNK_NAME = 0x1000;
    static constexpr uint32_t CHUNK_LOADED = 0x2000;
    static constexpr uint32_t CHUNK_BYTES = 0x3000;
    // Load's result for a picture that does not decode.
    static constexpr int LOAD_NOT_DECODED = 6;
    // The info text of a picture that did not decode.
    static constexpr const char* NOT_LOADED_TEXT = "error loading file";

    ~GLImageImporterC() override;
    GLImageImporterC(const GLImageImporterC&) = delete;
    GLImageImporterC& operator=(const GLImageImporterC&) = delete;

    void copy(const DocObjectI*) override {}
    // Takes every field of an importer of the same class; the buffers are
    // shared, not copied.
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    const char* get_file_name() override { return m_sFileName.c_str(); }
    bool import_file(const char* file_name, ImportHostI* host) override;
    // Uploads the texture; with reason 2 on a device whose state word is 2
    // the texture is made anew.
    void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) override;
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMAGE_IMPORTER; }
    void update(int, DeviceRegistryC*, TickClockC*) override {}
    int get_duration(TickClockC*) override { return -1; }
    float get_start_time(TickClockC*) override { return 0.0f; }
    float get_end_time(TickClockC*) override { return 0.0f; }
    ClassIdC get_default_effect() override { return ClassIdC(0x66600000, 0x10); }

    float get_width() override { return static_cast<float>(m_iImageWidth); }
    float get_height() override { return static_cast<float>(m_iImageHeight); }
    int get_data_width() override { return m_iTextureWidth; }
    int get_data_height() override { return m_iTextureHeight; }
    int get_data_pitch() override { return m_iTextureWidth; }
    int get_data_bpp() override { return m_iBytesPerPixel * 8; }
    void* get_data() override;
    void bind_texture(GraphicsDriverC* device, int flags) override;
    unsigned int bind(GraphicsDriverC* device, unsigned char* uploaded) override;
    // Without a current GL context the name is only forgotten: there is
    // nothing to delete it from.
    void delete_texture() override;

    bool is_loaded() const { return m_bLoaded; }
    unsigned int get_texture() const { return m_uTexture; }
    int get_bytes_per_pixel() const { return m_iBytesPerPixel; }
    const std::vector<std::uint8_t>* get_stored_bytes() const { return m_pStored.get(); }
    // Replaces the stored bytes and decodes them, as a load of them would.
    bool set_stored_bytes(std::vector<std::uint8_t> bytes);
    // What import_file does with a file already in memory.
    bool set_file(const char* name, std::vector<std::uint8_t> file);

protected:
    GLImageImporterC() = default;
    explicit GLImageImporterC(DocObjectI* source) { set_source(source); }

    // Decodes the stored bytes at their own size, rows bottom first.
    virtual bool decode_bytes(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) = 0;
    // The bytes of the file that the document keeps, or false when the file
    // is not of this kind.
    virtual bool bytes_to_store(std::vector<std::uint8_t>& file) = 0;
    // What the load's error list calls a picture of this kind.
    virtual const char* picture_kind() const = 0;
    // Formats the info of a decoded picture; `stored_kb` and `pixel_kb` are
    // the two sizes in kilobytes.
    virtual void format_info(char* text, std::size_t capacity, double stored_kb, double pixel_kb) = 0;

    // Info text into the kind's own buffer.
    const char* info_into(char* text, std::size_t capacity);

    int m_iImageWidth = 0;
    int m_iImageHeight = 0;
    int m_iTextureWidth = 0;
    int m_iTextureHeight = 0;
    int m_iBytesPerPixel = 0;

private:
    // Decodes the stored bytes into power-of-two pixels; false leaves none
    // and says why in `failure`.
    bool decode(std::string& failure);
    void free_pixels();
    void upload();

    std::shared_ptr<std::vector<std::uint8_t>> m_pStored;
    std::shared_ptr<std::vector<std::uint8_t>> m_pPixels;
    std::string m_sFileName;
    unsigned int m_uTexture = 0;
    bool m_bLoaded = false;
};

// The bytes of a picture resampled to power-of-two sides; empty when the
// size does not fit memory. Pixels of a size the resampler does not know
// stay zero.
std::vector<std::uint8_t> resample_to_power_of_two(const DecodedImage& image, int& width, int& height);
