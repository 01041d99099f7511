// The menus' game logic and menu buffer as the run driver's menu screens call
// them: party data, the bag, items and techs, equipment candidates, the
// configuration, the exchange and formation rules, save slots, and the menu
// buffer that replays the game's own menu drawing programs.
//
// The menus' own routines plug in through QvMenuServices. A slot left empty
// answers neutrally (a refusal, an empty list, nothing changed) and says
// "[menu] NOT PORTED: <name>" once. The routines built in their own files
// (the list scrolls, the poses, the video-memory clear, the bag, item,
// equipment and party rules) run when their slot is empty; a filled slot (a
// test's fake) takes the call instead.
//
// Work RAM is the whole 128 KB image: the game's "$7F half" arguments are
// read from the same image at $7F:0000.
#pragma once

#include <cstdint>

#include "menu/equip_rules.h"
#include "menu/inventory.h"
#include "menu/item_rules.h"
#include "menu/menu_context.h"
#include "menu/menu_list_scroll.h"
#include "menu/menu_poses.h"
#include "menu/menu_vram.h"
#include "menu/party_data.h"
#include "menu/window_style.h"

struct QvFieldState;
struct QvWram;

// What a slot summary shows (menu/save_slot.cpp fills it from the slot).
struct QvSaveSlotSummary {
  int32_t used;       // the slot's marker is set and its lead entry is a member
  int32_t member;     // the lead (the first party entry & 7)
  int32_t level;      // the lead's level
  int32_t location;   // 9 bits
  int32_t gold;       // 24 bits
  int32_t saveCount;  // at most 999
  int32_t hours, minutes;
};
static_assert(sizeof(QvSaveSlotSummary) == 32);

// The configuration screen's input record (32-bit fields in this order).
struct QvMenuConfigRecord {
  int32_t aPressed, bPressed;
  int32_t direction;  // 0 Right, 1 Left, 2 Down, 3 Up, -1 none
  int32_t defaults;   // the menu frame leaves it 0
  int32_t blip;       // out: a blip was caused
  int32_t stereo;     // out: the stereo parameter to post, -1 none
  int32_t styleChanged;  // out: the window style changed
};
static_assert(sizeof(QvMenuConfigRecord) == 28);

// The record a menu opening takes of the field (menu test).
struct QvMenuFieldSnap {
  int32_t location, x, y, facing, objectFacing;
  uint32_t hash;
};

// The open shop's record. The shop's machine owns it; the menu frame reads
// the machine's state and the fields its trace names.
struct QvShopState {
  int32_t state;     // the machine's state
  int32_t cell;      // the cursor's cell
  int32_t id;        // the item under the cursor
  int32_t quantity;
  int32_t maximum;   // the most that can be traded now
  uint32_t total;    // the price of the quantity
  int32_t memberSequence[7];  // the member sprites' sequences
  int32_t scrollBlink;        // the scroll bar's arrows blink
};

// The shop's input of one frame (32-bit fields in this order).
struct QvShopInput {
  int32_t a, b;        // pressed
  int32_t l, r;        // newly pressed ($00F0 bits 5 and 4); 0 on the first input frame
  int32_t up, down, left, right;  // pressed
};
static_assert(sizeof(QvShopInput) == 32);

// What one frame of the shop reports.
struct QvShopEvents {
  uint8_t effects[4];  // sound effect ids
  int32_t count;       // at most 4
  int32_t finished;    // the shop is done
};
static_assert(sizeof(QvShopEvents) == 12);

inline constexpr int kQvMenuTechListMax = 64;
inline constexpr int kQvMenuCandidatesMax = 256;

struct QvMenuServices {
  void* user;
  // ---- The menu buffer ----
  int (*bufOn)(void* user);
  void (*bufReplay)(void* user);
  void (*bufDump)(void* user, uint32_t frame);
  void (*bufReset)(void* user);
  void (*bufBegin)(void* user, int32_t arm);
  void (*bufRunProgram)(void* user, QvWram* w, uint32_t program);
  void (*bufPoison)(void* user, const char* reason);
  void (*bufRibbonChange)(void* user, QvWram* w, int32_t option);
  void (*bufTabBuild)(void* user, QvWram* w, int32_t option);
  void (*bufMemberHighlight)(void* user, int32_t row);
  void (*bufEquipEnterStep)(void* user, QvWram* w, int last);
  void (*bufEquipBackBegin)(void* user, QvWram* w);
  void (*bufEquipBackSetup)(void* user, QvWram* w);
  void (*bufEquipBackStep)(void* user, QvWram* w, int last);
  void (*bufEquipListOpen)(void* user, QvWram* w);
  void (*bufEquipListClose)(void* user, QvWram* w);
  void (*vramClear)(void* user, int32_t firstWord, int32_t lastWord, int32_t mark);
  // ---- Lists, scroll bars, descriptions ----
  void (*listScrollInit)(void* user, QvWram* w, int32_t visible, int32_t total, int32_t barSpan);
  int (*listPage)(void* user, QvWram* w, int32_t bits, int32_t* cursor);
  void (*memberScrollInit)(void* user, QvWram* w, int32_t* shown);
  void (*techMemberScrollInit)(void* user, QvWram* w);
  int32_t (*descLength)(void* user, int32_t kind, int32_t id);
  void (*partyPosesSet)(void* user, QvWram* w);
  void (*partyPosesSetBySlot)(void* user, QvWram* w);
  void (*targetSpriteSet)(void* user, int32_t sequence, int32_t member);
  void (*fieldSnapshot)(void* user, const QvFieldState* s, double x, double y, int32_t facing,
                        int32_t objectFacing, QvMenuFieldSnap* out);
  // ---- Bag and items ----
  void (*inventorySort)(void* user, QvWram* w);
  int32_t (*itemApply)(void* user, QvWram* w, int32_t slot, int32_t target, int32_t amounts[6]);
  int (*itemMenuUsable)(void* user, int32_t id);
  void (*itemPowerSet)(void* user, QvWram* w, int32_t id);
  void (*itemTabApply)(void* user, const uint8_t* rom, int32_t size, QvWram* w, int32_t target, int32_t kind);
  int32_t (*itemTabStat)(void* user, int32_t id);
  int (*itemTabUsable)(void* user, const uint8_t* rom, int32_t size, QvWram* w, int32_t slot, int32_t target);
  int (*itemTargetsAll)(void* user, QvWram* w, int32_t slot);
  int (*itemUseful)(void* user, QvWram* w, int32_t slot, int32_t target);
  // ---- Techs ----
  int32_t (*techList)(void* user, const QvMenuContext* c, int32_t member, int32_t tab, int32_t* ids,
                      int32_t* mpCosts, int32_t* positions, int32_t* usable, int32_t capacity);
  int (*techCastable)(void* user, QvWram* w, int32_t member, int32_t tech);
  int32_t (*techMpCost)(void* user, int32_t member, int32_t tech, int32_t tab, int32_t accessory);
  void (*techMpSpend)(void* user, QvWram* w, int32_t member, int32_t tech, int32_t tab);
  int (*techApply)(void* user, QvWram* w, int32_t member, int32_t tech, int32_t tab, int32_t target,
                   int32_t random, int32_t amounts[6]);
  int (*techUseful)(void* user, QvWram* w, int32_t member, int32_t tech, int32_t tab, int32_t target);
  int32_t (*techCastPose)(void* user, int32_t member);
  // ---- Equipment ----
  int32_t (*equipCandidates)(void* user, QvWram* w, int32_t slot, int32_t member, int32_t* ids, int32_t* counts);
  void (*equipListScrollInit)(void* user, QvWram* w, int32_t count);
  void (*equipWindowSlide)(void* user, QvWram* w, int32_t start, int32_t direction);
  void (*partyEquip)(void* user, QvWram* w, int32_t member, int32_t slot, int32_t id);
  // ---- Configuration ----
  void (*configOpen)(void* user, QvWram* w);
  int (*configInput)(void* user, QvWram* w, int32_t* cell, int32_t* padState, QvMenuConfigRecord* record);
  int32_t (*configValueText)(void* user, const QvMenuContext* c, int32_t item);
  int (*configItemText)(void* user, const QvMenuContext* c, int32_t item, char* label, int32_t labelCap,
                        char* value, int32_t valueCap);
  void (*textGet)(void* user, int32_t number, char* out, int32_t capacity);
  // ---- Exchange and formation ----
  int (*exchangePick)(void* user, QvWram* w);
  int (*exchangeCursorMove)(void* user, QvWram* w, int32_t bits);
  int (*exchangeConfirm)(void* user, QvWram* w, int confirm);
  void (*exchangeWaveStep)(void* user, QvWram* w, const uint8_t* rom, int32_t size);
  void (*exchangeSpriteSet)(void* user, int on);
  int (*formCanOpen)(void* user, QvWram* w);
  int32_t (*formFirstSlot)(void* user, QvWram* w);
  void (*formSlots)(void* user, QvWram* w, uint8_t out[9]);
  // ---- Saving ----
  int (*saveAllowed)(void* user, QvWram* w);
  int (*saveSlotSummaryRead)(void* user, const QvMenuContext* c, int32_t slot, QvSaveSlotSummary* out);
  int32_t (*saveSlotWrite)(void* user, uint8_t* sram, int32_t len, int32_t slot, QvWram* w);
  // ---- Loading and a new game ----
  int (*saveSlotValid)(void* user, const uint8_t* sram, int32_t len, int32_t slot);
  int32_t (*saveSlotLoad)(void* user, const uint8_t* sram, int32_t len, int32_t slot, QvWram* w);
  void (*partyNewGameInit)(void* user, QvWram* w, const uint8_t* base, int32_t len);
  // ---- Naming's battle-mode page ----
  int32_t (*atbSelectSteps)(void* user, int32_t row);
  // ---- The shop ----
  void (*shopStep)(void* user, QvShopState* shop, QvWram* w, const uint8_t* rom, int32_t size,
                   const QvShopInput* in, QvShopEvents* out);
};

// Copies the slots (null clears them) and lets every stand-in speak again.
void QvMenuServicesSet(const QvMenuServices* services);
const QvMenuServices* QvMenuServicesGet();

// ---- The calls, each through its slot (stand-in named beside it) ----
int QvMenuBufOn();                                    // 0
void QvMenuBufReplay();                               // nothing
void QvMenuBufDump(uint32_t frame);                   // nothing
void QvMenuBufReset();                                // nothing
void QvMenuBufBegin(int32_t arm);                     // nothing
void QvMenuBufRunProgram(QvWram* w, uint32_t program);  // nothing
void QvMenuBufPoison(const char* reason);             // nothing
void QvMenuBufRibbonChange(QvWram* w, int32_t option);
void QvMenuBufTabBuild(QvWram* w, int32_t option);
void QvMenuBufMemberHighlight(int32_t row);
void QvMenuBufEquipEnterStep(QvWram* w, int last);
void QvMenuBufEquipBackBegin(QvWram* w);
void QvMenuBufEquipBackSetup(QvWram* w);
void QvMenuBufEquipBackStep(QvWram* w, int last);
void QvMenuBufEquipListOpen(QvWram* w);
void QvMenuBufEquipListClose(QvWram* w);
// Kind 0: the item description's length (QvMenuItemDescLength); kind 1 a tech's.
int32_t QvMenuDescLength(int32_t kind, int32_t id);  // kind 1: 0
// Built with the menu sprites (menu_sprites.h): the pointer's sequence and member.
void QvMenuTargetSpriteSet(int32_t sequence, int32_t member);
void QvMenuFieldSnapshot(const QvFieldState* s, double x, double y, int32_t facing, int32_t objectFacing,
                         QvMenuFieldSnap* out);  // built: the field's snapshot (menu/menu_shell_snapshot.h)
int32_t QvMenuTechList(const QvMenuContext* c, int32_t member, int32_t tab, int32_t* ids, int32_t* mpCosts,
                       int32_t* positions, int32_t* usable, int32_t capacity);  // 0
int QvMenuTechCastable(QvWram* w, int32_t member, int32_t tech);                // 0
int32_t QvMenuTechMpCost(int32_t member, int32_t tech, int32_t tab, int32_t accessory);  // 0
void QvMenuTechMpSpend(QvWram* w, int32_t member, int32_t tech, int32_t tab);
int QvMenuTechApply(QvWram* w, int32_t member, int32_t tech, int32_t tab, int32_t target, int32_t random,
                    int32_t amounts[6]);  // 0, amounts -1
int QvMenuTechUseful(QvWram* w, int32_t member, int32_t tech, int32_t tab, int32_t target);  // 0
int32_t QvMenuTechCastPose(int32_t member);                                               // 0
void QvMenuConfigOpen(QvWram* w);
// Stand-in: leaves the screen (1) on B, else changes nothing (0).
int QvMenuConfigInput(QvWram* w, int32_t* cell, int32_t* padState, QvMenuConfigRecord* record);
int32_t QvMenuConfigValueText(const QvMenuContext* c, int32_t item);  // 0
int QvMenuConfigItemText(const QvMenuContext* c, int32_t item, char* label, int32_t labelCap, char* value,
                         int32_t valueCap);  // 0, both texts empty
int32_t QvMenuTextGet(int32_t number, char* out, int32_t capacity);  // its length
int QvMenuExchangePick(QvWram* w);                  // 0
int QvMenuExchangeCursorMove(QvWram* w, int32_t bits);  // 0
int QvMenuExchangeConfirm(QvWram* w, int confirm);  // 0
void QvMenuExchangeWaveStep(QvWram* w, const uint8_t* rom, int32_t size);
void QvMenuExchangeSpriteSet(int on);
int QvMenuFormCanOpen(QvWram* w);        // 0
int32_t QvMenuFormFirstSlot(QvWram* w);  // 0
void QvMenuFormSlots(QvWram* w, uint8_t out[9]);  // every entry $80
int QvMenuSaveAllowed(QvWram* w);                 // built: menu/save_slot.cpp
int QvSaveSlotSummaryRead(const QvMenuContext* c, int32_t slot, QvSaveSlotSummary* out);  // built, as below
int32_t QvSaveSlotWrite(uint8_t* sram, int32_t len, int32_t slot, QvWram* w);           // 0: refused
int QvSaveSlotValid(const uint8_t* sram, int32_t len, int32_t slot);                     // 0: no valid save
// Copies the slot into the work RAM; the bytes used (2,100), 0 refused.
int32_t QvSaveSlotLoad(const uint8_t* sram, int32_t len, int32_t slot, QvWram* w);      // 0, nothing copied
int32_t QvMenuAtbSelectSteps(int32_t row);                               // 0
// One frame of the shop's machine (the $7F half is the same image).
// Stand-in: no events, finished on B.
void QvShopStep(QvShopState* shop, QvWram* w, const uint8_t* rom, int32_t size, const QvShopInput* in,
                QvShopEvents* out);

// ---- Built here ----
// The load screen's rows: 0-2 the slots, 3 "New Game". Up (direction 3) and
// Down (2) step by one over the four rows, wrapping; Right (0), Left (1) and
// other directions keep the row. A row outside 0-3 is taken as 3.
int32_t QvMenuLoaderRowNext(int32_t row, int32_t direction);
// The nearest row at or from row, stepping up (upward) or down and wrapping
// over the four rows, whose slot holds a valid save (QvSaveSlotValid); 3
// always qualifies. A row outside 0-3, or a context without its image: 3.
int32_t QvMenuLoaderRowValid(const QvMenuContext* c, int32_t row, int upward);

// Test-only: clears the slots and lets every stand-in speak again.
void QvMenuServicesTestReset();
