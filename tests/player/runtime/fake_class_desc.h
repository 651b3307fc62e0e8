/*
 * Lets tests use a plugin class descriptor without a plugin behind it: the id comes from the
 * constructor, the other properties are fixed, and creating through the descriptor yields an empty
 * object and raises a public counter.
 */
#pragma once
#include "player/sdk/class_desc.h"
#include "player/sdk/data_object.h"

class FakeObjectC : public DataObjectI {
public:
    DataObjectI* create() override { return new FakeObjectC; }
};

// A descriptor that counts what it creates.
class FakeDescC : public PluginClass::ClassDescC {
public:
    explicit FakeDescC(ClassIdC id) : m_id(id) {}
    DataObjectI* create() override
    {
        // Counts creations through this descriptor only; FakeObjectC::create() makes further
        // objects without changing the number.
        ++m_iCreated;
        return new FakeObjectC;
    }
    int get_class_type() const override { return CLASS_TYPE_EFFECT; }
    ClassIdC get_class_id() const override { return m_id; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_EFFECT; }
    const char* get_name() const override { return "Fake"; }
    const char* get_description() const override { return ""; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return ""; }

    int m_iCreated = 0;

private:
    ClassIdC m_id;
};
