// The animation-script op set as the game's own op jump table gives it: op
// bytes 00-DA index 219 handler addresses of bank C1 (ROM 0x017A6B). The
// handlers are never run; their code is only scanned, at every use, for the
// op's class, length and chaining, so a ROM whose table differs changes them.
#pragma once

#include <cstdint>

// The op jump table and the file offset of bank C1.
inline constexpr int32_t kQvAscOpTable = 0x017A6B;
inline constexpr int32_t kQvAscOpCount = 219;
inline constexpr int32_t kQvAscHandlerBank = 0x010000;

// Op classes.
enum : int32_t {
  kQvAscOpPlain = 0,
  kQvAscOpPause = 1,
  kQvAscOpWait = 2,
  kQvAscOpPlay = 3,
  kQvAscOpStrike = 4,
  kQvAscOpShowDamage = 5,
  kQvAscOpSync = 6,
  kQvAscOpTrackEnd = 7,
  kQvAscOpActionEnd = 8,
};

// The handler of op (0-218), -1 for another op or a table entry past the
// image's end.
int32_t QvAscOpHandler(const uint8_t* rom, int32_t len, int32_t op);
// The class of op by its handler; 0 for any other handler or none.
int32_t QvAscOpKind(const uint8_t* rom, int32_t len, int32_t op);
// The length of op, the op byte counted, from its handler's code; -1 none.
int32_t QvAscOpLength(const uint8_t* rom, int32_t len, int32_t op);
// The length of the op at file offset off (op 80 reads the byte after it);
// -1 when off is negative, its next byte lies past the image, or op has none.
int32_t QvAscOpLengthAt(const uint8_t* rom, int32_t len, int32_t off);
// 1 when op's handler runs the next op in the same frame.
int32_t QvAscOpChains(const uint8_t* rom, int32_t len, int32_t op);
