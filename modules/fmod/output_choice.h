#pragma once

#include <string>

// Where streams play: an ALSA device when it opens, else the silent output.
struct OutputChoiceC {
  bool m_bSilent = false;
  std::string m_sDevice = "default";
  int m_iBufferMs = 100;
};
