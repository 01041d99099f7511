// The menus' texts and names from the ROM, read only through the table
// pack's ROM excerpts so that they work without a ROM image. Each writer puts
// a NUL-terminated ASCII string into out and returns its length; a capacity
// below 2 gives 0 (and an empty string when the capacity is 1).
#pragma once

#include <cstdint>

inline constexpr int32_t kQvMenuTextPointers = 0x3FD3FE;  // 16-bit pointers into bank $FF
inline constexpr int32_t kQvMenuTextBank = 0x3F0000;
inline constexpr int32_t kQvMenuTextMax = 24;   // bytes of one menu text
inline constexpr int32_t kQvMenuNameBytes = 11;  // a fixed-length item or tech name

// A ROM byte from the first table-pack excerpt that covers the file offset
// (item names, the C2 tables, the configuration tables, the count caps, the
// item and configuration navigation, the defaults); 0 elsewhere.
uint8_t QvMenuRomExcerptByte(int32_t off);

// Menu text n (its pointer at 0x3FD3FE + 2n), up to 24 bytes or a 0.
int32_t QvMenuTextDecode(int32_t n, char* out, int32_t capacity);
// The 11-byte name at a ROM offset, trimmed of blanks at both ends.
int32_t QvMenuRomNameDecode(int32_t off, char* out, int32_t capacity);
// Row id of the item category texts (at most 11 characters); 0 for ids over 255.
int32_t QvMenuItemCategoryName(int32_t id, char* out, int32_t capacity);
// QvMenuTextGet (menu text n; negative: empty) is the services' call
// (menu_services.h), which runs QvMenuTextDecode when its slot is empty.
