#pragma once
#include "player/sdk/class_desc.h"
#include "plugins/images/gl_image_importer.h"

// A PNG file of the document. The document keeps the file without its
// 8-byte signature.
class PngImporterC : public GLImageImporterC {
public:
    PngImporterC() = default;
    // Snapshot shell of `source`: owns nothing.
    explicit PngImporterC(DocObjectI* source) : GLImageImporterC(source) {}

    PngImporterC* create() override { return new PngImporterC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new PngImporterC(source); }
    void restore(const DocObjectI* other) override;
    ClassIdC get_class_id() override { return CLASS_ID_OKT_PNG_IMAGE; }
    const char* get_class_name() override { return "OKT PNG Image"; }
    // "<kind> <w>x<h>x<bits> | <kB>KB | <kB>KB | <w>x<h>" (palettes without
    // the bits), in a text shared by every PNG importer.
    const char* get_info() override;

    int get_bit_depth() const { return m_iBitDepth; }
    int get_color_type() const { return m_iColorType; }

protected:
    bool decode_bytes(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) override;
    bool bytes_to_store(std::vector<std::uint8_t>& file) override;
    const char* picture_kind() const override { return "PNG picture"; }
    void format_info(char* text, std::size_t capacity, double stored_kb, double pixel_kb) override;

private:
    int m_iBitDepth = 0;
    int m_iColorType = 0;
};

// The descriptor of "OKT PNG Image"; one static instance.
class PngImporterDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return new PngImporterC(); }
    int get_class_type() const override { return CLASS_TYPE_IMPORTER; }
    ClassIdC get_class_id() const override { return CLASS_ID_OKT_PNG_IMAGE; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_IMAGE_IMPORTER; }
    const char* get_name() const override { return "OKT PNG Image"; }
    const char* get_description() const override { return "OKT PNG Image Importer"; }
    const char* get_author() const override;
    const char* get_legal_notice() const override;
    const char* get_web_address() const override;
    const char* get_help_file() const override;
    int get_extension_count() const override { return 1; }
    const char* get_extension(int index) const override { return index == 0 ? "png" : nullptr; }
    int get_required_device_count() const override { return 1; }
    ClassIdC get_required_device(int index) const override;
};

PluginClass::ClassDescC* png_importer_class_desc();
