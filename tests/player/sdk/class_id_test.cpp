/*
 * Pins down the value semantics of class ids: a two-word id equals another when both words match
 * in order, copies keep that order, and the text form shows each word as padded hex. Super class
 * ids are held to the same rules with their single word. The last test builds a small plug-in
 * description and reads its device and extension lists through the base class, where nothing was
 * declared.
 */
#include "player/sdk/class_id.h"

#include <gtest/gtest.h>

#include "player/sdk/class_desc.h"

namespace {

TEST(ClassId, ComparesWordByWord)
{
    struct Case {
        ClassIdC a;
        ClassIdC b;
        bool equal;
    };
    // Swapped pairs catch a comparison that ignores order, and pairs with one equal word catch one
    // that stops after a single word.
    const Case cases[] = {
        {ClassIdC(0, 10000), ClassIdC(0, 10000), true},
        {ClassIdC(0, 10000), ClassIdC(10000, 0), false},
        {ClassIdC(1, 2), ClassIdC(2, 1), false},
        {ClassIdC(1, 2), ClassIdC(1, 3), false},
        {ClassIdC(1, 2), ClassIdC(0, 2), false},
        {ClassIdC(), ClassIdC(0, 0), true},
        {ClassIdC(0xFFFFFFFF, 0), ClassIdC(0, 0xFFFFFFFF), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.to_text() << " " << c.b.to_text();
        // Inequality is checked on its own, so that the two operators cannot drift apart.
        EXPECT_EQ(c.a != c.b, !c.equal) << c.a.to_text() << " " << c.b.to_text();
    }
}

TEST(ClassId, KeepsTheWordsInOrderThroughCopies)
{
    ClassIdC id(0x66600011, 0x10);
    ClassIdC copy(id);
    ClassIdC assigned;
    assigned = copy;
    EXPECT_EQ(assigned.get_first(), 0x66600011u);
    EXPECT_EQ(assigned.get_second(), 0x10u);
}

TEST(ClassId, PrintsBothWordsAsEightHexDigits)
{
    // 10000 is 0x2710, so it prints as 0x00002710: zeros pad to eight digits, and letters come out
    // in lower case.
    const std::pair<ClassIdC, const char*> cases[] = {
        {ClassIdC(0, 10000), "(0x00000000, 0x00002710)"},
        {ClassIdC(10000, 0), "(0x00002710, 0x00000000)"},
        {ClassIdC(0x66600011, 0x10), "(0x66600011, 0x00000010)"},
        {ClassIdC(0xFFFFFFFF, 0xABCDEF01), "(0xffffffff, 0xabcdef01)"},
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ(id.to_text(), text);
}

TEST(SuperClassId, ComparesItsWord)
{
    EXPECT_EQ(SuperClassIdC(), SuperClassIdC(0));
    EXPECT_EQ(SuperClassIdC(0x3000001), SUPER_CLASS_GRAPHICS_DRIVER);
    EXPECT_NE(SUPER_CLASS_GRAPHICS_DRIVER, SUPER_CLASS_VIEW_AREA);
    EXPECT_EQ(SUPER_CLASS_VIEW_AREA.get_value(), 0x3000002u);
}

// Leaves the device and extension queries alone, so the test below sees the answers of the base
// class.
class MinimalDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return nullptr; }
    int get_class_type() const override { return CLASS_TYPE_EFFECT; }
    ClassIdC get_class_id() const override { return ClassIdC(1, 1); }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_EFFECT; }
    const char* get_name() const override { return "Minimal"; }
    const char* get_description() const override { return ""; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return ""; }
};

TEST(ClassDesc, WithoutExtensionsOrDevicesReportsNone)
{
    MinimalDescC desc;
    const PluginClass::ClassDescC& base = desc;
    EXPECT_EQ(base.get_required_device_count(), 0);
    EXPECT_EQ(base.get_required_device(0), ClassIdC());
    EXPECT_EQ(base.get_extension_count(), 0);
    EXPECT_EQ(base.get_extension(0), nullptr);
}

}  // namespace
