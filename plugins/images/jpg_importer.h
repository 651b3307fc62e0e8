#pragma once
#include "player/sdk/class_desc.h"
#include "plugins/images/gl_image_importer.h"

// A JPEG or JPEG-2000 file of the document, kept whole; which decoder reads
// it is decided by its first bytes, not by its name.
class JpgImporterC : public GLImageImporterC {
public:
    JpgImporterC() = default;
    // Snapshot shell of `source`: owns nothing.
    explicit JpgImporterC(DocObjectI* source) : GLImageImporterC(source) {}

    JpgImporterC* create() override { return new JpgImporterC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new JpgImporterC(source); }
    ClassIdC get_class_id() override { return CLASS_ID_OKT_JPG_IMAGE; }
    const char* get_class_name() override { return "OKT JPG Image"; }
    // "<kind> <w>x<h>x<bits> | <kB>KB | <kB>KB | <w>x<h>", in a text shared
    // by every JPG importer.
    const char* get_info() override;

protected:
    bool decode_bytes(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) override;
    bool bytes_to_store(std::vector<std::uint8_t>&) override { return true; }
    const char* picture_kind() const override { return "JPG picture"; }
    void format_info(char* text, std::size_t capacity, double stored_kb, double pixel_kb) override;
};

// The descriptor of "OKT JPG Image"; one static instance.
class JpgImporterDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return new JpgImporterC(); }
    int get_class_type() const override { return CLASS_TYPE_IMPORTER; }
    ClassIdC get_class_id() const override { return CLASS_ID_OKT_JPG_IMAGE; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_IMAGE_IMPORTER; }
    const char* get_name() const override { return "OKT JPG Image"; }
    const char* get_description() const override { return "OKT JPG/JPEG-2000 Importer"; }
    const char* get_author() const override;
    const char* get_legal_notice() const override;
    const char* get_web_address() const override;
    const char* get_help_file() const override;
    int get_extension_count() const override { return 6; }
    const char* get_extension(int index) const override;
    int get_required_device_count() const override { return 1; }
    ClassIdC get_required_device(int index) const override;
};

PluginClass::ClassDescC* jpg_importer_class_desc();
