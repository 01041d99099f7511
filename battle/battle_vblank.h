// The battle vertical blank, the effect teardown, the frame clocks and the
// video uploads.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The vertical-blank step: the game's double buffers, the effect and message
// tile uploads, the video fields from the work RAM, the latch promoted to
// its shown twins and the snapshot commit.
void QvBattleVblank(QvBattleContext* ctx);
// Forgets the cached dissolve trace switch (tests).
void QvBattleVblankTraceTestReset();
// The effect block $CA16 requested ($CA17) into the object video-memory
// mirror; only with a ROM image.
void QvBattleFxUpload(QvBattleContext* ctx);
// The HUD message tiles into the half of $CE14's new parity.
void QvBattleMsgTilesUpload(QvBattleContext* ctx);

// ---- The effect teardown ----
// 1 when an effect shows and the battle is quiet enough to end it.
int32_t QvBattleFxTeardownDue(const QvBattleContext* ctx);
void QvBattleFxTeardownEnter(QvBattleContext* ctx);
// One step; 1 while the teardown runs, 0 once it ended (or none ran).
int32_t QvBattleFxTeardownStep(QvBattleContext* ctx);
// The effect teardown's end.
void QvBattleFxTeardownEnd(QvWram* w);
// 1 while an effect teardown runs (the frame machine's vertical-blank phase).
int32_t QvBattleFxTeardownVblank(QvBattleContext* ctx);
// After a counterattack: 1 when it started and stepped a teardown.
int32_t QvBattleFxTeardownAfterCounter(QvBattleContext* ctx);

// ---- Clocks and scrolls ----
// The frame's clocks.
void QvBattleFrameClocks(QvBattleContext* ctx);
// The background scroll drift.
void QvBattleScrollDrift(QvWram* w);
// One drift: the accumulator acc ($7F offset) moves the 16-bit word ($7F
// offset) by its whole sixteenths and keeps its fraction; the word is
// mirrored at the bank-$7E offset mirror. bank7f null: w's own bank $7F.
void QvBattleDriftStep(uint8_t* bank7f, QvWram* w, uint32_t acc, uint32_t word, uint32_t mirror);

// ---- Palettes, HDMA, sheets, the reveal ----
// The location's palette animation over the battle.
void QvBattlePalAnimRun(QvBattleContext* ctx);
// The palette animation's change callback: the 16-colour rows that
// [first, first + count) covers whole get the slot and mode.
void QvBattlePalAnimRows(QvBattleContext* ctx, int32_t first, int32_t count, int32_t slot, int32_t mode);
// Keeps the HDMA channel bytes while $CFFF is set.
void QvBattleHdmaHold(QvBattleContext* ctx);
// The object-sheet cycle.
void QvBattleSchedWrap(QvBattleContext* ctx);
// Forgets what the sheet cycle's users keep between phases.
void QvBattleSheetHookReset();
// The reveal upload of the entry.
void QvBattleRevealUpload(QvBattleContext* ctx);
