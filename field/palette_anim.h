// The location's palette animation: twelve 12-byte records at $0520 (0-5
// loaded from the ROM at a location load, 6-11 written by the scripts),
// stepped once a frame over the palettes at $2000 (base) and $2200 (working).
//
// Record bytes: 0 mode (kind in the high nibble, last frame index of kinds 1
// and 8 in the low one), 1 first colour, 2 colour count, 3 frame index (kinds
// 1, 8) or level step (kinds 4, 5), 4 frame counter, 5 period (kinds 4, 5:
// bit 7 = a fixed level, the byte itself), 6-7 offset in bank $F6 of frame 0
// (kinds 1, 8) or channel code and level (kinds 4, 5), 8 target level, 9-11
// the frame-index table of kind 8 (16-bit address, bank).
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr uint32_t kQvPalAnimRecords = 0x7E0520;
inline constexpr int32_t kQvPalAnimRecordCount = 12;
inline constexpr int32_t kQvPalAnimRecordSize = 12;

// Told of every level change of kinds 4 and 5: the first colour, the count,
// the level (-1 when the colours were restored from the base palette) and
// the flags (1: kind 4 on every channel; code OR $20: kind 4 with a channel
// code; channel set OR $10: kind 5 with a code; 0: kind 5 on every channel
// and restores).
typedef void (*QvPalAnimChangeFn)(void* user, int32_t first, int32_t count, int32_t level, int32_t flags);

// One caller's tick: each caller (field, battle, menus, sequences) builds its
// own. The field's is enabled, has no callback and the tag "objslot" while
// QV_OBJSLOTTRACE is set.
struct QvPalAnimContext {
  QvWram* wram;
  int enabled;               // kinds 1, 2, 3 and 8-15 act only when set
  const char* tag;           // trace tag; null: no trace
  uint32_t frame;            // for the trace
  QvPalAnimChangeFn change;  // null: none
  void* user;
  const uint8_t* rom;
  int32_t romLen;
};

// Records 0-5 from the location's set in the ROM, 6-11 switched off. Nothing
// for a location above 511, a null image or a null ROM.
void QvFieldPalAnimLoad(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t location);

// One frame of all twelve records.
void QvFieldPalAnimTick(const QvPalAnimContext* c);

// The field tick's palAnimTick slot: a context without a callback over the
// field's image and ROM, step as the frame and label as the tag.
void QvFieldPalAnimTickHook(void* user, QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t step, int enabled,
                            const char* label);
