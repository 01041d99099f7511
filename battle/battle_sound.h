// Battle sound output. Every sound leaves through the host table
// (battle/host_ops.h): the battle writes the game's command block ($1E00
// command, $1E01 id, $1E02 pan) and asks the host to post it. With the
// sound-call timing rule on, each post is charged from a scan line of the
// frame and a post that runs past the vertical blank holds whole frames
// (stallFrames). While an action is live its scripts' sounds are queued and
// sent after the action runner, as the game does.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Start of a battle frame: the scan line of the next post := 0 and the
// past-intro flag handed to the timed post.
void QvBattleSndFrameStart(int32_t pastIntro);
// The scan line of the next post := max(line + 1, the given line).
void QvBattleSndLineRaise(int32_t line);
int32_t QvBattleSndLine();
// 1 when posted, 0 when no table is installed.
int32_t QvBattleSfxPost(QvBattleContext* ctx, int32_t command, int32_t id, int32_t pan);
// The same, leaving $1E02 as it is.
int32_t QvBattleSfxPostNoPan(QvBattleContext* ctx, int32_t command, int32_t id);
// Queued while the deferral is on (8 at most, then at once); 0 without a table.
int32_t QvBattleSfxQueue(QvBattleContext* ctx, int32_t command, int32_t id, int32_t pan);
int32_t QvBattleSfxQueueNoPan(QvBattleContext* ctx, int32_t command, int32_t id);
// Deferral off; posts the queue in order.
void QvBattleSfxFlush(QvBattleContext* ctx);
void QvBattleSfxDeferSet(int32_t on);
// 1 while the deferral is on.
int32_t QvBattleSfxDeferOn();
int32_t QvBattleSfxQueued();
// Hands the block of this image to the host.
void QvBattleSndPost(QvBattleContext* ctx, QvWram* w);
// The input code's cursor sound: command $19, id $00, pan $80; under
// QV_BATTLE_TRACE a "battlesfx" line names the game routine (C1/routine)
// and the input pass that played it.
void QvBattleCursorBlip(QvBattleContext* ctx, const char* routine, const char* pass);
// The cursor sound of a ready-switch or menu move: the routine is chosen
// from the menu state (target cursor, tech window, item window, command
// list) and the flags f1, f2 and values a-d; nothing plays when none applies.
void QvBattleReadySwitchBlip(QvBattleContext* ctx, int32_t f1, int32_t f2, int32_t a, int32_t b, int32_t c,
                             int32_t d, const char* pass);
// Tests only: forgets the queue, the deferral, the scan line and the
// switches read.
void QvBattleSoundTestReset();
