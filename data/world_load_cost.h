// The master cycles of an overworld load and of the return to the world after
// a menu: the packets of the game's world-load routine table (24 records in
// bank $C2), each found through an index byte of the world's header in bank
// $C6 and a pointer table, and the C2/2A44 walk of the world's lists.
#pragma once

#include <cstdint>

inline constexpr int kQvWorldCount = 8;
inline constexpr int kQvWorldRecordCount = 24;
inline constexpr int kQvWorldListMax = 32;

// The packets of world 0-7 in table order: each packet's 24-bit console
// address and its destination bank ($7E or $7F), at most max of them (either
// out may be null). The number listed; 0 for a null image, a world above 7 or
// a header pointer ($C6:FD00 + 2 x world) outside the image.
int QvPacketWorldList(const uint8_t* rom, int32_t len, uint32_t world, uint32_t* addrs, uint8_t* banks,
                      int max);
// The sum of QvLzCost over the world's packets (at most 32); the number of
// packets to count (may be null).
int64_t QvPacketWorldCost(const uint8_t* rom, int32_t len, uint32_t world, int* count);
// The same without the packets of the routines $29B5, $2A11, $2A3F and $2A6D,
// which the return to the world after a menu does not load again.
int64_t QvPacketWorldReturnCost(const uint8_t* rom, int32_t len, uint32_t world, int* count);
// A world load as the C2/2A44 walk spends it. The positions are the two
// background layers' scroll positions in 8-pixel tiles: x of layer 1, x of
// layer 2, y of layer 1, y of layer 2. The number of packets goes to count;
// -1 with the reason (otherwise null) when the walk cannot be made. Either
// out may be null.
int64_t QvPacketWorldLoadCost(const uint8_t* rom, int32_t len, uint32_t world, uint16_t x1, uint16_t x2,
                              uint16_t y1, uint16_t y2, int* count, const char** reason);
