// The menu test ("--menutest"): inside every input frame of the menu, right
// after the menu picture, it steps the ribbon and the screens at fixed input
// frames, compares what they show with fixed expectations, prints one line a
// check and, once the menu has faded back in, one summary line that ends the
// run. The same place holds the form screen's layout trace (QV_MENUSFX).
//
// The menus' routines the test reads that the menus' service table does not
// carry plug in through QvMenuTestServices. An empty member-summary or
// item-name slot runs the menus' own routine (menu/party_data.h,
// menu/item_rules_text.h); any other empty slot answers neutrally (an empty
// name, no bounds) and says "[run] NOT PORTED: <name>" once.
#pragma once

#include <cstdint>

#include "menu/menu_services.h"
#include "menu/party_data.h"

struct QvRun;
struct QvFrameLoop;
struct QvWram;

inline constexpr int kQvMenuTestNameMax = kQvPartyNameMax;  // a member's, item's or tech's name with its zero

struct QvMenuTestServices {
  void* user;
  // 0 for an empty entry (0-8).
  int (*partyMemberSummary)(void* user, const QvWram* w, int32_t entry, QvPartyMemberSummaryRecord* out);
  // The item's name as ASCII; its length.
  int32_t (*itemName)(void* user, const uint8_t* rom, int32_t size, int32_t id, char* out, int32_t capacity);
  void (*techName)(void* user, const uint8_t* rom, int32_t size, int32_t id, char* out, int32_t capacity);
  // A member's current menu sprite frame.
  int32_t (*spriteFrame)(void* user, int32_t member);
  // The pixel bounds of the member's sprite drawn at (x, y); 0 when it has none.
  int (*spriteBounds)(void* user, const QvMenuContext* c, int32_t member, int32_t x, int32_t y, int32_t* left,
                      int32_t* right, int32_t* top, int32_t* bottom);
  void (*formCounts)(void* user, QvWram* w, int32_t* movable, int32_t* reserve);
};
// Copies the slots (null clears them) and lets every stand-in speak again.
void QvMenuTestServicesSet(const QvMenuTestServices* services);

// ---- The calls, each through its slot (stand-in answer beside it) ----
void QvMenuTechName(const uint8_t* rom, int32_t size, int32_t id, char* out, int32_t capacity);     // ""
// The menu sprites' pose and box (menu/menu_sprites.h) unless the test's slot takes them.
int32_t QvMenuTestSpriteFrame(const QvMenuContext* c, int32_t member);
int QvMenuTestSpriteBounds(const QvMenuContext* c, int32_t member, int32_t x, int32_t y, int32_t* left,
                           int32_t* right, int32_t* top, int32_t* bottom);
void QvMenuFormCounts(QvWram* w, int32_t* movable, int32_t* reserve);  // 0, 0

// The names the item, status and tech checks expect (the capture's first
// bag item, the chosen member's weapon, the member's first tech). A null
// name accepts any non-empty one.
void QvMenuTestExpectSet(const char* item, const char* weapon, const char* tech);

// What the test found: the eight pass flags (the resume flag is the menu
// shell's), the panels and their HP for the summary.
struct QvMenuTestState {
  int32_t panelsPass, itemsPass, statusPass, techsPass, configPass, formPass, savePass;
  int32_t panelCount;
  int32_t hp[2], hpMax[2];  // the first two panels
  uint32_t pictureHash;     // at input frame 20
  int32_t spriteMember;     // the form slot's member of the sprite record, -1 none
  int32_t spriteCount;
  uint8_t spriteFrames[45];  // input frames 1-45 on the form screen
  int32_t formGateSum, formGateOpen;
  uint8_t formGate0F0B, formGate0F0C, formGateLock;
};
const QvMenuTestState* QvMenuTestStateGet();

// After the menu picture of an input frame (pictureDrawn: a picture was
// drawn): the form screen's layout trace under QV_MENUSFX, then under
// "--menutest" the test's act of the input frame that the menu's fade
// counter numbers.
void QvRunMenuTestStep(QvRun* run, int pictureDrawn);

// "menutest: PASS|FAIL (...)" once the menu has faded back in; clears the
// running flag. With the loop: the test mode has finished (exit code 0).
void QvRunMenuTestSummary(QvRun* run, QvFrameLoop* loop);

// Test-only: clears the slots, the expectations, the state and the switch.
void QvRunMenuTestTestReset();
