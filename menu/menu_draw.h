// The menus' drawing as the run driver's menu picture calls it: each screen's
// drawing function into the 256 x 224 RGB frame, the setters of the drawing's
// state, the window skin, the slots' colours, the party's menu sprites and
// the window styles' gradients.
//
// The menus' own drawing plugs in through QvMenuDraw. A slot left empty
// answers neutrally and says "[menu] NOT PORTED: <name>" once. An empty
// slot of a screen's page (the ribbon, each screen's own page, the shop,
// the naming screen's battle-mode page) shows that screen's
// "Not Implemented" page through QvMenuUnimplementedDraw, as does a screen
// number without a page; the overlays and the other slots draw nothing. The
// stand-in page is its text in a little block font of its own, centred in
// the frame. The screens'
// switches (menu_screen_switches.h) and the context's fill
// (menu_context.h) are built: their slots only let a test hear the calls.
// The chrome, the form list, the window skin, the gradients and the line
// window table are built in their own files (menu_chrome.h, menu_skin.h,
// menu_gradient.h): they run when their slot is empty; a filled slot (a
// test's fake) takes the call instead.
#pragma once

#include <cstdint>

#include "menu/menu_screen_switches.h"
#include "menu/menu_services.h"
#include "menu/menu_sprites.h"

struct QvShopState;

inline constexpr int32_t kQvMenuFrameWidth = 256;
inline constexpr int32_t kQvMenuFrameHeight = 224;
inline constexpr int32_t kQvMenuGradientLines = 224;

struct QvMenuDraw {
  void* user;
  // ---- The screens' drawing ----
  void (*chromeDraw)(void* user, uint8_t* frame, int32_t screen, int32_t option, int32_t flags);
  void (*equipChromeDraw)(void* user, const QvMenuContext* c, uint8_t* frame);
  void (*mainDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t option);
  void (*equipMemberDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t cursorRow, int32_t rowShown,
                          int32_t cursorOn, int32_t timeLatched);
  void (*equipMemberScrollDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t top, int32_t direction,
                                int32_t offset, int32_t rowShown, int32_t cursorRow, int32_t member);
  void (*equipSlideInDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t cursorRow, int32_t rowShown,
                           int32_t counter);
  void (*equipSlideBackDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
                             int32_t cursorRow, int32_t step);
  void (*equipGearDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
                        int32_t stage, const int32_t* ids, const int32_t* counts, int32_t count);
  void (*equipListSlideDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
                             int32_t value, int32_t flag);
  void (*equipListDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
                        const int32_t* ids, const int32_t* counts, int32_t count, int32_t cursor, int32_t first,
                        int32_t cursorOn, int32_t descOn, int32_t letters, int32_t candidateShown,
                        int32_t scrollOffset);
  void (*scrollBarDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t state);
  void (*itemsDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t first, int32_t picked,
                    int32_t targeting, int32_t members, int32_t blink, int32_t cursorVisible, int32_t descId,
                    int32_t letters, int32_t scrollOffset);
  void (*itemInfoDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t item);
  void (*itemTargetDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t target, const int32_t hp[3],
                         const int32_t mp[3], int32_t healIndex, int32_t healPhase, const int32_t amounts[6],
                         uint32_t countTable, int32_t blink);
  void (*techsDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab, int32_t row,
                    int32_t first, int32_t memberRow, int32_t entryFlag, int32_t descId, int32_t width,
                    int32_t letters);
  void (*techMemberScrollDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t top, int32_t direction,
                               int32_t offset, int32_t memberRow);
  void (*techTargetDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab,
                         int32_t row, int32_t target, const int32_t hp[3], const int32_t mp[3], int32_t casterMp,
                         int32_t casterHp, int32_t castPose, int32_t healIndex, int32_t healPhase,
                         const int32_t amounts[6], int32_t descId, int32_t width, int32_t letters);
  void (*configDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t cell, int32_t padState,
                     int32_t lineTable, int32_t labelCount, int32_t valueCount);
  void (*formDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t slot, int32_t pick,
                   const uint8_t slots[9], int32_t blink);
  void (*saveDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t slot);
  void (*savePromptDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t prompt);
  void (*exchangeDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t blink);
  void (*shopDraw)(void* user, const QvMenuContext* c, uint8_t* frame, const QvShopState* shop);
  void (*loaderDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t row);
  void (*unimplementedDraw)(void* user, const QvMenuContext* c, uint8_t* frame, int32_t screen);
  void (*atbSelectDraw)(void* user, uint8_t* frame, int32_t row, int32_t brightness, int32_t step);
  // ---- Setters of the drawing's state ----
  void (*itemCursorShowSet)(void* user, int32_t on);
  void (*chromeFormSet)(void* user, const uint8_t* slots);  // 9 bytes, or null
  void (*memberTopSet)(void* user, int32_t row);
  void (*chromeMemberSet)(void* user, int32_t member);
  void (*saveDetailSlotSet)(void* user, int32_t slot);
  void (*timeFreezeSet)(void* user, int32_t on);
  void (*savePromptSet)(void* user, int32_t on);
  void (*techCursorSet)(void* user, int32_t cell);
  void (*techPanelSet)(void* user, int32_t value);
  void (*exchangeWaveAheadSet)(void* user, int32_t on);
  // ---- Skins, contexts, line tables ----
  void (*skinLoad)(void* user, const QvMenuContext* c, int32_t style, int32_t colourSet);
  void (*saveSlotStylesLoad)(void* user, const QvMenuContext* c, const int32_t* styles);
  void (*contextInit)(void* user, QvMenuContext* c);
  void (*configLineTableBuild)(void* user, const QvMenuContext* c, int32_t on);
  const int8_t* (*gradientGet)(void* user, int32_t style);
  // ---- The party's menu sprites ----
  void (*spritesInit)(void* user, const QvMenuContext* c);
  void (*spritesAnimate)(void* user, const QvMenuContext* c);
  void (*weaponColorsLoad)(void* user, const QvMenuContext* c, int32_t on);
  void (*techCasterSet)(void* user, const QvMenuContext* c, int32_t member);
  void (*partySpritesMark)(void* user, const QvMenuContext* c, int32_t cursor, int32_t pick);
  void (*spriteWant)(void* user, int32_t member, int32_t sequence);
};

// Copies the slots (null clears them) and lets every stand-in speak again.
void QvMenuDrawSet(const QvMenuDraw* draw);
const QvMenuDraw* QvMenuDrawGet();

// ---- The calls, each through its slot (stand-ins: see above) ----
void QvMenuChromeDraw(uint8_t* frame, int32_t screen, int32_t option, int32_t flags);
void QvMenuEquipChromeDraw(const QvMenuContext* c, uint8_t* frame);
// Built (menu_main.h): the ribbon over the preview of the option's screen; a
// filled slot takes the call instead.
void QvMenuMainDraw(const QvMenuContext* c, uint8_t* frame, int32_t option);
void QvMenuEquipMemberDraw(const QvMenuContext* c, uint8_t* frame, int32_t cursorRow, int32_t rowShown,
                           int32_t cursorOn, int32_t timeLatched);
void QvMenuEquipMemberScrollDraw(const QvMenuContext* c, uint8_t* frame, int32_t top, int32_t direction,
                                 int32_t offset, int32_t rowShown, int32_t cursorRow, int32_t member);
void QvMenuEquipSlideInDraw(const QvMenuContext* c, uint8_t* frame, int32_t cursorRow, int32_t rowShown,
                            int32_t counter);
void QvMenuEquipSlideBackDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
                              int32_t cursorRow, int32_t step);
void QvMenuEquipGearDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot, int32_t stage,
                         const int32_t* ids, const int32_t* counts, int32_t count);
void QvMenuEquipListSlideDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot, int32_t value,
                              int32_t flag);
void QvMenuEquipListDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot, const int32_t* ids,
                         const int32_t* counts, int32_t count, int32_t cursor, int32_t first, int32_t cursorOn,
                         int32_t descOn, int32_t letters, int32_t candidateShown, int32_t scrollOffset);
void QvMenuScrollBarDraw(const QvMenuContext* c, uint8_t* frame, int32_t state);
void QvMenuItemsDraw(const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t first, int32_t picked,
                     int32_t targeting, int32_t members, int32_t blink, int32_t cursorVisible, int32_t descId,
                     int32_t letters, int32_t scrollOffset);
void QvMenuItemInfoDraw(const QvMenuContext* c, uint8_t* frame, int32_t item);
void QvMenuItemTargetDraw(const QvMenuContext* c, uint8_t* frame, int32_t target, const int32_t hp[3],
                          const int32_t mp[3], int32_t healIndex, int32_t healPhase, const int32_t amounts[6],
                          uint32_t countTable, int32_t blink);
void QvMenuTechsDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab, int32_t row,
                     int32_t first, int32_t memberRow, int32_t entryFlag, int32_t descId, int32_t width,
                     int32_t letters);
void QvMenuTechMemberScrollDraw(const QvMenuContext* c, uint8_t* frame, int32_t top, int32_t direction,
                                int32_t offset, int32_t memberRow);
void QvMenuTechTargetDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab, int32_t row,
                          int32_t target, const int32_t hp[3], const int32_t mp[3], int32_t casterMp,
                          int32_t casterHp, int32_t castPose, int32_t healIndex, int32_t healPhase,
                          const int32_t amounts[6], int32_t descId, int32_t width, int32_t letters);
void QvMenuConfigDraw(const QvMenuContext* c, uint8_t* frame, int32_t cell, int32_t padState, int32_t lineTable,
                      int32_t labelCount, int32_t valueCount);
void QvMenuFormDraw(const QvMenuContext* c, uint8_t* frame, int32_t slot, int32_t pick, const uint8_t slots[9],
                    int32_t blink);
// Built (menu_save_screen.h): the save screen (slot 0-2; negative: the main
// menu's preview) and its prompt (3 "Yes", 4 "No"; others draw nothing).
void QvMenuSaveDraw(const QvMenuContext* c, uint8_t* frame, int32_t slot);
void QvMenuSavePromptDraw(const QvMenuContext* c, uint8_t* frame, int32_t prompt);
void QvMenuExchangeDraw(const QvMenuContext* c, uint8_t* frame, int32_t blink);
void QvShopDraw(const QvMenuContext* c, uint8_t* frame, const QvShopState* shop);
// Built (menu_loader_screen.h): the load screen, row 0-2 a slot, 3 "New Game".
void QvMenuLoaderDraw(const QvMenuContext* c, uint8_t* frame, int32_t row);
// Stand-in: "Not Implemented" centred in the frame.
void QvMenuUnimplementedDraw(const QvMenuContext* c, uint8_t* frame, int32_t screen);
void QvMenuAtbSelectDraw(uint8_t* frame, int32_t row, int32_t brightness, int32_t step);
void QvMenuChromeFormSet(const uint8_t* slots);
// Built (menu_save_screen.h): the preview's detail slot (-1 none) and the
// prompt-up flag the save screen's hand obeys.
void QvMenuSaveDetailSlotSet(int32_t slot);
void QvMenuSavePromptSet(int32_t on);
void QvMenuTechCursorSet(int32_t cell);
void QvMenuTechPanelSet(int32_t value);
void QvMenuExchangeWaveAheadSet(int32_t on);
void QvMenuSkinLoad(const QvMenuContext* c, int32_t style, int32_t colourSet);
// Built (menu_save_screen.h): each slot's window colours from the three
// styles, or none (each slot's own saved choice).
void QvSaveSlotStylesLoad(const QvMenuContext* c, const int32_t* styles);
void QvMenuConfigLineTableBuild(const QvMenuContext* c, int32_t on);
const int8_t* QvMenuGradientGet(int32_t style);
// The party's menu sprites (QvMenuSpritesInit, QvMenuSpritesAnimate,
// QvMenuWeaponColorsLoad, QvMenuTechCasterSet, QvMenuPartySpritesMark,
// QvMenuSpriteWant) are built in menu_sprites.h: a filled slot takes the call.

// The stand-in's "Not Implemented" page into a 256 x 224 RGB frame (null: nothing).
void QvMenuUnimplementedText(uint8_t* frame);

// Test-only: clears the slots and lets every stand-in speak again.
void QvMenuDrawTestReset();
