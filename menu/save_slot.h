// The three save slots of the cartridge's 8 KB battery save: where each slot
// lies, the work-RAM regions it holds and in what order, the 16-bit sum and
// the marker that make it valid, its write and its load, the summary the
// load and save screens show and the boot scan. The file that holds the image
// is the host's (host/battery_save.h); its layout is fixed here.
//
// Every routine refuses (0) a missing image, an image below 8,192 bytes and a
// slot outside 0-2. The slot calls of menu/menu_services.h (QvSaveSlotValid,
// QvSaveSlotWrite, QvSaveSlotLoad, QvSaveSlotSummaryRead, QvMenuSaveAllowed)
// run the routines of this family when their slot is empty.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvMenuContext;
struct QvWram;

inline constexpr int32_t kQvSaveImageBytes = 8192;
inline constexpr int32_t kQvSaveSlots = 3;
inline constexpr int32_t kQvSaveSlotBytes = 2560;     // every byte enters the sum
inline constexpr int32_t kQvSaveSlotWritten = 2100;   // the bytes a save writes
inline constexpr uint16_t kQvSaveMarker = 0xE41B;     // $1B, $E4: the slot holds a save
inline constexpr int32_t kQvSaveLastSlot = 0x1FE0;    // the slot written last (0-2)
inline constexpr int32_t kQvSaveGeneration = 0x1FE1;  // raised when it equals $299E

// One region of the work RAM a slot holds, in the slot's order.
struct QvSaveRegion {
  uint16_t slotOffset;
  uint32_t address;  // 24-bit console address
  uint16_t length;
};
inline constexpr int32_t kQvSaveRegions = 13;
// The thirteen regions, their slot offsets rising without a gap to 2,100.
extern const QvSaveRegion kQvSaveRegionTable[kQvSaveRegions];

// The image offsets of slot n's sum and marker words: the console's
// $7FF0 + 2n and $7FF8 + 2n masked by the image's length - 1.
int32_t QvSaveSumOffset(int32_t slot);
int32_t QvSaveMarkerOffset(int32_t slot);

// The slot's 16-bit sum over its 2,560 bytes at `slot`: the words from the
// last (offset 0x9FE) down to the first, each added with the carry of the
// addition before; the last carry is dropped.
uint16_t QvSaveChecksum(const uint8_t* slot);
// The sum of slot n of the image; 0 without an image or for a slot above 2.
uint16_t QvSaveSlotSum(const uint8_t* image, int32_t slot);

// QvSaveSlotValid, QvSaveSlotWrite, QvSaveSlotLoad, QvSaveSlotSummaryRead
// and QvMenuSaveAllowed are the slot calls of menu/menu_services.h; their
// routines are in save_slot.cpp.

// C2/8D6A: the slots tested in order 0, 1, 2. A valid one: QvSaveBootReset
// runs and the answer is 2 ("cart holds a save"); none: QvPartyNewGameInit
// with the characters' base records runs and the answer is 0 ("blank cart").
int32_t QvSaveBootScan(const uint8_t* image, int32_t length, QvWram* w, const uint8_t* records,
                       int32_t recordsLength);

// The window colour set (0-7) of each slot's windows on the load and save
// screens: the three given styles (each & 7), or else each slot's saved
// $2991 & 7 (slot byte 0x591) when the slot is valid, else 0. The chrome's
// slot skins take the sets chosen here.
void QvSaveSlotStylesChoose(const QvMenuContext* c, const int32_t* styles, int32_t sets[kQvSaveSlots]);
