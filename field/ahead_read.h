// Reads of the $7F bank that the picture takes from the next frame's state.
#pragma once

#include <cstdint>

struct QvWram;

// The byte at $7F:offset (offset as 16 bits), 0 for a null image. While the
// run-ahead holds a prediction of the next tick for this image it answers
// from the predicted $7F bank; otherwise the image's own byte is the answer.
uint8_t QvFieldAhead7FRead(const QvWram* w, uint32_t offset);
// The whole $7F bank (65,536 bytes) those reads answer from: the predicted
// bank while one is held for this image, else the image's $7F:0000; null for
// a null image.
const uint8_t* QvFieldAhead7FBank(const QvWram* w);
