// The animation-engine self-check: the training enemy's gathers against the
// pack's key frames, the party stances against the stance objects, the idle
// records against their sheets, and the ROM's pose bytes of Ysolt's melee
// and bow attacks.
#include <cstdio>
#include <cstring>

#include "battle/battle_rom_party.h"
#include "battle/battle_geometry.h"
#include "battle_draw/animeng_pose.h"
#include "battle_draw/self_checks.h"
#include "data/table_registry.h"

namespace {

constexpr int32_t kKeyFrameBytes = 32 * 160;

const char* Verdict(int32_t pass) { return pass ? "BYTE-EXACT" : "MISMATCH"; }

// How many of n tiles from tile `first` on are the same in a and b.
int32_t SameTiles(const uint8_t* a, const uint8_t* b, int32_t first, int32_t n) {
  int32_t same = 0;
  for (int32_t t = first; t < first + n; t++) same += memcmp(a + 32 * t, b + 32 * t, 32) == 0;
  return same;
}

// The training enemy's pose gathered, tiles 104-159 against a key frame.
int32_t BruxSame(int32_t pose, const uint8_t* keyFrame) {
  static uint8_t buf[32 * kQvAnimengBruxTiles];
  QvBattleAnimengBruxGather(pose, buf);
  return SameTiles(buf, keyFrame, 104, 56);
}

// A stance record gathered at its first slot: its two rows of 8 tiles
// against the same tiles of ref; 0 when the record is missing.
int32_t StanceSame(int32_t cid, int32_t pose, const uint8_t* ref, const uint8_t** recOut) {
  const QvBattleAnimengTables t = QvBattleAnimengTablesOf(cid);
  const uint8_t* rec = QvBattleAnimengFindPose(&t, pose);
  if (recOut) *recOut = rec;
  if (!rec) return 0;
  static uint8_t buf[32 * kQvAnimengPoseTiles];
  QvBattleAnimengPoseGather(&t, cid, rec, buf);
  return SameTiles(buf, ref, t.firstSlot, 8) + SameTiles(buf, ref, t.firstSlot + 16, 8);
}

// Stance objects entry..entry + 3 against the record's cells at the foot.
int32_t StancePlaced(const uint8_t* rec, int32_t entry, int32_t firstTile, int32_t footX, int32_t footY) {
  if (!rec) return 0;
  int32_t placed = 0;
  for (int32_t k = 0; k < 4; k++) {
    const uint8_t* o = qvBattleStanceObj + 12 * (entry + k);
    const int32_t x = int16_t(o[2] | o[3] << 8), y = o[4], tile = int16_t(o[6] | o[7] << 8);
    placed += tile == firstTile + 2 * k && x == footX + QvBattleSignByte(rec[1 + 2 * k]) &&
              y == footY + QvBattleSignByte(rec[2 + 2 * k]);
  }
  return placed;
}

// The record's non-empty tile words, and how many of them its sheet holds.
int32_t IdleHeld(int32_t cid, int32_t pose, int32_t* words, int32_t* found) {
  const QvBattleAnimengTables t = QvBattleAnimengTablesOf(cid);
  const uint8_t* rec = QvBattleAnimengFindPose(&t, pose);
  *words = *found = 0;
  if (!rec) return 0;
  for (int32_t i = 0; i < 16; i++) {
    const int32_t tile = (rec[10 + 2 * i] | rec[11 + 2 * i] << 8) & 0x7FF;
    if (!tile) continue;
    ++*words;
    *found += QvBattleAnimengFindTile(&t, tile) != nullptr;
  }
  return 1;
}

// Ysolt's pose bytes at facings 0 and 2 for the rows; the lists as "%02X ".
int32_t PoseBytesExact(const int32_t* rows, const uint8_t (*want)[2], int32_t n, char* f0, char* f2, size_t size) {
  int32_t pass = 1;
  size_t l0 = 0, l2 = 0;
  f0[0] = f2[0] = 0;
  for (int32_t i = 0; i < n; i++) {
    const int32_t a = QvBattleRomPcPoseByte(1, rows[i], 0, 0), b = QvBattleRomPcPoseByte(1, rows[i], 0, 2);
    pass &= a == want[i][0] && b == want[i][1];
    l0 += size_t(snprintf(f0 + l0, size - l0, "%02X ", a & 0xFF));
    l2 += size_t(snprintf(f2 + l2, size - l2, "%02X ", b & 0xFF));
  }
  return pass;
}

}  // namespace

int32_t QvBattleAnimengCheck() {
  int32_t all = 1;
  // 1. The training enemy's idle gathers and ladder.
  {
    const int32_t a = BruxSame(0, qvBattleAnimTiles + 6 * kKeyFrameBytes);
    const int32_t b = BruxSame(5, qvBattleAnimTiles + 7 * kKeyFrameBytes);
    int32_t period = 0;
    for (int32_t p = 0; p < 4; p++) period += qvAnimengWinBrux[8 + 2 * p + 1];
    const int32_t rest = QvBattleAnimengBruxIdlePose(1, 82), swap = QvBattleAnimengBruxIdlePose(1, 172);
    const int32_t pass = a == 56 && b == 56 && period == 120 && rest == 4 && swap == 5;
    all &= pass;
    printf("animengcheck: gather idx00-vs-kf6=%d/56 idx05-vs-kf7=%d/56 idle-period=%d idle-rest=0x%02X "
           "idle-swap=0x%02X -> %s\n",
           a, b, period, rest, swap, Verdict(pass));
  }
  // 2. Its attack and swipe.
  {
    const int32_t a = BruxSame(17, qvBruxAtkTiles0), b = BruxSame(21, qvBruxSwipeTiles);
    const int32_t pass = a == 56 && b == 56;
    all &= pass;
    printf("animengcheck-atk: gather idx11-vs-atkUp=%d/56 idx15-vs-swipeGS1=%d/56 -> %s\n", a, b, Verdict(pass));
  }
  // 3. The party stances against the stance objects, and Tavin's strike.
  {
    const uint8_t* rec = nullptr;
    const int32_t tavin = StanceSame(0, QV_ANIMENG_TAVIN_STANCE, qvBattleStanceObjTiles, &rec);
    const int32_t tavinPos = StancePlaced(rec, 0, 8, QV_ANIMENG_TAVIN_FOOT_X, QV_ANIMENG_TAVIN_FOOT_Y);
    const int32_t ysolt = StanceSame(1, QV_ANIMENG_YSOLT_STANCE, qvBattleStanceObjTiles, &rec);
    const int32_t ysoltPos = StancePlaced(rec, 16, 32, QV_ANIMENG_YSOLT_FOOT_X, QV_ANIMENG_YSOLT_FOOT_Y);
    const int32_t strike = StanceSame(0, qvAnimengTavinAtkByPose[3], qvBattleAnimTiles + 3 * kKeyFrameBytes, nullptr);
    const int32_t pass = tavin == 16 && ysolt == 16 && strike == 16 && tavinPos == 4 && ysoltPos == 4;
    all &= pass;
    printf("animengcheck-pc: tavin-stance gather=%d/16 pos=%d/4  ysolt-stance gather=%d/16 pos=%d/4  "
           "tavin-strike gather=%d/16 -> %s\n",
           tavin, tavinPos, ysolt, ysoltPos, strike, Verdict(pass));
  }
  // 4. Penna's and Tobb's idle records against their sheets, Penna's ladder.
  {
    int32_t pw, pf, tw, tf;
    const int32_t penna = IdleHeld(2, QV_ANIMENG_PENNA_STANCE, &pw, &pf);
    const int32_t tobb = IdleHeld(4, QV_ANIMENG_TOBB_STANCE, &tw, &tf);
    static const uint8_t kLadder[8] = {0xEC, 0x3D, 0x05, 0x23, 0x2A, 0xA8, 0xA9, 0xAA};
    const int32_t ladder = memcmp(qvAnimengPennaAtkLadder, kLadder, 8) == 0;
    const int32_t pass = penna && tobb && pf == 8 && pw == 8 && tf == 9 && tw == 9 && ladder;
    all &= pass;
    printf("animengcheck-pc2: penna-idle(0x31) gather=%d/%d  tobb-idle(0x3B) gather=%d/%d  penna-ladder=%s -> %s\n", pf,
           pw, tf, tw, ladder ? "OK" : "BAD", Verdict(pass));
  }
  // 5-6. Ysolt's melee and bow pose bytes in the ROM.
  QvBattleSelfCheckRom();
  {
    static const int32_t kRows[5] = {24, 42, 201, 202, 56};
    static const uint8_t kWant[5][2] = {{0x1C, 0x24}, {0x2D, 0x35}, {0x90, 0x94}, {0x91, 0x95}, {0x6F, 0x75}};
    char f0[64], f2[64];
    const int32_t pass = PoseBytesExact(kRows, kWant, 5, f0, f2, sizeof f0);
    all &= pass;
    printf("animengcheck-ysoltmelee: f0=[%s] f2=[%s] -> %s\n", f0, f2, Verdict(pass));
  }
  {
    static const int32_t kRows[4] = {196, 197, 198, 12};
    static const uint8_t kWant[4][2] = {{0x2F, 0x37}, {0x88, 0x8C}, {0x89, 0x8D}, {0xD3, 0xD9}};
    char f0[64], f2[64];
    const int32_t pass = PoseBytesExact(kRows, kWant, 4, f0, f2, sizeof f0);
    all &= pass;
    printf("animengcheck-ysoltbow: f0=[%s] f2=[%s] -> %s\n", f0, f2, Verdict(pass));
  }
  fflush(stdout);
  return all ? 0 : 1;
}
