// The master cycles of a menu opening's display-off stretch: the scan of the
// three save slots (their status, the load screen's slot texts and names),
// the menu's set-up and the party's, so that the menu shell holds the field
// picture for as many frames. Every read stays inside the images handed in.
#pragma once

#include <cstdint>

// A slot's status as the scan finds it.
inline constexpr uint16_t kQvSramSlotValid = 0;
inline constexpr uint16_t kQvSramSlotBadSum = 0x4040;  // markers present, sum off
inline constexpr uint16_t kQvSramSlotEmpty = 0x8080;   // markers missing, or no image

// The menu modes and variants the shell passes for each opened mode.
struct QvCostMenuMode {
  int32_t mode;
  int32_t variant;
};
inline constexpr QvCostMenuMode kQvCostMenuMain{1, 0};
inline constexpr QvCostMenuMode kQvCostMenuShop{2, 1};
inline constexpr QvCostMenuMode kQvCostMenuSavePoint{6, 1};
inline constexpr QvCostMenuMode kQvCostMenuNaming{3, 1};
inline constexpr QvCostMenuMode kQvCostMenuLoader{0, 2};
inline constexpr QvCostMenuMode kQvCostMenuFieldExchange{5, 3};
inline constexpr QvCostMenuMode kQvCostMenuScriptExchange{5, 4};

// The game's add-with-carry sum of slot n (0-2) of the 8,192-byte image:
// the slot's words from its last down to its first; 0 without an image.
uint16_t QvSramSlotSum(const uint8_t* sram, int32_t slot);
// kQvSramSlotValid, kQvSramSlotBadSum or kQvSramSlotEmpty (also for a null
// image or a slot outside 0-2).
uint16_t QvSramSlotStatus(const uint8_t* sram, int32_t slot);

// Cycles of drawing the bank-$FF string that entry `index` of the bank-$FF
// pointer table at `table` points to: -1 for a character below $A0, a read
// outside the ROM, or 255 characters without the ending 0.
int64_t QvCostRomText(const uint8_t* rom, int32_t romLen, uint16_t table, int32_t index);

// Cycles of the scan of the three slots (null image: every slot empty); -1
// without a ROM or when one of its texts cannot be priced.
int64_t QvCostSramScan(const uint8_t* rom, int32_t romLen, const uint8_t* sram);

// Cycles of the whole opening over the 128 KB work-RAM image (bank $7E at
// offset 0): the scan, the menu and party terms and the fixed stretch; -1
// without a ROM or work RAM, or when the scan fails.
int64_t QvCostMenuOpen(const uint8_t* rom, int32_t romLen, const uint8_t* wram, const uint8_t* sram, int32_t mode,
                       int32_t variant);
