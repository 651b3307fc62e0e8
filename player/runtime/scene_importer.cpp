/*
 * Holds a complete scene as one file of a document and passes saving, loading, initialising and
 * size queries on to it. A normal importer owns a scene from construction, while a snapshot shell
 * starts with none and gets a clone through copy() or restore(), so a null scene has to be allowed
 * for throughout. The files that the scene's effects link to are found by one shared walk, which
 * keeps the count and the numbering of references in agreement.
 */
#include "player/runtime/scene_importer.h"

#include <cstdio>

#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/effect.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/param_group.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

// get_info's text, shared by every instance.
char g_aInfo[256];

}  // namespace

SceneImporterDescC* SceneImporterDescC::instance()
{
    static SceneImporterDescC desc;
    return &desc;
}

SceneImporterC::SceneImporterC() : m_pScene(new SceneC()) {}

SceneImporterC::SceneImporterC(DocObjectI* source) { set_source(source); }

// A snapshot's scene is itself a snapshot shell, which releases no layers.
SceneImporterC::~SceneImporterC() { DataObjectI::release(m_pScene); }

SceneImporterC* SceneImporterC::create() { return new SceneImporterC(); }

DocObjectI* SceneImporterC::create_from(DocObjectI* source) { return new SceneImporterC(source); }

// A shell without a scene takes a clone and needs no further copying; a shell that already has one
// keeps it unchanged. A normal importer copies into its own scene, so pointers handed out by
// get_scene() stay valid.
void SceneImporterC::copy(const DocObjectI* other)
{
    const auto* importer = dynamic_cast<const SceneImporterC*>(other);
    if (!importer || importer == this || !importer->m_pScene)
        return;
    if (!m_pScene)
        m_pScene = m_pSource ? static_cast<SceneC*>(importer->m_pScene->clone()) : new SceneC();
    if (!m_pSource)
        m_pScene->copy(importer->m_pScene);
}

void SceneImporterC::restore(const DocObjectI* other)
{
    const auto* importer = dynamic_cast<const SceneImporterC*>(other);
    if (!importer || importer == this || !importer->m_pScene)
        return;
    // Restoring in place likewise keeps the scene's address; only a shell that has no scene yet
    // takes a clone.
    if (m_pScene)
        m_pScene->restore(importer->m_pScene);
    else
        m_pScene = static_cast<SceneC*>(importer->m_pScene->clone());
}

int SceneImporterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    // The chunk is written even without a scene, then empty, and it is closed even when the scene
    // fails to save, so that begin and end stay paired.
    writer->begin_chunk(CHUNK_SCENE, CHUNK_VERSION);
    if (m_pScene)
        out.note(m_pScene->save(writer));
    writer->end_chunk();
    return out.result();
}

int SceneImporterC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        // The scene reads its own chunks from inside this one. Other ids, and a shell without a
        // scene, count as loaded and are no error.
        return id == CHUNK_SCENE && m_pScene ? m_pScene->read_chunks(reader, false) : int(CHUNK_OK);
    });
}

const char* SceneImporterC::get_file_name() { return m_pScene ? m_pScene->get_name() : ""; }

bool SceneImporterC::import_file(const char*, ImportHostI*) { return false; }

bool SceneImporterC::init_new(ImportHostI*)
{
    if (m_pScene)
        m_pScene->set_name("Scene");
    return true;
}

void SceneImporterC::initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context)
{
    // An effect of the scene that initialises what it links may come back here.
    if (!m_pScene || m_bInitializing)
        return;
    // Without the flag, scenes that link back to each other could recurse without end. It belongs
    // to this importer alone, so scenes held by other importers are still initialised.
    m_bInitializing = true;
    m_pScene->initialize_effects(reason, devices, time_context);
    m_bInitializing = false;
}

// A null layer, effect, group or parameter is skipped and the walk goes on with the next one. A
// file linked twice is visited twice. The template can be defined here because its callers are all
// in this file.
template <typename Visit>
void SceneImporterC::for_each_reference(Visit&& visit) const
{
    if (!m_pScene)
        return;
    for (int l = 0; l < m_pScene->get_layer_count(); ++l) {
        LayerC* layer = m_pScene->get_layer(l);
        for (int e = 0; layer && e < layer->get_effect_count(); ++e) {
            EffectI* effect = layer->get_effect(e);
            for (int g = 0; effect && g < effect->get_gizmo_count(); ++g) {
                ParamGroupI* group = effect->get_gizmo(g);
                for (int p = 0; group && p < group->get_param_count(); ++p) {
                    ParameterI* param = group->get_param(p);
                    if (!param || param->get_type() != ParameterI::TYPE_FILE)
                        continue;
                    // The type tag alone does not prove the class, so a parameter that fails the
                    // cast is passed over.
                    auto* link = dynamic_cast<FileParameterC*>(param);
                    if (!link)
                        continue;
                    AnimControllerC* track = link->get_controller();
                    // An animated link is read from its keys: three keys, one of them without a
                    // file, give two visits, and a track without keys gives none. A link flagged
                    // as animated but lacking a track goes to the branch below.
                    if ((link->get_flags() & ParameterI::FLAG_ANIMATED) && track) {
                        for (int k = 0; k < track->get_key_count(); ++k) {
                            auto* key = dynamic_cast<FileAnimKeyC*>(track->get_key(k));
                            // A false from the visitor ends the whole walk, not just this track,
                            // hence a return and not a break.
                            if (key && key->get_file() && !visit(key->get_file()))
                                return;
                        }
                    } else if (FileHandleC* file = link->get_file(0)) {
                        // Not animated: get_file answers the constant file.
                        if (!visit(file))
                            return;
                    }
                }
            }
        }
    }
}

// Counts links rather than distinct files. Valid indices for get_reference() run from 0 to one
// less than this, as long as the links do not change in between.
int SceneImporterC::get_reference_count()
{
    int count = 0;
    for_each_reference([&](FileHandleC*) {
        ++count;
        return true;
    });
    return count;
}

FileHandleC* SceneImporterC::get_reference(int index)
{
    FileHandleC* found = nullptr;
    int at = 0;
    for_each_reference([&](FileHandleC* file) {
        // The comparison uses the value before the increment, so index 0 matches the first file. A
        // negative or too large index never matches and gives null after a full walk. Each call
        // starts from the beginning, so fetching every reference in turn takes quadratic time.
        if (at++ == index) {
            found = file;
            return false;
        }
        return true;
    });
    return found;
}

// Any scene importer's next call may overwrite the text, so a caller that keeps it must copy it.
// Without a scene the previous text stays, which is empty if none was written yet.
const char* SceneImporterC::get_info()
{
    if (m_pScene) {
        std::snprintf(g_aInfo, sizeof(g_aInfo), "%d x %d, %d layers", m_pScene->get_width(), m_pScene->get_height(),
                      m_pScene->get_layer_count());
    }
    return g_aInfo;
}

int SceneImporterC::get_duration(TickClockC*) { return m_pScene ? m_pScene->get_length() : 0; }

float SceneImporterC::get_end_time(TickClockC*)
{
    if (!m_pScene)
        return 0.0f;
    // Length 3 and accuracy 128 give 1.5, which integer arithmetic would cut to 1.
    return static_cast<float>(m_pScene->get_length()) * static_cast<float>(m_pScene->get_accuracy()) / 256.0f;
}
