// The transition machine's words beside the run record's state and
// brightness.
#pragma once

#include <cstdint>

struct QvRunTransition {
  int32_t gameFade;  // this frame's fade-out follows the game's $0119
};
