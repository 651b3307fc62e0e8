// The show as the widest end-to-end test: the built document, as the demo
// embeds it, uses every class the engine's stream factory can create, every
// plugin class the player registers and every KRT Player setting. A class
// added later fails here until the show places it, or until it is listed
// below with the reason it cannot appear.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_factory.h"
#include "engine/scene/tsg_node.h"
#include "player/document/layer.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/content/show_frame_player.h"

namespace {

// Classes the show leaves out, each with its reason.
const std::map<std::string, const char*> EXCLUDED = {
    {"TsgCgFXState", "no effect runtime here: the state can only draw its mesh once, unshaded"},
    {"TsgScreenPolygon", "no object of a scene holds one, and the OpenGL renderer draws none: the vignette is a "
                         "picture multiplied into the frame"},
};

// Classes the show does not place yet. Each is a gap of the show, not a
// reason: the list shrinks as the scenes take them in.
const std::set<std::string> NOT_YET_PLACED = {};

// Plugin classes the show does not use yet, by name.
const std::set<std::string> PLUGINS_NOT_YET_PLACED = {};

// Every layer of the scene and of the scenes nested in it, once.
void collect_layers(SceneC* scene, std::vector<LayerC*>& layers)
{
    for (int l = 0; scene && l < scene->get_layer_count(); ++l)
        layers.push_back(scene->get_layer(l));
}

class ShowCoverageTest : public ShowDocumentTest {
protected:
    void SetUp() override
    {
        ShowDocumentTest::SetUp();
        FileListC* files = m_oPlayer.get_file_list();
        collect_layers(m_oPlayer.get_scene(), m_apLayers);
        for (int i = 0; i < files->get_file_count(); ++i) {
            ImportableI* importable = files->get_file(i)->get_importable();
            if (!importable)
                continue;
            m_aUsedClasses.insert(importable->get_class_id());
            if (auto* nested = dynamic_cast<SceneImporterC*>(importable))
                collect_layers(nested->get_scene(), m_apLayers);
            if (auto* krt = dynamic_cast<KrtSceneImporterC*>(importable))
                collect_stream_classes(krt->get_root()->Get());
        }
        for (LayerC* layer : m_apLayers) {
            for (int e = 0; e < layer->get_effect_count(); ++e) {
                EffectI* effect = layer->get_effect(e);
                m_aUsedClasses.insert(effect->get_class_id());
                if (auto* krt = dynamic_cast<KrtPlayerEffectC*>(effect))
                    m_apKrtEffects.push_back(krt);
            }
        }
        DeviceRegistryC* devices = m_oPlayer.get_device_registry();
        for (int d = 0; devices && d < devices->get_device_count(); ++d)
            m_aUsedClasses.insert(devices->get_device(d)->get_class_id());
    }

    // The classes of every object reachable from the scene's root.
    void collect_stream_classes(TsgNode* root)
    {
        if (!root)
            return;
        TsgStream stream;
        stream.Insert(root);
        stream.RegisterTopLevel();
        for (TsgObject* object : stream.GetRegistration())
            m_aStreamClasses.insert(object->getTypeRecord()->GetName());
        stream.ClearRegistration();
    }

    struct ClassIdLess {
        bool operator()(const ClassIdC& a, const ClassIdC& b) const
        {
            return a.get_first() != b.get_first() ? a.get_first() < b.get_first() : a.get_second() < b.get_second();
        }
    };

    std::vector<LayerC*> m_apLayers;
    std::vector<KrtPlayerEffectC*> m_apKrtEffects;
    std::set<ClassIdC, ClassIdLess> m_aUsedClasses;
    std::set<std::string> m_aStreamClasses;
};

TEST_F(ShowCoverageTest, EveryCreatableStreamClassAppearsInTheShowsScenes)
{
    ASSERT_FALSE(m_aStreamClasses.empty()) << "no KRT scene in the document";
    std::vector<std::string> missing;
    for (const auto& [name, entry] : streamFactoryMap()) {
        if (entry.m_pLoad == &TsgLoadCreateNone)
            continue;
        const bool used = m_aStreamClasses.count(name) > 0;
        const bool listed = EXCLUDED.count(name) > 0 || NOT_YET_PLACED.count(name) > 0;
        if (!used && !listed)
            missing.push_back(name);
        // A listed class that the show uses has outgrown its entry.
        EXPECT_FALSE(used && NOT_YET_PLACED.count(name) > 0) << name << " is in the show now";
    }
    std::string list;
    for (const std::string& name : missing)
        list += "\n  " + name;
    EXPECT_TRUE(missing.empty()) << "classes the show never uses:" << list;
    // Every listed name is a class of the factory: no stale entries.
    for (const auto& [name, reason] : EXCLUDED)
        EXPECT_NE(findStreamFactory(name.c_str()), nullptr) << name << " (" << reason << ")";
    for (const std::string& name : NOT_YET_PLACED)
        EXPECT_NE(findStreamFactory(name.c_str()), nullptr) << name;
}

TEST_F(ShowCoverageTest, EveryRegisteredPluginClassAppearsInTheDocument)
{
    ClassRegistryC* registry = m_oPlayer.get_class_registry();
    ASSERT_GT(registry->get_class_count(), 0);
    for (int i = 0; i < registry->get_class_count(); ++i) {
        PluginClass::ClassDescC* desc = registry->get_classdesc(i);
        ASSERT_NE(desc, nullptr);
        const bool used = m_aUsedClasses.count(desc->get_class_id()) > 0;
        const bool listed = PLUGINS_NOT_YET_PLACED.count(desc->get_name()) > 0;
        EXPECT_NE(used, listed) << desc->get_name() << (used ? " is in the show now" : " never appears");
    }
}

// The settings of the KRT Player layers, each used by at least one layer
// in a way that changes what it draws.
TEST_F(ShowCoverageTest, EveryKrtPlayerSettingIsUsed)
{
    ASSERT_FALSE(m_apKrtEffects.empty());
    const auto any = [&](auto used) {
        for (KrtPlayerEffectC* effect : m_apKrtEffects) {
            if (used(effect))
                return true;
        }
        return false;
    };
    const auto transform = [](KrtPlayerEffectC* e, int id) { return e->transform_group()->get_param(id); };
    const auto attribute = [](KrtPlayerEffectC* e, int id) { return e->attributes_group()->get_param(id); };
    const auto float_at = [](ParameterI* p) {
        float value = 0.0f;
        static_cast<FloatParameterC*>(p)->get_value(0, value);
        return value;
    };
    const auto animated = [](ParameterI* p) { return p && (p->get_flags() & ParameterI::FLAG_ANIMATED) != 0; };
    const struct {
        const char* setting;
        std::function<bool(KrtPlayerEffectC*)> used;
    } settings[] = {
        {"Camera cuts on the beat", [&](KrtPlayerEffectC* e) { return animated(attribute(e, KrtAttributesParamGroupC::CAMERA)); }},
        {"Size over the whole frame",
         [&](KrtPlayerEffectC* e) {
             Vec2fC size;
             static_cast<Vector2ParameterC*>(attribute(e, KrtAttributesParamGroupC::SIZE))->get_value(0, size);
             return size.x == SHOW_WIDTH && size.y == SHOW_HEIGHT;
         }},
        {"Time Scale", [&](KrtPlayerEffectC* e) { return float_at(transform(e, KrtTransformParamGroupC::TIME_SCALE)) != 1.0f; }},
        {"Time Shift", [&](KrtPlayerEffectC* e) { return float_at(transform(e, KrtTransformParamGroupC::TIME_SHIFT)) != 0.0f; }},
        {"Override State",
         [&](KrtPlayerEffectC* e) {
             int on = 0;
             static_cast<IntParameterC*>(attribute(e, KrtAttributesParamGroupC::OVERRIDE_STATE))->get_value(0, on);
             return on != 0;
         }},
        {"a mirroring Scale",
         [&](KrtPlayerEffectC* e) {
             Vec2fC scale;
             static_cast<Vector2ParameterC*>(transform(e, KrtTransformParamGroupC::SCALE))->get_value(0, scale);
             return scale.x < 0.0f || scale.y < 0.0f;
         }},
    };
    for (const auto& s : settings)
        EXPECT_TRUE(any(s.used)) << s.setting;
}

}  // namespace
