// The demo's executable: everything it plays is among its own resources.
#include "launcher/launcher_main.h"

int main(int argc, char** argv) { return launcher_main(nullptr, argc, argv); }
