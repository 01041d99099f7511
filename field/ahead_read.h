// Reads of the $7F bank that the picture takes from the next frame's state.
#pragma once

#include <cstdint>

struct QvWram;

// The byte at $7F:offset (offset as 16 bits), 0 for a null image. While the
// run-ahead holds a prediction of the next tick it answers from its predicted
// $7F bank; until then the image's own byte is the answer.
uint8_t QvFieldAhead7FRead(const QvWram* w, uint32_t offset);
