// The load screen's rows over the three save slots and the row above them
// (row 3, "New Game"), where the cursor starts and stands, and the chapter
// title and era name that a slot's row shows. The moves between rows are
// QvMenuLoaderRowNext and QvMenuLoaderRowValid (menu/menu_services.h).
#pragma once

#include <cstdint>

struct QvMenuContext;

// Flags 0-2: each slot's QvSaveSlotValid through the context's image; flag 3
// is $FF (the row above the slots always qualifies). The count of valid
// slots (0 without a context; its flags are then 0, 0, 0, $FF).
int32_t QvMenuLoaderSlotsValid(const QvMenuContext* c, int32_t flags[4]);
// The row the screen opens on: 3 when no slot is valid, else the slot
// written last (image byte 0x1FE0; 0 when it is above 3) when its flag is
// set, else the next valid row below it.
int32_t QvMenuLoaderFirstRow(const QvMenuContext* c);
// The cursor's place on a row (row 0's for a row outside 0-3).
void QvMenuLoaderRowPos(int32_t row, int32_t* x, int32_t* y);
// The chapter title of a slot's story progress byte: for a valid slot the
// last of the 26 titles whose threshold the progress reaches (title 0 below
// every other); for an empty one the empty-slot text. "" when the table pack
// holds no text there.
const char* QvMenuLoaderChapter(int32_t progress, int32_t valid);
// The era name of a location (9 bits); "" when the table pack holds none.
const char* QvMenuLoaderEra(int32_t location);
