/*
 * Keeps one global pointer; setting another replaces it without deleting the former.
 */
#include "player/runtime/sound_binding.h"

namespace {
SoundBindingI* g_pSoundBinding = nullptr;
}

void set_sound_binding(SoundBindingI* binding) { g_pSoundBinding = binding; }

SoundBindingI* sound_binding() { return g_pSoundBinding; }
