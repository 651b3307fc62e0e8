#pragma once

class DeviceRegistryC;
class FileHandleC;
class SceneC;
class TickClockC;

// The nested scene behind a file link: only a file of the Scene importer
// class (0, 11) holds one. Null for no file, a folder, or any other class.
SceneC* linked_scene(FileHandleC* file);

// Draws a nested scene's layers at `time` as the player draws its own:
// layers from the last to the first when their range holds the time, their
// effects from the last to the first at their local times. Callers hold a
// NestedSceneGuardC for the scene.
void draw_scene_layers(SceneC* scene, int time, DeviceRegistryC* devices, TickClockC* time_context);

// Whether a guard holds `scene` right now.
bool is_drawing_scene(const SceneC* scene);

// Marks a scene as being drawn while it lives, so that whatever it draws
// cannot come back to it: a scene that links back to itself, directly or
// through others, is drawn once per level. entered() is false when another
// guard holds the scene already; the caller then draws nothing.
class NestedSceneGuardC {
public:
    explicit NestedSceneGuardC(const SceneC* scene);
    ~NestedSceneGuardC();
    NestedSceneGuardC(const NestedSceneGuardC&) = delete;
    NestedSceneGuardC& operator=(const NestedSceneGuardC&) = delete;

    bool entered() const { return m_bEntered; }

private:
    const SceneC* m_pScene;
    bool m_bEntered;
};
