#pragma once
#include <string>

// Builds the show and writes it as the player document at `path`, through
// the objects' own saves. 0 on success, else the writer's failing code.
int write_demo_document(const std::string& path);
