/*
 * Prices a location load, a lone pass and a menu reload in master cycles by walking ROM tables and
 * a private copy of work RAM. The entry points check their inputs, make the copy, run their steps
 * on one shared walk and return -1 once a step has set its reason. Steps leave results in the copy
 * for later ones: the map build stores the cells and the event script, whose first byte then sets
 * the slot term, so their order matters. A failing step does not stop the sum, which keeps the
 * breakdown filled.
 */
#include "oracle/cost/location_load_cost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "data/load_cost.h"
#include "data/location_tables.h"
#include "data/lz.h"
#include "data/rom_view.h"
#include "field/location_packets.h"
#include "field/wram.h"

namespace {

QvEnvSwitch g_swDebug{"QV_PASSCOST_DEBUG"};

// The ROM tables the load's own steps read besides the location tables.
constexpr int32_t kTileAnimPtrs = 0x3DF290;
constexpr int32_t kTileAnimEntries = 0x3DF310;
constexpr int32_t kPalAnimPtrs = 0x3DF9C7;
constexpr int32_t kPalAnimEntries = 0x3DFA77;
constexpr int32_t kBitMasks = 0x3FF9BB;  // one bit a number, by the number's low bits
constexpr int32_t kRecruitMasks = 0xC2983;
constexpr int32_t kRecruitFlags = 0xC2953;
// 0xE000 bytes from index 0x12000 end exactly at 0x20000, the end of the copy; a larger limit
// would let the script run past it.
constexpr int32_t kScriptMax = 57344;

// The walk's copy, owned for one call.
struct Copy {
  QvCostWalk walk{};
  // The copy stays null when the allocation fails, so callers test it before the first step. wram
  // must hold a full image, since its whole size is read.
  explicit Copy(const uint8_t* rom, int32_t romLen, const uint8_t* wram) {
    walk.rom = rom;
    walk.romLen = romLen;
    walk.copy = static_cast<QvWram*>(malloc(sizeof(QvWram)));
    if (walk.copy) memcpy(walk.copy->bytes, wram, sizeof walk.copy->bytes);
  }
  ~Copy() { free(walk.copy); }
  // Two owners would free the same block, so copying is ruled out.
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
};

int Refused(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location) {
  return !rom || !wram || location > kQvCostLocationMax || romLen < kQvCostRomMin;
}

uint8_t Rom(const QvCostWalk* w, int32_t off) { return QvRomByte(w->rom, w->romLen, off); }
uint16_t Rom16(const QvCostWalk* w, int32_t off) { return uint16_t(Rom(w, off) | Rom(w, off + 1) << 8); }
uint8_t Header(const QvCostWalk* w, uint32_t location, int byte) {
  return Rom(w, kQvLocHeaderTable + kQvLocHeaderSize * int32_t(location) + byte);
}

// A missing packet (negative offset) costs 0 here; reporting it is left to the caller, which knows
// whether the packet was required.
int64_t Lz(const QvCostWalk* w, int32_t off, int variant) {
  return off < 0 ? 0 : QvLzCost(w->rom, w->romLen, off, variant) + 18;
}
// A transfer of 4,096 bytes costs 8 x 4,096 + 436 = 33,204.
constexpr int64_t Transfer(int64_t n) { return 8 * n + 436; }

void Step(const char* name, int64_t sum) {
  if (QvEnvOn(&g_swDebug)) printf("pre: %-6s %ld\n", name, long(sum));
}

// C0/6DCF: the tileset's eight graphics packets.
int64_t TilesetGfx(QvCostWalk* w, uint8_t t) {
  if (t == kQvLocNone) return 162;
  int64_t c = 1326;
  for (int i = 0; i < 8; i++) {
    const uint8_t index = Rom(w, kQvTilesetListTable + 8 * t + i);
    const int32_t off = index == kQvLocNone ? -1 : QvLocGfxPacket(w->rom, w->romLen, index);
    // An index of kQvLocNone is a legal empty place with its own small cost; an index that leads
    // to no packet fails the walk, though the sum goes on as if the place were empty.
    if (index != kQvLocNone && off < 0) QvCostWalkFail(w, "tileset packet");
    const int has = off >= 0;
    // Packets 0 to 5 are followed by a transfer, the last of them 128 bytes shorter; packets 6 and
    // 7 use the other decompression variant and add no transfer.
    if (i < 6) c += has ? 578 + Lz(w, off, 0) + Transfer(i == 5 ? 3968 : 4096) : 112;
    else if (i == 6) c += has ? 620 + Lz(w, off, 1) : 194;
    else c += has ? 484 + Lz(w, off, 1) : 58;
  }
  return c;
}

// C0/7084: the second graphics set.
int64_t SecondSet(QvCostWalk* w, uint8_t set) {
  if (set == kQvLocNone) {
    // QvCostMapBuild reads this flag from the copy when it prices the second assembly, so this
    // step has to come before that one.
    QvCostWalkWrite8(w, 0x7E01BB, 1);
    return 160;
  }
  const int32_t off = QvLocGfxPacket(w->rom, w->romLen, set);
  if (off < 0) QvCostWalkFail(w, "second graphics packet");
  return 824 + Lz(w, off, 1) + Transfer(4096);
}

// C0/A33B: the map, decompressed, priced and loaded into the copy.
int64_t Map(QvCostWalk* w, uint32_t location, uint16_t map) {
  int64_t c = 13092;
  const int32_t off = QvLocMapPacket(w->rom, w->romLen, map);
  c += Lz(w, off, 0);
  uint8_t* buf = static_cast<uint8_t*>(malloc(kQvLoadCostMapCapacity));
  const int32_t n =
      buf && off >= 0 ? QvLzDecompress(w->rom, w->romLen, buf, kQvLoadCostMapCapacity, off) : 0;
  int64_t build = QvPacketMapBuildCost(w->rom, w->romLen, location, w->copy->bytes, int32_t(sizeof w->copy->bytes));
  // When the build cannot be priced, the unpack cost stands in to keep the breakdown useful, but
  // the walk fails all the same. The first reason wins, so "map build" stays when decompression
  // gave nothing as well.
  if (build < 0) {
    if (n <= 0) QvCostWalkFail(w, "map build");
    QvCostWalkFail(w, "map build: header bytes 2-3 (C0/A463 / C0/A4B3)");
    build = n > 0 ? QvPacketMapUnpackCost(buf, n) : 0;
  }
  free(buf);
  c += build;
  // Puts the cells into the copy, where steps that run later on the same walk find them.
  if (!QvPacketMapLoad(w->rom, w->romLen, location, w->copy)) QvCostWalkFail(w, "map cells");
  return c;
}

// The tile and palette animations of the location's header.
int64_t RomRecords(const QvCostWalk* w, uint32_t location) {
  int64_t c = 4194;
  int32_t p = kTileAnimEntries + Rom16(w, kTileAnimPtrs + 2 * (Header(w, location, 1) & 0x3F));
  // All twelve turns run whatever the bytes are: a $80 entry moves on by one byte and costs
  // nothing, so the count and not an end mark stops the loop.
  for (int i = 0; i < 12; i++) {
    const uint8_t b = Rom(w, p);
    if (b == 0x80) p += 1;
    else if (b == 2) p += 9, c += 3258;
    else if (b == 4) p += 15, c += 5096;
    else p += 27, c += 3812;
  }
  c += 2202;
  p = kPalAnimEntries + Rom16(w, kPalAnimPtrs + 2 * Header(w, location, 3));
  for (int i = 0; i < 6; i++) {
    const uint8_t b = Rom(w, p);
    switch (b >> 4) {
      case 0: p += 1; break;
      case 1: p += 7, c += 632; break;
      // The low digit lengthens the record: $83 moves on by 3 + 8 = 11 bytes and costs 1,020.
      case 8: p += (b & 15) + 8, c += 1020; break;
      default: p += 4, c += 370; break;
    }
  }
  return c;
}

// The party places, the recruit checks and the members' records the load
// looks at.
int64_t Party(const QvCostWalk* w) {
  int64_t c = 4514;
  for (uint32_t i = 0; i < 3; i++)
    if (QvCostWalkRead8(w, 0x7E2980 + i) & 0x80) c -= 1076;
  uint8_t mask = 0xFE;
  for (int i = 8; i >= 0; i--) {
    const uint8_t b = QvCostWalkRead8(w, 0x7E2980 + uint32_t(i));
    if (b & 0x80) {
      c += 56;
    } else {
      c += 114;
      // Each occupied place takes its member's bit out of the mask, which the recruit checks below
      // then test.
      mask = uint8_t(mask & ~Rom(w, kBitMasks + b));
    }
    c += i == 0 ? 12 : 18;
  }
  c += 20;
  for (int j = 0; j < 5; j++) {
    if (mask & Rom(w, kRecruitMasks + j)) {
      c += 114;
    } else {
      c += 204;
      int passed = 0;
      for (int k = 0; k < 3; k++) {
        const uint8_t v = Rom(w, kRecruitFlags + 3 * j + k);
        // The number's upper bits pick the byte and its low three the bit: $2B reads $7E:283C with
        // mask entry 3. The first clear flag ends the check, so a recruit costs 204 + 274 = 478
        // when flag 0 is clear and 204 + 332 + 332 + 326 + 60 = 1,254 when all three are set.
        if (!(QvCostWalkRead8(w, 0x7E2837 + (v >> 3)) & Rom(w, kBitMasks + (v & 7)))) {
          c += 274;
          break;
        }
        c += k < 2 ? 332 : 326;
        passed++;
      }
      if (passed == 3) c += 60;
    }
    c += j == 4 ? 78 : 84;
  }
  // Byte $2A of the first seven records: below $AE, above $B2, or in between
  // with its flag byte set or clear.
  static const int16_t kRecord[4][4] = {{98, 122, 216, 178}, {630, 654, 748, 710}, {206, 230, 324, 286},
                                        {684, 708, 802, 764}};
  for (uint32_t i = 0; i < 7; i++) {
    const uint8_t v = QvCostWalkRead8(w, 0x7E2600 + 80 * i + 0x2A);
    // Records 0, 1 and 6 have rows of their own and 2 to 5 share one. With $B0 in record 0 the
    // flag is at $7E:04A6, and the cost is 216 if it is set, 178 if clear.
    const int16_t* row = kRecord[i == 0 ? 0 : i == 1 ? 1 : i == 6 ? 3 : 2];
    c += v < 0xAE ? row[0] : v > 0xB2 ? row[1] : QvCostWalkRead8(w, 0x7E03F6 + v) ? row[2] : row[3];
  }
  return c;
}

}  // namespace

int32_t QvCostMapBuild(QvCostWalk* w, uint32_t location) {
  if (!w || !w->copy) return 0;
  int64_t sum = 0;
  Step("0960", sum);
  const uint8_t tileset = Header(w, location, 1), second = Header(w, location, 2);
  sum += TilesetGfx(w, tileset);
  Step("6DCF", sum);
  sum += SecondSet(w, second);
  Step("7084", sum);
  sum += Map(w, location, uint16_t(Header(w, location, 4) | Header(w, location, 5) << 8));
  Step("A33B", sum);
  sum += tileset == kQvLocNone ? 208 : 634 + Lz(w, QvLocTileAsmPacket(w->rom, w->romLen, tileset), 0);
  Step("09DD", sum);
  // The flag may come from SecondSet or from the caller's image; either way it outranks the
  // header's second set.
  if (QvCostWalkRead8(w, 0x7E01BB)) sum += 118;
  else if (second == kQvLocNone) sum += 200;
  else sum += 626 + Lz(w, QvLocBg3AsmPacket(w->rom, w->romLen, second), 0);
  Step("0A14", sum);
  // C0/56D4: the event script to $7F:2000.
  const int32_t script =
      QvLocScriptPacket(w->rom, w->romLen, uint16_t(Header(w, location, 8) | Header(w, location, 9) << 8));
  sum += Lz(w, script, 1) + 7186;
  // The offset is tested first, so a missing script is never handed to the decompressor.
  if (script < 0 || QvLzDecompress(w->rom, w->romLen, w->copy->bytes + 0x12000, kScriptMax, script) <= 0)
    QvCostWalkFail(w, "script packet");
  Step("56D4", sum);
  return int32_t(sum);
}

int32_t QvCostLocLoad(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location,
                      QvCostParts* parts) {
  if (parts) *parts = QvCostParts{};
  if (Refused(rom, romLen, wram, location)) return -1;
  Copy c(rom, romLen, wram);
  QvCostWalk* w = &c.walk;
  if (!w->copy) return -1;
  // The base term is read before the map build starts changing the copy.
  int64_t base = (location & 0x100) ? 9088 : 9070;
  if (QvCostWalkRead8(w, 0x7F01ED)) base += 252;
  else base += (Header(w, location, 0) & 0x80) ? 372 : 516;
  QvCostParts p{};
  p.mapBuild = QvCostMapBuild(w, location);
  p.romRecords = int32_t(RomRecords(w, location));
  // The object count is the first byte of the script that QvCostMapBuild has just unpacked; read
  // earlier, it would be whatever the caller's image held there.
  p.slots = 1808 * QvCostWalkRead8(w, 0x7F2000) + 71958;
  p.party = int32_t(Party(w));
  p.pass = QvCostPassWalk(w, location) + 40;
  p.total = int32_t(base + p.mapBuild + p.romRecords + p.slots + p.party + p.pass);
  p.reason = w->reason;
  if (parts) *parts = p;
  return p.reason ? -1 : p.total;
}

int32_t QvCostPass(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location, QvCostResult* out) {
  if (out) *out = QvCostResult{};
  if (Refused(rom, romLen, wram, location)) return -1;
  Copy c(rom, romLen, wram);
  if (!c.walk.copy) return -1;
  // No map build runs first, so the pass is priced on the image exactly as handed in.
  const int32_t pass = QvCostPassWalk(&c.walk, location);
  if (out) *out = QvCostResult{0, pass, 0, c.walk.count, c.walk.reason};
  return c.walk.reason ? -1 : pass;
}

int32_t QvCostReloadWalk(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location,
                         int32_t fromOp, int32_t fallbackSlot1, const char* fallbackReason, QvCostResult* out) {
  if (out) *out = QvCostResult{};
  if (Refused(rom, romLen, wram, location)) return -1;
  Copy c(rom, romLen, wram);
  QvCostWalk* w = &c.walk;
  if (!w->copy) return -1;
  int32_t pre = QvCostReloadPre(w, location, fromOp);
  // The slot-1 run's failure alone may be withdrawn for the fallback cost.
  const char* before = w->reason;
  // QvCostWalkFail keeps the first reason, so an earlier one would hide a slot-1 failure. Setting
  // it aside lets the run be judged alone; afterwards it is put back and still wins over what is
  // added below.
  w->reason = nullptr;
  int32_t slot1 = QvCostSlot1Run(w, location);
  const char* failed = w->reason;
  w->reason = before;
  if (failed) {
    if (fallbackSlot1 >= 0) {
      slot1 = fallbackSlot1;
      // With a fallback cost but no fallback reason the walk stays sound, and the reload returns a
      // real total.
      if (fallbackReason) QvCostWalkFail(w, fallbackReason);
    } else {
      QvCostWalkFail(w, failed);
    }
  }
  pre += slot1;
  // The pass runs on the copy as the two steps before it left it.
  const int32_t pass = QvCostPassWalk(w, location);
  if (out) *out = QvCostResult{pre, pass, slot1, w->count, w->reason};
  return w->reason ? -1 : pre + pass;
}

int32_t QvCostReload(const uint8_t* rom, int32_t romLen, const uint8_t* wram, uint32_t location, int32_t fromOp,
                     QvCostResult* out) {
  // A fallback of -1 switches the substitution off, so a slot-1 failure refuses the reload.
  return QvCostReloadWalk(rom, romLen, wram, location, fromOp, -1, nullptr, out);
}

void QvCostLocLoadTestReset() { QvEnvForget(&g_swDebug); }
