/*
 * Routes the menus' calls to a table of service callbacks and supplies an answer when a callback
 * is empty. QvMenuServicesSet installs the table, and each wrapper passes its arguments on
 * together with the table's user pointer. For an empty callback most wrappers leave one note and
 * return a neutral value, while item description lengths, field snapshots and menu texts are
 * worked out by the menus' own code. The two loader row functions at the end use no callback and
 * read only their arguments and the save image.
 */
#include "menu/menu_services.h"

#include <cstring>

#include "base/note.h"
#include "field/host_field.h"
#include "field/wram.h"
#include "menu/item_rules_text.h"
#include "menu/menu_prim_rom_text.h"
#include "menu/menu_shell_snapshot.h"

// Starts with no callbacks, so until QvMenuServicesSet runs every wrapper takes its own answer.
static QvMenuServices g_svc{};

// One flag a slot: each stand-in says once that it answered in the menus' place.
enum MenuSlot {
  kS_bufOn,
  kS_bufReplay,
  kS_bufDump,
  kS_bufReset,
  kS_bufRunProgram,
  kS_bufPoison,
  kS_bufRibbonChange,
  kS_bufTabBuild,
  kS_bufMemberHighlight,
  kS_bufEquipEnterStep,
  kS_bufEquipBackBegin,
  kS_bufEquipBackSetup,
  kS_bufEquipBackStep,
  kS_bufEquipListOpen,
  kS_bufEquipListClose,
  kS_bufBegin,
  kS_descLength,
  kS_fieldSnapshot,
  kS_techList,
  kS_techCastable,
  kS_techMpCost,
  kS_techMpSpend,
  kS_techApply,
  kS_techUseful,
  kS_techCastPose,
  kS_configOpen,
  kS_configInput,
  kS_configValueText,
  kS_configItemText,
  kS_exchangePick,
  kS_exchangeCursorMove,
  kS_exchangeConfirm,
  kS_exchangeWaveStep,
  kS_exchangeSpriteSet,
  kS_formCanOpen,
  kS_formFirstSlot,
  kS_formSlots,
  kS_atbSelectSteps,
  kS_shopStep,
  // Sizes g_said, so it has to stay last.
  kSlotCount
};
static uint8_t g_said[kSlotCount];

static void StandIn(MenuSlot slot, const char* name) {
  // The flag limits a wrapper called again and again to one note until the services are next set.
  if (g_said[slot]) return;
  g_said[slot] = 1;
  QvNote("[menu] NOT PORTED: %s\n", name);
}

static void AmountsNone(int32_t amounts[6]) {
  // Callers may pass null when they do not want the amounts; -1 marks an entry with no amount.
  if (amounts)
    for (int i = 0; i < 6; i++) amounts[i] = -1;
}

void QvMenuServicesSet(const QvMenuServices* services) {
  // The table is copied, so the caller's struct may go away, but what its user pointer refers to
  // must last as long as the table is in use. Null empties the table.
  g_svc = services ? *services : QvMenuServices{};
  // Clearing the flags lets a new table's empty callbacks be noted afresh.
  memset(g_said, 0, sizeof g_said);
}
// Points at the live table, so its contents change with the next QvMenuServicesSet.
const QvMenuServices* QvMenuServicesGet() { return &g_svc; }
void QvMenuServicesTestReset() { QvMenuServicesSet(nullptr); }

int QvMenuBufOn() {
  // The Buf wrappers share this pattern: a filled callback does the whole job, and an empty one
  // leads to a note and no other effect. This one alone returns a value, 0 when there is no
  // callback.
  if (g_svc.bufOn) return g_svc.bufOn(g_svc.user);
  StandIn(kS_bufOn, "QvMenuBufOn");
  return 0;
}

void QvMenuBufReplay() {
  if (g_svc.bufReplay) {
    g_svc.bufReplay(g_svc.user);
    return;
  }
  StandIn(kS_bufReplay, "QvMenuBufReplay");
}

void QvMenuBufDump(uint32_t frame) {
  if (g_svc.bufDump) {
    // The frame number goes to the callback only; the note does not print it.
    g_svc.bufDump(g_svc.user, frame);
    return;
  }
  StandIn(kS_bufDump, "QvMenuBufDump");
}

void QvMenuBufBegin(int32_t arm) {
  if (g_svc.bufBegin) {
    g_svc.bufBegin(g_svc.user, arm);
    return;
  }
  StandIn(kS_bufBegin, "QvMenuBufBegin");
}

void QvMenuBufReset() {
  if (g_svc.bufReset) {
    g_svc.bufReset(g_svc.user);
    return;
  }
  StandIn(kS_bufReset, "QvMenuBufReset");
}

void QvMenuBufRunProgram(QvWram* w, uint32_t program) {
  if (g_svc.bufRunProgram) {
    // Without the callback the program is not run and w is not touched.
    g_svc.bufRunProgram(g_svc.user, w, program);
    return;
  }
  StandIn(kS_bufRunProgram, "QvMenuBufRunProgram");
}

void QvMenuBufPoison(const char* reason) {
  if (g_svc.bufPoison) {
    // The reason reaches the callback only; the note names the function but not the reason.
    g_svc.bufPoison(g_svc.user, reason);
    return;
  }
  StandIn(kS_bufPoison, "QvMenuBufPoison");
}

void QvMenuBufRibbonChange(QvWram* w, int32_t option) {
  if (g_svc.bufRibbonChange) {
    g_svc.bufRibbonChange(g_svc.user, w, option);
    return;
  }
  StandIn(kS_bufRibbonChange, "QvMenuBufRibbonChange");
}

void QvMenuBufTabBuild(QvWram* w, int32_t option) {
  if (g_svc.bufTabBuild) {
    g_svc.bufTabBuild(g_svc.user, w, option);
    return;
  }
  StandIn(kS_bufTabBuild, "QvMenuBufTabBuild");
}

void QvMenuBufMemberHighlight(int32_t row) {
  if (g_svc.bufMemberHighlight) {
    g_svc.bufMemberHighlight(g_svc.user, row);
    return;
  }
  StandIn(kS_bufMemberHighlight, "QvMenuBufMemberHighlight");
}

void QvMenuBufEquipEnterStep(QvWram* w, int last) {
  if (g_svc.bufEquipEnterStep) {
    // Without the callback neither w nor last is looked at, so WRAM stays as it was. The same
    // holds for the other equipment wrappers below.
    g_svc.bufEquipEnterStep(g_svc.user, w, last);
    return;
  }
  StandIn(kS_bufEquipEnterStep, "QvMenuBufEquipEnterStep");
}

void QvMenuBufEquipBackBegin(QvWram* w) {
  if (g_svc.bufEquipBackBegin) {
    g_svc.bufEquipBackBegin(g_svc.user, w);
    return;
  }
  StandIn(kS_bufEquipBackBegin, "QvMenuBufEquipBackBegin");
}

void QvMenuBufEquipBackSetup(QvWram* w) {
  if (g_svc.bufEquipBackSetup) {
    g_svc.bufEquipBackSetup(g_svc.user, w);
    return;
  }
  StandIn(kS_bufEquipBackSetup, "QvMenuBufEquipBackSetup");
}

void QvMenuBufEquipBackStep(QvWram* w, int last) {
  if (g_svc.bufEquipBackStep) {
    g_svc.bufEquipBackStep(g_svc.user, w, last);
    return;
  }
  StandIn(kS_bufEquipBackStep, "QvMenuBufEquipBackStep");
}

void QvMenuBufEquipListOpen(QvWram* w) {
  if (g_svc.bufEquipListOpen) {
    g_svc.bufEquipListOpen(g_svc.user, w);
    return;
  }
  StandIn(kS_bufEquipListOpen, "QvMenuBufEquipListOpen");
}

void QvMenuBufEquipListClose(QvWram* w) {
  if (g_svc.bufEquipListClose) {
    g_svc.bufEquipListClose(g_svc.user, w);
    return;
  }
  StandIn(kS_bufEquipListClose, "QvMenuBufEquipListClose");
}


int32_t QvMenuDescLength(int32_t kind, int32_t id) {
  if (g_svc.descLength) return g_svc.descLength(g_svc.user, kind, id);
  // Kind 0 is an item, whose length the item text gives without a note; other kinds get the note
  // and 0.
  if (kind == 0) return QvMenuItemDescLength(id);
  StandIn(kS_descLength, "QvMenuDescLength (a tech's description)");
  return 0;
}


void QvMenuFieldSnapshot(const QvFieldState* s, double x, double y, int32_t facing,
                        int32_t objectFacing, QvMenuFieldSnap* out) {
  // The callback is asked before out is tested, so it has to deal with a null out itself.
  if (g_svc.fieldSnapshot) {
    g_svc.fieldSnapshot(g_svc.user, s, x, y, facing, objectFacing, out);
    return;
  }
  if (!out) return;
  // The field's own snapshot: its 1,328 bytes compared through their hash.
  const QvWram* w = s ? QvFieldWram(s) : nullptr;
  // Only nine bits of the word count: 0x0345 gives 0x145. Without a field state or its WRAM the
  // location is 0.
  const int32_t location = w ? int32_t(QvWramRead16(w, 0x7E0100) & 0x1FF) : 0;
  QvMenuFieldSnapRecord r;
  // Both facings go in one word, the object's in the high byte: facing 1 and object facing 3 give
  // 0x0301. The record is given the full x and y, while out keeps them cut to whole numbers.
  QvMenuFieldSnapshotTake(s, x, y, location, (facing & 0xFF) | ((objectFacing & 0xFF) << 8), &r);
  *out = QvMenuFieldSnap{location, int32_t(x), int32_t(y), facing, objectFacing, QvMenuFieldSnapHash(&r)};
}

int32_t QvMenuTechList(const QvMenuContext* c, int32_t member, int32_t tab, int32_t* ids,
                      int32_t* mpCosts, int32_t* positions, int32_t* usable, int32_t capacity) {
  if (g_svc.techList) return g_svc.techList(g_svc.user, c, member, tab, ids, mpCosts, positions, usable, capacity);
  StandIn(kS_techList, "QvMenuTechList");
  // The arrays are left unwritten, so a caller must go by the count and not read them.
  return 0;
}

int QvMenuTechCastable(QvWram* w, int32_t member, int32_t tech) {
  if (g_svc.techCastable) return g_svc.techCastable(g_svc.user, w, member, tech);
  StandIn(kS_techCastable, "QvMenuTechCastable");
  return 0;
}

int32_t QvMenuTechMpCost(int32_t member, int32_t tech, int32_t tab, int32_t accessory) {
  if (g_svc.techMpCost) return g_svc.techMpCost(g_svc.user, member, tech, tab, accessory);
  StandIn(kS_techMpCost, "QvMenuTechMpCost");
  // This 0 is not a looked-up cost; in the same way QvMenuTechMpSpend takes no MP without its
  // callback.
  return 0;
}

void QvMenuTechMpSpend(QvWram* w, int32_t member, int32_t tech, int32_t tab) {
  if (g_svc.techMpSpend) {
    g_svc.techMpSpend(g_svc.user, w, member, tech, tab);
    return;
  }
  StandIn(kS_techMpSpend, "QvMenuTechMpSpend");
}

int QvMenuTechApply(QvWram* w, int32_t member, int32_t tech, int32_t tab, int32_t target,
                   int32_t random, int32_t amounts[6]) {
  if (g_svc.techApply) return g_svc.techApply(g_svc.user, w, member, tech, tab, target, random, amounts);
  StandIn(kS_techApply, "QvMenuTechApply");
  // Fills the amounts even though nothing was applied, so the caller does not read an
  // uninitialised array.
  AmountsNone(amounts);
  return 0;
}

int QvMenuTechUseful(QvWram* w, int32_t member, int32_t tech, int32_t tab, int32_t target) {
  if (g_svc.techUseful) return g_svc.techUseful(g_svc.user, w, member, tech, tab, target);
  StandIn(kS_techUseful, "QvMenuTechUseful");
  // Without the callback no tech counts as useful on any target, and w is not read.
  return 0;
}

int32_t QvMenuTechCastPose(int32_t member) {
  if (g_svc.techCastPose) return g_svc.techCastPose(g_svc.user, member);
  StandIn(kS_techCastPose, "QvMenuTechCastPose");
  return 0;
}


void QvMenuConfigOpen(QvWram* w) {
  if (g_svc.configOpen) {
    g_svc.configOpen(g_svc.user, w);
    return;
  }
  StandIn(kS_configOpen, "QvMenuConfigOpen");
}

int QvMenuConfigInput(QvWram* w, int32_t* cell, int32_t* padState, QvMenuConfigRecord* record) {
  if (g_svc.configInput) return g_svc.configInput(g_svc.user, w, cell, padState, record);
  StandIn(kS_configInput, "QvMenuConfigInput");
  // A press of B is still answered with 1 when there is no callback; anything else gives 0, and
  // cell and padState keep their values.
  return record && record->bPressed ? 1 : 0;
}

int32_t QvMenuConfigValueText(const QvMenuContext* c, int32_t item) {
  if (g_svc.configValueText) return g_svc.configValueText(g_svc.user, c, item);
  StandIn(kS_configValueText, "QvMenuConfigValueText");
  return 0;
}

int QvMenuConfigItemText(const QvMenuContext* c, int32_t item, char* label, int32_t labelCap,
                        char* value, int32_t valueCap) {
  if (g_svc.configItemText) return g_svc.configItemText(g_svc.user, c, item, label, labelCap, value, valueCap);
  StandIn(kS_configItemText, "QvMenuConfigItemText");
  // Both buffers become empty strings, so a caller can print them without looking at the result; a
  // capacity of 0 leaves its buffer untouched.
  if (label && labelCap > 0) label[0] = 0;
  if (value && valueCap > 0) value[0] = 0;
  return 0;
}

int32_t QvMenuTextGet(int32_t number, char* out, int32_t capacity) {
  if (g_svc.textGet) {
    g_svc.textGet(g_svc.user, number, out, capacity);
    // The length is measured here rather than taken from the callback. The bound keeps the count
    // within capacity even if the callback left no terminating zero.
    return out && capacity > 0 ? int32_t(strnlen(out, size_t(capacity))) : 0;
  }
  // Decoding is the normal path without a callback, so no note is left; a negative number gives an
  // empty string and 0.
  if (number >= 0) return QvMenuTextDecode(number, out, capacity);
  if (out && capacity > 0) out[0] = 0;
  return 0;
}

int QvMenuExchangePick(QvWram* w) {
  if (g_svc.exchangePick) return g_svc.exchangePick(g_svc.user, w);
  StandIn(kS_exchangePick, "QvMenuExchangePick");
  // The three exchange wrappers that return a value answer 0 without a callback and leave WRAM as
  // it was.
  return 0;
}

int QvMenuExchangeCursorMove(QvWram* w, int32_t bits) {
  if (g_svc.exchangeCursorMove) return g_svc.exchangeCursorMove(g_svc.user, w, bits);
  StandIn(kS_exchangeCursorMove, "QvMenuExchangeCursorMove");
  return 0;
}

int QvMenuExchangeConfirm(QvWram* w, int confirm) {
  if (g_svc.exchangeConfirm) return g_svc.exchangeConfirm(g_svc.user, w, confirm);
  StandIn(kS_exchangeConfirm, "QvMenuExchangeConfirm");
  return 0;
}

void QvMenuExchangeWaveStep(QvWram* w, const uint8_t* rom, int32_t size) {
  if (g_svc.exchangeWaveStep) {
    // The ROM pointer and size go on unchecked, so the callback has to test them before reading.
    g_svc.exchangeWaveStep(g_svc.user, w, rom, size);
    return;
  }
  StandIn(kS_exchangeWaveStep, "QvMenuExchangeWaveStep");
}

void QvMenuExchangeSpriteSet(int on) {
  if (g_svc.exchangeSpriteSet) {
    g_svc.exchangeSpriteSet(g_svc.user, on);
    return;
  }
  StandIn(kS_exchangeSpriteSet, "QvMenuExchangeSpriteSet");
}

int QvMenuFormCanOpen(QvWram* w) {
  if (g_svc.formCanOpen) return g_svc.formCanOpen(g_svc.user, w);
  StandIn(kS_formCanOpen, "QvMenuFormCanOpen");
  // A 0 here says the formation screen cannot open.
  return 0;
}

int32_t QvMenuFormFirstSlot(QvWram* w) {
  if (g_svc.formFirstSlot) return g_svc.formFirstSlot(g_svc.user, w);
  StandIn(kS_formFirstSlot, "QvMenuFormFirstSlot");
  return 0;
}

void QvMenuFormSlots(QvWram* w, uint8_t out[9]) {
  if (g_svc.formSlots) {
    g_svc.formSlots(g_svc.user, w, out);
    return;
  }
  StandIn(kS_formSlots, "QvMenuFormSlots");
  // Bit 7 is set in all nine bytes, the mark QvMenuSlotDetailDraw takes for an empty position in
  // the party order.
  if (out) memset(out, 0x80, 9);
}

int32_t QvMenuAtbSelectSteps(int32_t row) {
  if (g_svc.atbSelectSteps) return g_svc.atbSelectSteps(g_svc.user, row);
  StandIn(kS_atbSelectSteps, "QvMenuAtbSelectSteps");
  return 0;
}

void QvShopStep(QvShopState* shop, QvWram* w, const uint8_t* rom, int32_t size, const QvShopInput* in,
                QvShopEvents* out) {
  // Without the callback only out is written; shop, w and the ROM are not touched.
  if (g_svc.shopStep) {
    g_svc.shopStep(g_svc.user, shop, w, rom, size, in, out);
    return;
  }
  StandIn(kS_shopStep, "QvShopStep");
  // Without the machine the shop can still be left.
  if (out) *out = QvShopEvents{{0, 0, 0, 0}, 0, in && in->b ? 1 : 0};
}

int32_t QvMenuLoaderRowNext(int32_t row, int32_t direction) {
  // Rows 0-2 are the save slots and row 3 follows them; an unknown row lands on 3.
  if (row < 0 || row > 3) return 3;
  // Adding 3 steps back one row without going negative: row 0 goes to 3. Direction 2 steps
  // forward, so row 3 goes to 0.
  if (direction == 3) return (row + 3) % 4;
  if (direction == 2) return (row + 1) % 4;
  return row;
}

int32_t QvMenuLoaderRowValid(const QvMenuContext* c, int32_t row, int upward) {
  // Row 3 needs no save data, which makes it the answer when there is no image or the row is out
  // of range.
  if (!c || !c->sram || row < 0 || row > 3) return 3;
  for (int32_t k = 0; k < 4; k++) {
    // The search starts at the row itself and wraps: upward from 0 it tries 0 and then 3. The
    // added 4 keeps the operand positive, as k is at most 3.
    const int32_t r = upward ? (row + 4 - k) % 4 : (row + k) % 4;
    // Row 3 is tested first, so validity is only asked for slots 0-2. Downward from 1 with slots 1
    // and 2 invalid, the answer is 3.
    if (r == 3 || QvSaveSlotValid(c->sram, 8192, r)) return r;
  }
  // Four steps pass through all four rows, so the loop has returned by row 3 at the latest and
  // this line only closes the function.
  return 3;
}

