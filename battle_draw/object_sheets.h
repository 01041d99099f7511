// The battle's object video-memory sheets as the renderer keeps them: an
// image of video-memory words $0000-$17FF that follows the game's uploads of
// enemy and effect tiles through the sheet hook, set up at the staging and
// written back into the field's video-memory image at the return.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvBattleObjSheetWords = 0x1800;

// The staging's set-up: installs the hook, copies words $0000-$17FF of the
// field's video-memory image, clears the written map and the published
// generations, and turns the sheets on when QV_BATTLE_OBJVRAM is not "0",
// the video memory was seeded from a captured state and the native sprite
// renderer is on.
void QvBattleObjSheetsStage();
// The return's write-back: while the sheets are on, every written word goes
// into the field's video-memory image (its tile marks set); then they are off.
void QvBattleObjSheetsWriteBack();
// The sheet hook the staging installs (object_sheet_hook.h gives the kinds).
void QvBattleObjSheetHook(QvWram* w, int32_t kind, int32_t value);

// 1 when the sheets are on for this battle.
int32_t QvBattleObjSheetsOn();
// 1 from a staging's set-up to its write-back.
int32_t QvBattleObjSheetsStaged();
// The 32 bytes of sheet tile t when the sheet hook has written it since the
// staging, else null.
const uint8_t* QvBattleObjSheetTile(int32_t t);
// Word a of the sheet image (0 past it) and whether the hook wrote it.
uint16_t QvBattleObjSheetWord(int32_t a);
int32_t QvBattleObjSheetWritten(int32_t a);

// Tests only: sheets off, image and map cleared, the hook removed, the
// switches forgotten.
void QvBattleObjSheetsTestReset();
