// The bag ($2400 item ids, $2500 counts, 256 slots) and the gold ($2C53-$2C55,
// 24-bit, capped at 9,999,999), changed as the game's routines change them,
// scratch bytes included.
#pragma once

#include <cstdint>

struct QvWram;

// Kinds of QvFieldInventoryOp.
enum : int32_t {
  kQvInventoryFind = 0,       // item held: its id, else 0
  kQvInventoryAdd = 1,        // one more: the new count, 0 when nothing was added
  kQvInventoryRemove = 2,     // one less: the new count, 255 when emptied, 0 when none
  kQvInventoryGoldTest = 3,   // gold >= value: 255, else 0
  kQvInventoryGoldAdd = 4,    // 0 when the total was capped, else 255
  kQvInventoryGoldSpend = 5,  // 0 when short (gold unchanged), else 255
};

// One bag or gold routine. $AEF7/$AEF8 := value (its low 16
// bits; kinds 0-2 take the low byte as the item id). An item 0 gives 0 for
// kinds 0-2 and a value 0 gives 255 for kinds 3-5, changing nothing else; an
// unknown kind gives 0.
uint8_t QvFieldInventoryOp(QvWram* w, int32_t kind, int32_t value);

// The equip step's bag routines; the count moved is the byte at $04CB.
// Give: nothing for items 0, $5A, $7B and $94; else the first slot holding
// the item with a nonzero count, or else the first empty slot (id := item,
// count := 0), gets count := min(99, count + $04CB); a full bag takes nothing.
void QvFieldItemGive(QvWram* w, int32_t item);
// Take: the first slot holding the item with a nonzero count loses $04CB of
// it (its id := 0 when that leaves none); nothing when it holds fewer.
void QvFieldItemTake(QvWram* w, int32_t item);
// The count of the first slot whose id is the item in $04C9 with a nonzero
// count ($04C7 := its index, $04C8 := 0); 0 when none.
uint8_t QvFieldItemCount(QvWram* w);
