// The text box view: what the text box host prepares for the box renderer.
#pragma once

#include <cstdint>

struct QvRunTextBox {
  int32_t open;         // a dialogue box is requested or up and not done
  int32_t hostMessage;  // the box shows the host's own message
  int32_t choice;       // the box is a choice box
};
