#pragma once
#include <vector>

class DeviceRegistryC;
class RenderTargetC;
class SceneImageImporterC;

// Power-of-two size of a render buffer for a scene side of `n` pixels: n is
// first held to 1 .. max_size (a bad size from a document must neither loop
// nor ask for an empty or enormous buffer), then rounded to the nearer power
// of two, where a tie and anything past the middle go up; 600 gives 512 and
// 800 gives 1024. Never above max_size when max_size is a power of two.
int scene_buffer_side(int n, int max_size);

// The largest texture side of the current GL context; a conservative 2048
// when no context is current or it answers nothing.
int current_max_texture_size();

// The render buffers all Scene to Image importers share, one per distinct
// power-of-two size, and the list of live importers. Process-wide; used on
// the main thread only.
class SceneImageBuffersC {
public:
    struct EntryS {
        RenderTargetC* m_pBuffer;  // owned; null when none could be made
        int m_iWidth;
        int m_iHeight;
    };

    // An importer is listed once; listing or unlisting one, or a change of
    // its flag, makes the buffers out of date.
    static void add_importer(SceneImageImporterC* importer);
    // The last importer to go releases every buffer.
    static void remove_importer(SceneImageImporterC* importer);
    static void invalidate();
    static bool is_up_to_date();
    // Rebuilds the size list from the live importers, keeping the buffers of
    // sizes still in use and making the missing ones through the graphics
    // driver. Only when out of date; without a driver no buffers remain.
    static void bring_up_to_date(DeviceRegistryC* devices);
    // Null outside the list.
    static const EntryS* get_entry(int index);
    static int get_entry_count();
    static int get_importer_count();

private:
    static void release_all();
};
