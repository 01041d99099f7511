// Scroll, shake and line tables: the three layers' scroll from the base
// scroll, the screen shake and effect slot 0; the per-line scroll tables the
// line rasteriser reads; the mid-frame splits; the line state kept over a
// background reload; the frame-parity bit.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;
struct QvBattleRomView;

// The line tables ($BC89, $BD09, $BD89), once a frame.
void QvBfxScrollBuild(QvBattleContext* ctx);
// The line-effect records ($0580 + 12k) cut at the limit line $99D3.
void QvBfxShakeClamp(QvBattleContext* ctx);

// Both shake channels one frame on (nothing without a ROM image).
void QvBfxShakeStep(QvBattleContext* ctx);
// Both channels from $0054-$0057 (rom null: nothing).
void QvBfxShakeSetup(QvWram* w, const QvBattleRomView* rom);
// Both channels and their routing off.
void QvBfxShakeStop(QvWram* w);
// The shake trace line (QV_BATTLE_SHAKETRACE).
void QvBfxShakeTrace(QvBattleContext* ctx);

// The splits of a frame: an empty list (last line 0); whether they are taken.
void QvBfxLineCutReset();
void QvBfxLineCutEnableSet(int32_t enable);
// Records a split at line a or below the last one: a copy of bank $7E.
void QvBfxLineCut(QvBattleContext* ctx, int32_t line);
inline constexpr int32_t kQvBfxLineCutsMax = 4;
// The splits recorded this frame, in order: their lines and bank copies.
int32_t QvBfxLineCutCount();
int32_t QvBfxLineCutLine(int32_t k);
const uint8_t* QvBfxLineCutCopy(int32_t k);
// The same copy for the line-table swap, which writes into it.
uint8_t* QvBfxLineCutImage(int32_t k);

// The frame-parity bit ($CA21 with its mirror $00EC).
void QvBfxParityToggle(QvBattleContext* ctx);

// The line state kept before a background reload: 390 bytes from $C867 and
// $CA22, with the context and frame they belong to.
struct QvBfxLineStateRecord {
  const QvBattleContext* ctx;
  int32_t frame;
  int32_t held;
  uint8_t windows[390];
  uint8_t ca22;
};
void QvBfxLineStateKeep(QvBattleContext* ctx);
const QvBfxLineStateRecord* QvBfxLineStateKept();

// The base scroll ($2C70, eight bytes; $2C78, four) as the image held it.
struct QvBfxScrollBaseRecord {
  const QvWram* image;
  uint8_t bytes[12];
};
void QvBfxScrollBaseKeep(const QvWram* w);
const QvBfxScrollBaseRecord* QvBfxScrollBaseHeld();

// Tests: QV_BATTLE_LINECUT and QV_BATTLE_SHAKETRACE are read again.
void QvBfxScrollTestReset();
