#pragma once
// Why the latest failed stream load on this thread failed, for the message
// of whoever asked for the load.
#include <string>

// The first record that load could not take, as "record N (class) at byte
// B"; empty after a load that succeeded.
const std::string& TsgLastFailedStreamRecord();
