// The frame an object slot shows: its animation pointer (slot bytes 11-12,
// bank byte 13) points at the op that shows a frame (op 4, with the frame
// record's address), and the frame record holds a piece count and 4-byte
// pieces {i8 dx, i8 dy, u16 tile word}, read through QvWorldAnimBytes.
// Slots are work-RAM offsets ($0B30 + 64 k).
#pragma once

#include <cstdint>

struct QvWram;

// The per-slot shown flag of the slot at offset slot; 0 for an offset that is
// not a slot's start.
int32_t QvWorldSlotShown(uint32_t slot);
// The frame record's address of the slot's current animation op when it is
// op 4, else -1.
int32_t QvWorldObjFrameAddr(const QvWram* w, uint32_t slot);
// The count of pieces of the slot's current frame (0 without one); for
// 0 <= i < count piece i's signed dx and dy, its 9-bit tile and its flip
// bits (the tile word's high byte >> 6). Outputs are 0 otherwise; any may be
// null.
int32_t QvWorldObjPiece(const QvWram* w, uint32_t slot, int32_t i, int32_t* dx, int32_t* dy, uint16_t* tile,
                        uint8_t* flip);
