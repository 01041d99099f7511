/*
 * Picks the animation script of a battle action and starts its tracks, in two stages that share
 * the battle context and work RAM. The first, QvAscActionArm, turns the actor's item, tech or
 * attack into a selector byte in work RAM and returns the action's length in frames; for a party
 * attack, a path search over the walk grid helps choose between attacking in place and walking up.
 * The second, QvAscArm, takes a selector, wipes the previous script's state, finds the script
 * through a ROM offset table, gives the tracks their combatants and starts those named by the
 * script's mask. It needs the combatants placed and the target bytes from $AE95 on filled in
 * beforehand.
 */
#include "battle/asc_arm.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/action_walks.h"
#include "battle/ai_areas.h"
#include "battle/asc_coverage.h"
#include "battle/asc_targets.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "data/table_registry.h"

namespace {

// The selector tables.
constexpr int32_t kTechRecords = 0x0D45A6;   // 7 bytes a tech, byte 0
// The base is that of item 0, not 188: the full item number is multiplied by 7, which puts item
// 188 at 0x0D5C26.
constexpr int32_t kItemRecords = 0x0D5702;   // 7 bytes an item of 188 and above
constexpr int32_t kFirstItemRecord = 188;
constexpr int32_t kRangeBytes = 0x0CF63C;    // 0: the character attacks from range
// One selector byte a character, the tables seven bytes apart: character 2 walks up by the byte at
// 0x0D4009.
constexpr int32_t kInPlace = 0x0D4000, kWalkUp = 0x0D4007, kCritical = 0x0D400E;
// The two tables lie 0x600 apart, room for 256 ids of 6 bytes, so a graphics byte of the first
// table cannot index into the second.
constexpr int32_t kEnemyAttack0 = 0x0D4926, kEnemyAttackN = 0x0D4F26;  // 6 bytes a graphics id
constexpr int32_t kEnemyTechs = 0x0D5526;    // 7 bytes a technique
constexpr int32_t kSeatRoles = 0x0CFBC8;     // two default role bytes a seat
// The script tables: 16-bit offsets into bank CE (party) or CD (enemies).
constexpr int32_t kPartyPhys = 0x0D5EC6, kPartyTechs = 0x0D5EF0, kPartyItems = 0x0D63F0;
constexpr int32_t kEnemyAttackScripts = 0x0D5FF0, kEnemyTechScripts = 0x0D61F0;
// The low 16 bits are zero, so a script offset can be joined on with a plain OR.
constexpr int32_t kPartyBank = 0x0E0000, kEnemyBank = 0x0D0000;

QvEnvSwitch g_armTrace{"QV_BATTLE_ASCTRACE"};

// The ROM byte at off: the image's when it holds off, else 0 and *held 0.
uint8_t RomByte(const QvBattleRomView& v, int32_t off, int* held = nullptr) {
  // The held result lets a caller tell a byte outside the image from a real 0.
  const int in = v.bytes && QvBattleRomHolds(v, off, 1);
  if (held) *held = in;
  return in ? QvBattleRomAt8(v, off) : 0;
}

// The coverage fields but scriptFwdArg.
void CoverageClear(QvBattleContext* ctx, int keepFwd) {
  // Items and an enemy attack without a table byte keep scriptFwdArg; a party tech clears it too.
  ctx->actionScripted = ctx->scriptStrikeFlash = ctx->scriptLeavesDamage = 0;
  ctx->scriptPauseTotal = ctx->scriptPlayCount = ctx->scriptOffset = 0;
  if (!keepFwd) ctx->scriptFwdArg = 0;
}

uint8_t CmbX(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0x1D0C + uint32_t(c)); }
uint8_t CmbY(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0x1D23 + uint32_t(c)); }
// Row in the high nibble, column in the low one, 16 units a cell: x 0x58, y 0x73 gives cell 0x75.
uint8_t Cell(const QvWram* w, int32_t c) { return uint8_t((CmbY(w, c) & 0xF0) | (CmbX(w, c) >> 4)); }

// A secondary role byte: bit 7 takes the seat's ROM default.
uint8_t SecondaryRole(const QvBattleRomView& v, uint8_t b, int32_t actor, int32_t which) {
  // For an enemy actor, or without a ROM, bit 7 stays set and RoleOf then turns the byte into -1,
  // no combatant.
  if ((b & 0x80) && actor >= 0 && actor <= 2 && v.bytes) b = RomByte(v, kSeatRoles + 2 * actor + which);
  return b;
}

int32_t RoleOf(uint8_t b) { return (b & 0x80) || b > 10 ? -1 : b; }

// C1/...: the selector and length of a party physical attack.
int32_t PcAttackArm(QvBattleContext* ctx, const QvBattleRomView& v, int32_t actor) {
  QvWram* w = ctx->wram;
  const int rom = v.bytes != nullptr;
  const uint8_t character = QvBattleRd8(w, 0x2980 + uint32_t(actor));
  // Without a ROM, character 1 alone counts as ranged.
  const int ranged = rom ? RomByte(v, kRangeBytes + character) == 0 : character == 1;
  // 1 walks up, 0 attacks in place; an action without a valid target keeps the walk.
  uint8_t d = 1;
  const int32_t target = ctx->target;
  if (target >= 0 && target <= 10) {
    QvBattleWr8(w, 0x9870, uint8_t(target));
    QvBattleWr8(w, 0x986F, uint8_t(actor));
    QvBattleDistSq(w, actor, target, 1600);
    const uint8_t bearing = QvBattleMoveSetup(w, CmbX(w, actor), CmbY(w, actor), CmbX(w, target), CmbY(w, target));
    QvBattleWr8(w, 0x96DB + uint32_t(actor), qvBattleFaceTab[bearing]);
    // A ranged character stays in place when bit 7 of $9872 is set after the distance and move
    // calls above. Otherwise the path search decides, so an unreachable target is also attacked in
    // place.
    d = ranged && (QvBattleRd8(w, 0x9872) & 0x80) ? 0 : uint8_t(QvAscReachable(ctx, actor, target));
  }
  QvBattleWr8(w, 0x9930, d);
  const uint8_t normal = rom ? RomByte(v, (d ? kWalkUp : kInPlace) + character) : 0;
  uint8_t selector = normal;
  if (ctx->criticalHit && rom) {
    selector = RomByte(v, kCritical + character);
    // The critical selector is used either way; this flag only records that it differs from the
    // normal one, is not 15, and that walkPlainAttack is off.
    ctx->criticalAnim = selector != normal && selector != 15 && !ctx->walkPlainAttack;
  } else if (ctx->criticalHit) {
    ctx->criticalAnim = 0;
  }
  QvBattleWr8(w, kQvAscSelector, selector);
  int32_t frames = QvAscPcAttackFrames(selector);
  // A measured walk replaces the fixed 177 frames: arriving at frame 40 gives 186.
  if (selector == 1 && ctx->walkSet && ctx->walkArriveFrame >= 0) frames = ctx->walkArriveFrame + 146;
  return frames;
}

// The selector and length of an enemy's action; 1 in *check when the
// coverage check runs.
int32_t EnemyArm(QvBattleContext* ctx, const QvBattleRomView& v, int32_t actor, int32_t techFlag, int* check) {
  QvWram* w = ctx->wram;
  const uint8_t g = actor >= 0 && actor <= 10 ? QvBattleRd8(w, QvBattleCmbOffset(actor)) : 0;
  const uint8_t n = QvBattleRd8(w, 0xAE93);
  *check = 1;
  if (!techFlag) {
    int held = 0;
    // Any non-zero attack number shares the second table, and the number itself does not index it:
    // graphics id 10 with attack 3 reads 0x0D4F62.
    const uint8_t b = RomByte(v, (n == 0 ? kEnemyAttack0 : kEnemyAttackN) + 6 * g, &held);
    if (held) {
      QvBattleWr8(w, kQvAscSelector, b);
    } else {
      // The selector in work RAM keeps its old value here, so the coverage check must not run on
      // it.
      CoverageClear(ctx, 1);
      *check = 0;
    }
    return g == 146 ? (n == 0 ? 157 : 224) : 202;
  }
  if (g == 146 && n == 16) {
    QvBattleWr8(w, kQvAscSelector, 16);
    return 311;
  }
  int held = 0;
  const uint8_t b = RomByte(v, kEnemyTechs + 7 * n, &held);
  // Unlike the plain attack, a missing table byte falls back to the technique number, and the
  // coverage check still runs.
  QvBattleWr8(w, kQvAscSelector, held ? b : n);
  return 202;
}

void ResetScript(QvBattleContext* ctx, int32_t selector) {
  // Disarmed first, so that each early return of QvAscArm leaves no script running.
  ctx->ascArmed = 0;
  ctx->ascSelector = selector;
  ctx->ascStopFlag = ctx->ascTraceOnce = 0;
  for (int32_t t = 0; t < 16; t++) {
    ctx->ascTrackRunning[t] = 0;
    ctx->ascBgSlide[t] = 0;
    // -1 marks a track without a combatant, because 0 is a valid one.
    ctx->ascTrackRole[t] = -1;
    ctx->ascTrackIp[t] = ctx->ascTrackReturn[t] = ctx->ascTrackWait[t] = 0;
    ctx->ascTrackSpeed[t] = 1;
    ctx->ascTrackSlideLeft[t] = ctx->ascTrackMoveWait[t] = ctx->ascTrackMoveDone[t] = 0;
    ctx->ascTrackStepped[t] = ctx->ascTrackPendLen[t] = 0;
    ctx->ascSlideStepX[t] = ctx->ascSlideStepY[t] = 0;
    ctx->ascSlideAccX[t] = ctx->ascSlideAccY[t] = 128;
    ctx->ascSlideFromX[t] = ctx->ascSlideFromY[t] = 0;
    ctx->ascTrackX[t] = ctx->ascTrackY[t] = ctx->ascTrackHeading[t] = 0;
    ctx->ascFwdActive[t] = ctx->ascFwdCount[t] = ctx->ascFwdAcc[t] = ctx->ascFwdEnded[t] = 0;
    ctx->ascFwdOp[t] = ctx->ascFwdOriginX[t] = ctx->ascFwdOriginY[t] = 0;
    ctx->ascTrackRate[t] = ctx->ascTrackRateLeft[t] = 1;
    ctx->ascTrackWalking[t] = 0;
    ctx->ascHopActive[t] = ctx->ascHopKind[t] = ctx->ascHopDir[t] = ctx->ascHopStep[t] = 0;
    ctx->ascHopReload[t] = ctx->ascHopValue[t] = ctx->ascHopHeight[t] = ctx->ascHopFalling[t] = 0;
    ctx->ascTrackHopKind[t] = -1;
  }
  // QvAscArm resets before it checks for work RAM, hence the test here.
  if (ctx->wram) QvBattleFill(ctx->wram, kQvAscVars, kQvAscVarCount, 0);
  for (int32_t k = 0; k < 3; k++) ctx->ascHomeX[k] = ctx->ascHomeY[k] = 0;
  for (int32_t c = 0; c < 11; c++) {
    ctx->ascFootSeen[c] = -1;
    ctx->ascPoseMode[c] = ctx->ascPoseDwell[c] = ctx->ascPoseHold[c] = 0;
    ctx->ascPosePlay3[c] = ctx->ascPoseAnim[c] = 0;
    ctx->ascPoseFrame[c] = 0xFF;
    ctx->ascPoseShown[c] = -1;
  }
  ctx->ascPoseNext = ctx->ascSheetState = 0;
}

}  // namespace

int32_t QvAscPcAttackFrames(int32_t selector) {
  switch (selector) {
    case 1: return 177;
    case 2: return 137;
    case 15: return 146;
    default: return 125;
  }
}

// Keyed by the item number, not by the selector, so items that share a record can still differ in
// length.
int32_t QvAscItemFrames(int32_t item) {
  switch (item) {
    case 192: return 142;
    case 198: return 125;
    case 199: return 218;
    default: return 166;
  }
}

int32_t QvAscTechFrames(int32_t tech) {
  switch (tech) {
    case 11: return 434;
    case 66: return 264;
    default: return 313;
  }
}

int32_t QvAscActionArm(QvBattleContext* ctx, int32_t actor, int32_t techFlag) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  QvBattleRomView v{};
  // An empty view sends the code below to its fallbacks: selector 1 for an item, the tech number
  // for a tech.
  if (!QvBattleRomViewGet(&v)) v = QvBattleRomView{};
  const int rom = v.bytes != nullptr;
  ctx->actionIsTech = techFlag;
  const int seat = actor >= 0 && actor <= 2;
  // An item wins over a tech when both ids are set, and enemies skip both branches whatever the
  // ids hold.
  if (seat && ctx->actionItemId > 0) {
    const int32_t item = ctx->actionItemId;
    // Items below 188 share the record of item 188.
    const int32_t record = kItemRecords + 7 * (item < kFirstItemRecord ? kFirstItemRecord : item);
    QvBattleWr8(w, kQvAscSelector, rom ? RomByte(v, record) : 1);
    CoverageClear(ctx, 1);
    return QvAscItemFrames(item);
  }
  if (seat && ctx->actionTechId > 0) {
    const int32_t tech = ctx->actionTechId;
    QvBattleWr8(w, kQvAscSelector, rom ? RomByte(v, kTechRecords + 7 * tech) : uint8_t(tech));
    CoverageClear(ctx, 0);
    return QvAscTechFrames(tech);
  }
  int check = 1;
  const int32_t frames = seat ? PcAttackArm(ctx, v, actor) : EnemyArm(ctx, v, actor, techFlag, &check);
  // Both arms leave their selector in work RAM, so it is read back from there.
  if (check) QvAscCoverage(ctx, QvBattleRd8(w, kQvAscSelector), techFlag);
  return frames;
}

// Writes the first target and an 0xFF-ended list twice, at $A017/$A018 and $AC5C/$AC5D. Combatant
// c is bit 15 - c of the $AE95 word, so 0x1000 gives first target 3; an empty mask gives 0.
void QvBattleTargetListBuild(QvWram* w) {
  if (!w) return;
  const uint16_t mask = QvBattleRd16(w, 0xAE95);
  uint8_t first = 0;
  if (mask && !(mask & 0x8000))
    for (int32_t b = 14; b >= 0; b--)
      if (mask & (1u << b)) {
        first = uint8_t(15 - b);
        break;
      }
  QvBattleWr8(w, 0xA017, first);
  QvBattleWr8(w, 0xAC5C, first);
  QvBattleWr8(w, 0xA018, 0xFF);
  QvBattleWr8(w, 0xAC5D, 0xFF);
  const uint8_t hi = QvBattleRd8(w, 0xAE99), lo = QvBattleRd8(w, 0xAE9A);
  // With no bits set, the lists stay empty, but the first target above is already stored.
  if (!hi && !lo) return;
  uint32_t n = 0;
  for (int32_t c = 0; c <= 10; c++) {
    // Combatants 0-7 run down from bit 7 of $AE9A and 8-10 down from bit 7 of $AE99: 0x90 and 0x40
    // list 0, 3 and 9.
    const int set = c < 8 ? (lo >> (7 - c)) & 1 : (hi >> (15 - c)) & 1;
    if (!set) continue;
    QvBattleWr8(w, 0xA018 + n, uint8_t(c));
    QvBattleWr8(w, 0xAC5D + n, uint8_t(c));
    n++;
    // The end mark moves with every append, so the list is closed after the last one without a
    // further step.
    QvBattleWr8(w, 0xA018 + n, 0xFF);
    QvBattleWr8(w, 0xAC5D + n, 0xFF);
  }
}

// A breadth-first flood from start to goal, one step a wave. 0 is a free cell and any other value
// blocks, except 0xFF, the goal; the grid passed in must hold no other 0xFF and is overwritten.
// Marking the goal also makes an occupied target cell reachable.
int32_t QvAscGridReach(uint8_t grid[256], uint8_t start, uint8_t goal) {
  grid[start] = 0x20;
  grid[goal] = 0xFF;
  uint8_t frontier[256], next[256];
  int32_t n = 1;
  frontier[0] = start;
  static constexpr int32_t kSteps[4] = {-16, 16, -1, 1};
  for (int32_t wave = 1; wave <= 30; wave++) {
    int32_t m = 0, found = 0;
    for (int32_t i = 0; i < n; i++)
      for (int32_t step : kSteps) {
        // The cast keeps the index within 256 cells but wraps at the edges: 0x30 - 1 is 0x2F, the
        // last column of the row above.
        const uint8_t cell = uint8_t(frontier[i] + step);
        if (grid[cell] == 0xFF) {
          found = 1;
        } else if (grid[cell] == 0) {
          // Marked as soon as it is queued, so a cell enters the queue once and the 256-entry
          // buffers cannot overflow.
          grid[cell] = uint8_t(wave);
          next[m++] = cell;
        }
      }
    if (found) return 1;
    for (int32_t i = 0; i < m; i++) frontier[i] = next[i];
    n = m;
  }
  // Reached when the flood dies out or the goal lies more than 30 steps away.
  return 0;
}

int32_t QvAscReachable(QvBattleContext* ctx, int32_t actor, int32_t target) {
  if (!ctx || !ctx->wram || actor < 0 || actor > 10 || target < 0 || target > 10) return 0;
  const QvWram* w = ctx->wram;
  // The search marks cells, so it works on a copy of the walk grid.
  uint8_t grid[256] = {};
  QvBattleWalkGridCopy(ctx->wram, grid);
  const uint8_t s = Cell(w, actor);
  const uint8_t g = Cell(w, target);
  // Two combatants in one cell: the cell above becomes the goal, since start and goal marks cannot
  // share a cell.
  return QvAscGridReach(grid, s, g == s ? uint8_t(s - 16) : g);
}

void QvAscArm(QvBattleContext* ctx, int32_t selector, int32_t type, int32_t party) {
  if (!ctx) return;
  ResetScript(ctx, selector);
  QvBattleRomView v{};
  if (!ctx->wram || !QvBattleRomViewGet(&v) || !ctx->cmbPlaced) return;
  QvWram* w = ctx->wram;
  int32_t table;
  if (party)
    table = type == 2 ? kPartyItems : type == 1 ? kPartyTechs : kPartyPhys;
  else
    table = type == 0 ? kEnemyAttackScripts : kEnemyTechScripts;
  // Two bytes a selector; only the low 8 bits of the selector count.
  const int32_t at = table + 2 * (selector & 0xFF);
  if (!QvBattleRomHolds(v, at, 2)) return;
  const int32_t bank = party ? kPartyBank : kEnemyBank;
  const int32_t script = bank | QvBattleRomAt16(v, at);
  if (!QvBattleRomHolds(v, script, 4)) return;

  // A script opens with two track masks, high byte first, followed by the packed track pointers of
  // the first mask and then those of the second.
  const uint16_t maskA = uint16_t(QvBattleRomAt8(v, script) << 8 | QvBattleRomAt8(v, script + 1));
  const uint16_t maskB = uint16_t(QvBattleRomAt8(v, script + 2) << 8 | QvBattleRomAt8(v, script + 3));
  const int useB = QvBattleRd8(w, 0xA0B3) != 0;
  const uint16_t mask = useB ? maskB : maskA;
  // For the second mask, the first mask's pointers are skipped, two bytes a set bit: 0xA000 has
  // two, so reading starts at script + 8.
  int32_t ptr = script + 4;
  if (useB)
    for (int32_t b = 0; b < 16; b++) ptr += (maskA >> b) & 1 ? 2 : 0;

  // The roles: actor, the two secondary combatants, $A017 and the list.
  const int32_t actor = ctx->actor;
  const uint8_t second = SecondaryRole(v, QvBattleRd8(w, 0xAE97), actor, 0);
  const uint8_t third = SecondaryRole(v, QvBattleRd8(w, 0xAE98), actor, 1);
  ctx->ascTrackRole[0] = actor >= 0 && actor <= 10 ? actor : -1;
  ctx->ascTrackRole[1] = RoleOf(second);
  ctx->ascTrackRole[2] = RoleOf(third);
  // Must precede the list build, so that slots beyond the new list read 0xFF and become -1 below.
  QvBattleFill(w, 0xA014, 8, 0xFF);
  QvBattleFill(w, 0xA01C, 3, 0xFF);
  QvBattleWr8(w, 0xA014, uint8_t(actor));
  QvBattleWr8(w, 0xA015, second);
  QvBattleWr8(w, 0xA016, third);
  QvBattleTargetListBuild(w);
  // Track 3 takes the first target in $A017, tracks 4-7 the first four list entries; later entries
  // get no track role.
  for (uint32_t t = 3; t <= 7; t++) {
    const uint8_t b = QvBattleRd8(w, 0xA017 + (t - 3));
    ctx->ascTrackRole[t] = b > 10 ? -1 : b;
  }
  for (int32_t t = 0; t < 3; t++) {
    const int32_t c = ctx->ascTrackRole[t];
    if (c < 0) continue;
    ctx->ascHomeX[t] = CmbX(w, c);
    ctx->ascHomeY[t] = CmbY(w, c);
  }

  int32_t tracks = 0;
  for (int32_t t = 0; t < 16; t++) {
    // Track 0 is bit 15: mask 0xC000 starts tracks 0 and 1.
    if (!((mask >> (15 - t)) & 1)) continue;
    if (!QvBattleRomHolds(v, ptr, 2)) break;
    ctx->ascTrackIp[t] = bank | QvBattleRomAt16(v, ptr);
    ctx->ascTrackRunning[t] = 1;
    // Moves on only for set bits, because absent tracks have no pointer.
    ptr += 2;
    tracks++;
  }
  // The request for the second mask serves one arming; the early returns above leave it pending.
  if (useB) QvBattleWr8(w, 0xA0B3, 0);
  // A script without a started track leaves both flags at 0.
  ctx->ascArmed = ctx->damageShowOff = tracks > 0;
  if (tracks > 0 && QvEnvSet(&g_armTrace))
    fprintf(stderr,
            "asc arm f%d sel=%02X mask=%04X tracks=%d actor=%d victim=%d home=(%d,%d) roles=%d,%d,%d,%d,%d "
            "AE91=%02X %02X %02X %02X %02X %02X %02X %02X\n",
            ctx->frame, selector & 0xFF, mask, tracks, ctx->actor, ctx->target, ctx->ascHomeX[0], ctx->ascHomeY[0],
            ctx->ascTrackRole[0], ctx->ascTrackRole[1], ctx->ascTrackRole[2], ctx->ascTrackRole[3],
            ctx->ascTrackRole[4], QvBattleRd8(w, 0xAE91), QvBattleRd8(w, 0xAE92), QvBattleRd8(w, 0xAE93),
            QvBattleRd8(w, 0xAE94), QvBattleRd8(w, 0xAE95), QvBattleRd8(w, 0xAE96), QvBattleRd8(w, 0xAE97),
            QvBattleRd8(w, 0xAE98));
}

void QvAscArmTraceTestReset() { QvEnvForget(&g_armTrace); }
