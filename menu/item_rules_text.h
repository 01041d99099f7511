// Item names from the ROM and item descriptions from the table pack.
#pragma once

#include <cstdint>

// The item's name (ids 0-255): the 11 bytes at ROM 0x0C0B5E + 11 x id,
// read through the table pack's ROM excerpts (QvMenuRomNameDecode), so the
// ROM image passed is not read. Its length; 0 and "" for an id out of range.
int32_t QvMenuItemName(const uint8_t* rom, int32_t size, int32_t id, char* out, int32_t capacity);
// Copies the description of the item (ids 0-241) into out (cut to
// capacity); its length, 0 and "" for an empty row.
int32_t QvMenuItemDesc(int32_t id, char* out, int32_t capacity);
int32_t QvMenuItemDescLength(int32_t id);
// 242 (the rows); *nonEmpty = the rows with a description (may be null).
int32_t QvMenuItemDescStats(int32_t* nonEmpty);
