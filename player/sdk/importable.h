#pragma once
#include "player/sdk/class_id.h"
#include "player/sdk/doc_object.h"

class DeviceRegistryC;
class FileHandleC;
class ImportableI;
class TickClockC;

// The editing host that importers and the file list's editing operations
// report to. It is not part of the player, which never passes one.
class ImportHostI {
public:
    virtual ~ImportHostI() = default;
    // Receives the importable that replaces a file list entry, with code 1.
    virtual void on_importable_replaced(ImportableI* importable, int code) = 0;
};

// The data an importer class made from one file of the document. Plugin
// modules derive from it and the player calls it by position, so the order
// of the operations is binding.
class ImportableI : public DocObjectI {
public:
    // Reason of initialize before playback.
    static constexpr int INIT_PLAYBACK = 1;

    virtual const char* get_file_name() = 0;
    virtual bool import_file(const char* /*file_name*/, ImportHostI* /*host*/) { return false; }
    virtual bool init_new(ImportHostI* /*host*/) { return false; }
    // An editing host's property dialog; the arguments are the host's.
    virtual bool show_properties(DeviceRegistryC* /*devices*/, TickClockC* /*time_context*/,
                                 void* /*host_files*/)
    {
        return true;
    }
    virtual bool has_properties() { return false; }
    // Once, with reason 1, before playback.
    virtual void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) = 0;
    virtual void spare_hook(void*, void*, void*, void*) {}
    // The files this importable refers to.
    virtual int get_reference_count() { return 0; }
    virtual FileHandleC* get_reference(int /*index*/) { return nullptr; }
    virtual SuperClassIdC get_super_class_id() = 0;
    virtual ClassIdC get_class_id() = 0;
    virtual const char* get_class_name() = 0;
    // A one-line description of the data.
    virtual const char* get_info() = 0;
    // Brings the data up to `local_time` (ticks) before an effect reads it.
    virtual void update(int local_time, DeviceRegistryC* devices, TickClockC* time_context) = 0;
    // Length of the data in ticks; -1 for data without time.
    virtual int get_duration(TickClockC* time_context) = 0;
    virtual float get_start_time(TickClockC* time_context) = 0;
    virtual float get_end_time(TickClockC* time_context) = 0;
    // The class of the effect that shows this data by default.
    virtual ClassIdC get_default_effect() = 0;
    // Same class and the same file name (case-sensitive).
    virtual bool equals(ImportableI* other);
};
