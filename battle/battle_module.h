// The battle module's interface. A host owns one QvBattleContext a battle,
// fills its header, installs the sound table once (battle/host_ops.h), then
// runs the whole battle in one call or steps it once a game frame; the
// renderer reads the published snapshot. Every entry tolerates a null
// context (it does nothing and answers 0 or null; a step answers that the
// battle is over).
//
// The calling order: QvBattleHostOpsSet once; the staging clears the context
// after its header and writes the header; then QvBattleRun, or QvBattleInit
// once and QvBattleStep once a host frame until it reports the end (never
// after); then QvBattleLeavePrep and QvBattleExitPoll each frame until the
// poll answers 1.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Input bits of QvBattleStep.
enum : uint32_t {
  kQvBattleInA = 0x001,       // A newly pressed (after A was seen released once)
  kQvBattleInUp = 0x002,
  kQvBattleInDown = 0x004,
  kQvBattleInUpHeld = 0x008,
  kQvBattleInDownHeld = 0x010,
  kQvBattleInB = 0x020,
  kQvBattleInLeft = 0x040,
  kQvBattleInRight = 0x080,
  kQvBattleInAHeld = 0x100,
  kQvBattleInLR = 0x200,      // L and R both held
};

// endKind.
enum : int32_t {
  kQvBattleEndUnresolved = 0,
  kQvBattleEndVictory = 1,
  kQvBattleEndDefeat = 2,
  kQvBattleEndFlight = 3,
  kQvBattleEndDemo = 4,
};

// A battle run in one call ends here unless QV_BATTLE_DEBUGEND says otherwise.
inline constexpr int32_t kQvBattleOneCallEnd = 4000;

// Sets up a new battle from the staged work RAM; nothing without wram and wram7f.
void QvBattleInit(QvBattleContext* ctx);
// One battle frame and the publishing around it; non-zero once the battle is
// over (at once for a null context or one without its work RAM).
int32_t QvBattleStep(QvBattleContext* ctx, int32_t endRequest, uint32_t input);
// The whole battle: QvBattleInit, then frames until the end; the result byte
// $7F:01EC (0 without wram or wram7f).
int32_t QvBattleRun(QvBattleContext* ctx);
// The exit handshake with the sound driver: 1 when the field may take over.
int32_t QvBattleExitPoll(QvBattleContext* ctx);
// The per-frame video upkeep of the return to the field.
void QvBattleLeavePrep(QvBattleContext* ctx, int32_t keepPalette);

// The field's video settings the staging left at $2C56-$2C6F become the
// battle's video variables.
void QvBattleFieldVideoCopy(QvWram* w);

// ---- Queries ----
int32_t QvBattleIsActive(const QvBattleContext* ctx);      // frame past 2
int32_t QvBattleIsFinished(const QvBattleContext* ctx);    // entry over, $CE0F and $CD02 clear
int32_t QvBattleIntroFrames(const QvBattleContext* ctx);   // 58, 69 with the NMI hold off
int32_t QvBattleIntroRevealFrame(const QvBattleContext* ctx);
int32_t QvBattleAnimClock(const QvBattleContext* ctx);     // frame - intro + 69
QvBattleHudSnap* QvBattleHudSnapGet(QvBattleContext* ctx);
// The HUD snapshot of the context that last ran a frame; null before any.
const QvBattleHudSnap* QvBattleHudSnapLive();
void QvBattleHudSnapFromWram(const QvWram* w, QvBattleHudSnap* out);
// The step's refresh: the context becomes the one that last ran a frame and,
// after the entry while $CE0F and $CD02 are 0, takes the tilemap words being
// uploaded ($00A0) and the window frame tiles ($99E2).
void QvBattleHudSnapRefresh(QvBattleContext* ctx);
// The renderer's read of the published snapshot into copy; its work RAM
// (the whole image, both banks, which copy's wram and wram7f point into)
// through *wramOut. 0 when ctx is not the registered one or nothing is published.
int32_t QvBattleSnapRead(const QvBattleContext* ctx, QvBattleContext* copy, const uint8_t** wramOut);
// The combatant's (0-10) pose upload counter; 0 for other values.
uint32_t QvBattleSheetGen(int32_t combatant);
// Raised by each new pose upload of the combatant (and the test seeding).
void QvBattleSheetGenRaise(int32_t combatant);
