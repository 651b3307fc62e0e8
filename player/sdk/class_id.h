#pragma once
#include <cstdint>
#include <string>

// Identifies a plugin class by two words, compared word by word; (0, 0) is
// none. Stored in documents as the two words, first word first.
class ClassIdC {
public:
    constexpr ClassIdC() = default;
    constexpr ClassIdC(uint32_t first, uint32_t second) : m_uFirst(first), m_uSecond(second) {}
    constexpr ClassIdC(const ClassIdC&) = default;
    constexpr ClassIdC& operator=(const ClassIdC&) = default;
    constexpr virtual ~ClassIdC() {}

    constexpr uint32_t get_first() const { return m_uFirst; }
    constexpr uint32_t get_second() const { return m_uSecond; }
    constexpr bool operator==(const ClassIdC& other) const
    {
        return m_uFirst == other.m_uFirst && m_uSecond == other.m_uSecond;
    }
    constexpr bool operator!=(const ClassIdC& other) const { return !(*this == other); }

    // "(0x%08x, 0x%08x)", the form messages print.
    std::string to_text() const;

private:
    uint32_t m_uFirst = 0;
    uint32_t m_uSecond = 0;
};

// Names a family of classes, or an interface a device hands out; 0 is none.
class SuperClassIdC {
public:
    constexpr SuperClassIdC() = default;
    constexpr SuperClassIdC(uint32_t value) : m_uValue(value) {}
    constexpr SuperClassIdC(const SuperClassIdC&) = default;
    constexpr SuperClassIdC& operator=(const SuperClassIdC&) = default;
    constexpr virtual ~SuperClassIdC() {}

    constexpr uint32_t get_value() const { return m_uValue; }
    constexpr bool operator==(const SuperClassIdC& other) const { return m_uValue == other.m_uValue; }

private:
    uint32_t m_uValue = 0;
};

// Super-class IDs. Not inline: an inline variable of class type would be a
// unique symbol, and a module holding one can never be unloaded.
constexpr SuperClassIdC SUPER_CLASS_EFFECT{0x1000000};
constexpr SuperClassIdC SUPER_CLASS_IMPORTER{0x2000000};
constexpr SuperClassIdC SUPER_CLASS_IMAGE_IMPORTER{0x2000001};
constexpr SuperClassIdC SUPER_CLASS_GRAPHICS_DRIVER{0x3000001};
constexpr SuperClassIdC SUPER_CLASS_VIEW_AREA{0x3000002};
constexpr SuperClassIdC SUPER_CLASS_GUI_PAINTER{0x3000003};
constexpr SuperClassIdC SUPER_CLASS_RENDER_TARGET{0x3000004};

// The executable's own classes.
constexpr ClassIdC CLASS_ID_SCENE_EFFECT{0, 10};
constexpr ClassIdC CLASS_ID_SCENE_IMPORTER{0, 11};
constexpr ClassIdC CLASS_ID_SCENE_TO_IMAGE{0, 12};
constexpr ClassIdC CLASS_ID_OPENGL_DRIVER{0, 10000};
constexpr ClassIdC CLASS_ID_OPENGL_VIEW_AREA{0, 10001};
constexpr ClassIdC CLASS_ID_OPENGL_GUI_PAINTER{0, 10002};
constexpr ClassIdC CLASS_ID_OPENGL_BUFFER{0, 10003};

// The demo group's built-in classes.
constexpr ClassIdC CLASS_ID_OKT_PNG_IMAGE{0x66600003, 0x10};
constexpr ClassIdC CLASS_ID_OKT_JPG_IMAGE{0x66600004, 0x10};
constexpr ClassIdC CLASS_ID_OKT_KRT_SCENE{0x66600009, 0x10};
constexpr ClassIdC CLASS_ID_OKT_KRT_PLAYER{0x6660000A, 0x10};
constexpr ClassIdC CLASS_ID_OKT_EXTENDED_IMAGE{0x66600011, 0x10};
