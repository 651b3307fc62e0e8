// A shared object with the four plugin entry names, loaded from memory by the
// module loader's tests.
extern "C" {
__attribute__((visibility("default"))) int get_api_version() { return 200; }
__attribute__((visibility("default"))) int get_classdesc() { return 201; }
__attribute__((visibility("default"))) int get_classdesc_count() { return 202; }
__attribute__((visibility("default"))) int get_dll_name() { return 203; }
}
