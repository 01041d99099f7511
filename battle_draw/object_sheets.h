// The battle's object video-memory sheets as the renderer keeps them.
#pragma once

#include <cstdint>

// 1 when the sheets are on for this battle.
int32_t QvBattleObjSheetsOn();
// The 32 bytes of sheet tile t when the sheet hook has written it since the
// staging, else null.
const uint8_t* QvBattleObjSheetTile(int32_t t);
