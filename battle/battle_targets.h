// The battle's target lists: the area-code classes, the enemy target cursor
// and its candidate list ($99C0..) and chosen targets ($A62D..), the party
// cursor, the area lists other families query and the validated enemy pick.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// Area-code classes, on the low 7 bits.
int32_t QvBattleAreaIsAlly(int32_t area);          // 0, 1, 3, 4
int32_t QvBattleAreaIsAllAllies(int32_t area);     // 1, 4
int32_t QvBattleAreaIsEnemyGroup(int32_t area);    // 17, 19, 20, 27
int32_t QvBattleAreaIsEnemyCursor(int32_t area);   // 7, 8, 10-13, 15, 18, 26
int32_t QvBattleAreaIsSingleEnemy(int32_t area);   // 7, 11-15, 18, 26

// The targetable enemies 3-10 in order (at most 8); the count.
int32_t QvBattleEnemyTargetList(const QvWram* w, int32_t out[8]);
// The list entry at $9614, -1 beyond the list.
int32_t QvBattleEnemyTargetAt(const QvWram* w);

// The cycle step of the d-pad bits for the current area, -1, 0 or +1, and
// the game routine of its cursor sound.
int32_t QvBattleTargetCycleDir(const QvWram* w, uint8_t dpad, const char** labelOut);
// $9613 = 0xFF when no chosen target is left in $A62D-$A637, else 0.
void QvBattleTargetListCheck(QvWram* w);
// Rebuilds the candidates and the chosen target of an enemy-cursor area,
// moving the cursor by step first.
void QvBattleTargetEnemyRefresh(QvBattleContext* ctx, int32_t step);
// Moves the single-target cursor by dir.
void QvBattleTargetEnemyStep(QvBattleContext* ctx, int32_t dir);
// Leaves targeting when an enemy-cursor area's list became empty; 1 when it did.
int32_t QvBattleTargetAutoCancel(QvBattleContext* ctx);
// Leaves targeting, back to the window it came from.
void QvBattleTargetCancel(QvBattleContext* ctx);

// The party seats an area offers the user seat; the count.
int32_t QvBattleAllyTargetList(const QvWram* w, int32_t area, int32_t seat, int32_t out[4]);
// Writes the party list as candidates and the entry at index as the target.
void QvBattleAllyTargetWrite(QvWram* w, const int32_t* list, int32_t n, int32_t index);
// Opens the party-target selection; 0 when the area offers nobody.
int32_t QvBattleAllyTargetOpen(QvBattleContext* ctx, int32_t seat);
// Steps the party cursor; 0 when the selection was left.
int32_t QvBattleAllyTargetStep(QvBattleContext* ctx, int32_t seat, int32_t dir);

// The combatants an area around centre covers, the centre first; the count.
int32_t QvBattleTargetAreaList(QvBattleContext* ctx, int32_t area, int32_t centre, int32_t* out, int32_t max);
// The same, 0 for a null context or list or max <= 0.
int32_t QvBattleTargetAreaListGuarded(QvBattleContext* ctx, int32_t area, int32_t centre, int32_t* out,
                                      int32_t max);
// The targets the HUD names: the chosen party seats or enemy group, else the
// area list around the enemy under the cursor; the count.
int32_t QvBattleTargetCandidates(QvBattleContext* ctx, const QvWram* w, int32_t* out, int32_t max);
// The AI's band routine from user towards target (flag to $9608) with the
// selection's bytes kept; the combatants it found, in order, up to max.
int32_t QvBattleTargetAreaRoutine(QvBattleContext* ctx, int32_t user, int32_t target, int32_t flag, int32_t* out,
                                  int32_t max);
// An enemy group's targets from the AI's circle around its centre seat; the
// number of targets.
int32_t QvBattleTargetGroupSet(QvBattleContext* ctx, int32_t seat);
// The target kept when present, else a present enemy 3-10 (the first in the
// demo, else drawn); -1 when no enemy is present.
int32_t QvBattleEnemyTargetPick(QvBattleContext* ctx, int32_t target);
