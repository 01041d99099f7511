// The doors of the location's tile map: opening a door raises its tiles in
// the work-RAM tile tables, the opened doors are remembered in a short list
// at $7F:1CC8 so that a reload can show them open again, and the walk's door
// request (the lead reached a trigger tile) is served through them.
//
// A map position p is row x 256 + column (columns and rows 0-63); the BG1
// tile of p lies at $7E:3000 + p, the rows above at p - 256 and p - 512. The
// routines here touch only cells inside that 64 x 64 map: a cell an offset
// moves outside it is neither read nor written.
#pragma once

#include <cstdint>

struct QvWram;

// 16 little-endian words; a word with bit 15 set is free and ends the list.
inline constexpr uint32_t kQvFieldDoorListAt = 0x7F1CC8;
inline constexpr int kQvFieldDoorListMax = 16;

// The work-RAM address of position p's BG1 tile: $7E:3000 + (p AND $FFFF).
uint32_t QvFieldTileAddr(int32_t p);

// The used words of the door list in order, up to the first free one, into
// out (room for kQvFieldDoorListMax; may be null); returns how many (0 for a
// null image).
int QvFieldDoorList(const QvWram* w, uint16_t* out);

// C0/28C0: remembers an opened door. A position already in the list, or a
// full list, leaves it as it is.
void QvFieldDoorAdd(QvWram* w, uint16_t p);
// C0/28E1: re-opens every listed door; the number of doors whose tiles were
// written.
int QvFieldDoorsReopen(QvWram* w);
// Opens the door at p in the tile map: 1 when it acted, 0 when the tile is no
// door (or p lies outside the map).
int QvFieldDoorOpen(QvWram* w, uint16_t p);
// Writes one door's opened tiles: 1 when the tile at p is a door, else 0.
int QvFieldDoorReopenOne(QvWram* w, uint16_t p);

// ---- The walk's door request ----

// Takes the walk's trigger ($0117 bit 4, which it clears) as the pending door
// request at $015C x 256 + $015B; 1 when there was one. A request still
// pending is replaced.
int QvFieldDoorRequestNote(QvWram* w);
// The pending request, if any: QvFieldDoorAdd, then QvFieldDoorOpen, and the
// request is done. The result of the open (0 without a request).
int QvFieldDoorRequestRun(QvWram* w);
// 1 while a request is pending, with its position in *p (may be null).
int QvFieldDoorRequestPending(uint16_t* p);
// Drops the pending request (the location load does, before it resets the
// work RAM).
void QvFieldDoorRequestsClear();

// Test-only: drops the request.
void QvFieldDoorTestReset();
