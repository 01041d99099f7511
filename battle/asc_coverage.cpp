/*
 * Reads animation scripts straight from the ROM image without running them. A selector picks a
 * 16-bit entry in a table, the entry leads to a script header of two track masks, and a list of
 * track pointers follows; each track is then stepped through op by op, using the lengths from the
 * op table. QvAscCoverage does this for one enemy-table script and leaves its findings in the
 * context. QvAscCensus does it for the party tables and prints a line per script, with
 * QvAscCensusWalk following the calls between scripts. Reads are bounds-checked first, so a short
 * image ends a walk early.
 */
#include "battle/asc_coverage.h"

#include <cstdio>
#include <cstring>

#include "battle/asc_op_table.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"

namespace {

// The script tables: 16-bit offsets into bank CD (enemies) or CE (party).
constexpr int32_t kEnemyAttackScripts = 0x0D5FF0, kEnemyTechScripts = 0x0D61F0;
constexpr int32_t kPartyPhys = 0x0D5EC6, kPartyTechs = 0x0D5EF0, kPartyItems = 0x0D63F0;
// A script's file offset is its bank base ORed with the 16-bit table entry.
constexpr int32_t kEnemyBank = 0x0D0000, kPartyBank = 0x0E0000;
// The selector bytes of the party's techniques and items (7-byte records).
constexpr int32_t kTechRecords = 0x0D45A6, kItemSelectors = 0x0D5C26;
// Item ids start here, so item 188 uses record 0 of the selector bytes.
constexpr int32_t kFirstItem = 188;

// The caps end a walk that meets no end op or that stops advancing.
constexpr int32_t kCoverageOps = 128;  // ops a track at most
constexpr int32_t kCensusOps = 512;    // ops a walk at most
constexpr int32_t kCensusScripts = 512;
constexpr int32_t kCallDepth = 3;

// Every pass clears the lowest set bit, so 0xC001 takes three passes.
int CountBits(uint16_t m) {
  int n = 0;
  for (; m; m &= uint16_t(m - 1)) n++;
  return n;
}

// The class suffix of an op in the coverage line.
const char* Suffix(const uint8_t* rom, int32_t len, int32_t op) {
  switch (QvAscOpKind(rom, len, op)) {
    case kQvAscOpPause: return "=pause";
    case kQvAscOpWait: return "=wait";
    case kQvAscOpPlay: return "=play";
    case kQvAscOpStrike: return "=STRIKE";
    case kQvAscOpShowDamage: return "=showdmg";
    case kQvAscOpSync: return "=sync";
    case kQvAscOpTrackEnd: return "=ret";
    case kQvAscOpActionEnd: return "=end";
    default: return op != 0x80 && QvAscOpLength(rom, len, op) < 0 ? "=UNK" : "";
  }
}

void CoverageTrace(const QvBattleContext* ctx, const QvBattleRomView& v, int32_t selector, int32_t techFlag,
                   int32_t useB, int32_t tracks, const uint8_t seen[256]) {
  char line[512];
  int32_t n = snprintf(line, sizeof line,
                       "battletrace f%d anim-coverage $9877=%02X %s CD/%04X a0b3=%d tracks=%d parsed=%d strike=%d "
                       "showdmg=%d pause=%d playanims=%d ops:",
                       ctx->frame, selector & 0xFF, techFlag ? "tech(CD/61F0)" : "atk(CD/5FF0)", ctx->scriptOffset,
                       useB ? 64 : 0, tracks, ctx->actionScripted, ctx->scriptStrikeFlash, ctx->scriptLeavesDamage,
                       ctx->scriptPauseTotal, ctx->scriptPlayCount);
  // snprintf returns the length it wanted, so n has to stay below the buffer size or the remaining
  // size would wrap. Stopping at 488 leaves 24 bytes, and the longest entry, such as "
  // 00=showdmg", needs 11 and the terminator.
  for (int32_t op = 0; op < 256 && n < 488; op++) {
    if (!seen[op]) continue;
    n += snprintf(line + n, sizeof line - size_t(n), " %02X%s", op, Suffix(v.bytes, v.len, op));
  }
  fprintf(stderr, "%s\n", line);
}

}  // namespace

// What the selector's enemy-table script holds, read without running it.
void QvAscCoverage(QvBattleContext* ctx, int32_t selector, int32_t techFlag) {
  if (!ctx) return;
  // Cleared ahead of the early returns, so a selector that leads nowhere reads as not scripted
  // instead of keeping the last action's values.
  ctx->actionScripted = ctx->scriptStrikeFlash = ctx->scriptLeavesDamage = 0;
  ctx->scriptPauseTotal = ctx->scriptPlayCount = ctx->scriptFwdArg = ctx->scriptOffset = 0;
  QvBattleRomView v{};
  if (!ctx->wram || !QvBattleRomViewGet(&v)) return;
  // Two bytes a selector: technique selector 5 reads its entry at 0x0D61F0 + 10 = 0x0D61FA.
  const int32_t at = (techFlag ? kEnemyTechScripts : kEnemyAttackScripts) + 2 * (selector & 0xFF);
  if (!QvBattleRomHolds(v, at, 2)) return;
  const uint16_t entry = QvBattleRomAt16(v, at);
  ctx->scriptOffset = entry;
  const int32_t script = kEnemyBank | entry;
  if (!QvBattleRomHolds(v, script, 5)) return;
  // The first byte is the high half of the mask, so track 0 is the top bit of the first byte.
  const uint16_t maskA = uint16_t(QvBattleRomAt8(v, script) << 8 | QvBattleRomAt8(v, script + 1));
  const uint16_t maskB = uint16_t(QvBattleRomAt8(v, script + 2) << 8 | QvBattleRomAt8(v, script + 3));
  // Bit 6 of $AE94 chooses the second mask and its own tracks.
  const int32_t useB = QvBattleRd8(ctx->wram, 0xAE94) & 0x40;
  const uint16_t mask = useB ? maskB : maskA;
  const int32_t tracks = CountBits(mask);
  if (tracks < 1 || tracks > 16) return;
  // The pointers of mask A come first, one word per set bit, and those of mask B follow. With A =
  // 0xC000, choosing B skips 4 bytes and starts at script + 8.
  int32_t ptr = script + 4 + (useB ? 2 * CountBits(maskA) : 0);

  uint8_t seen[256] = {};
  int32_t parsed = 1, marked = -1;
  int32_t pause[16] = {};
  for (int32_t t = 0; t < 16; t++) {
    if (!((mask >> (15 - t)) & 1)) continue;
    if (!QvBattleRomHolds(v, ptr + 1, 1)) {
      parsed = 0;
      break;
    }
    int32_t off = kEnemyBank | QvBattleRomAt16(v, ptr);
    // Pointers are stored for set bits only, so this advances per present track, not per track
    // number.
    ptr += 2;
    for (int32_t i = 0; i < kCoverageOps && QvBattleRomHolds(v, off, 1); i++) {
      const uint8_t op = QvBattleRomAt8(v, off);
      // Marked before the end test, so that the closing op shows in the trace too.
      seen[op] = 1;
      const int32_t kind = QvAscOpKind(v.bytes, v.len, op);
      if (kind == kQvAscOpTrackEnd || kind == kQvAscOpActionEnd) break;
      const int32_t length = QvAscOpLengthAt(v.bytes, v.len, off);
      // Without a length the start of the next op is unknown, so this track is given up and the
      // script counts as not parsed; the remaining tracks are still read.
      if (length < 0) {
        QvBattleAiUnknownOp(ctx, "anim-op", op);
        parsed = 0;
        break;
      }
      const uint8_t a1 = length >= 2 ? QvBattleRomAt8(v, off + 1) : 0;
      // Summed per track, since only one track's total is used in the end.
      if (kind == kQvAscOpPause && length >= 2) pause[t] += a1;
      if (kind == kQvAscOpStrike) ctx->scriptStrikeFlash = 1;
      if (kind == kQvAscOpShowDamage) {
        ctx->scriptLeavesDamage = 1;
        // The lowest-numbered track that shows damage sets the pause total.
        if (marked < 0) marked = t;
      }
      if (kind == kQvAscOpPlay) ctx->scriptPlayCount++;
      // The argument counts only on track 3 and only while the op table sends the op to one of
      // these two handlers; a later match overwrites an earlier one.
      if ((op == 0xA8 || op == 0xA9) && t == 3 && length >= 2) {
        const int32_t h = QvAscOpHandler(v.bytes, v.len, op);
        if (h == 0x6AF0 || h == 0x69C3) ctx->scriptFwdArg = a1;
      }
      off += length;
    }
  }
  // The whole track's pauses count, also those after the damage op: 10 before and 20 after give
  // 30. Without such an op the total stays 0.
  if (marked >= 0) ctx->scriptPauseTotal = pause[marked];
  ctx->actionScripted = parsed;
  if (QvBattleTraceOn()) CoverageTrace(ctx, v, selector, techFlag, useB, tracks, seen);
}

// One track of the census, and the scripts it calls.
void QvAscCensusWalk(const uint8_t* rom, int32_t len, int32_t offset, int32_t depth, uint8_t seen[256], char* ops,
                     int32_t* opsLen, char* stop, int32_t stopSize) {
  if (!rom || !seen || !ops || !opsLen || !stop || stopSize <= 0) return;
  const QvBattleRomView v{rom, len};
  for (int32_t i = 0; i < kCensusOps && QvBattleRomHolds(v, offset, 1); i++) {
    const uint8_t op = QvBattleRomAt8(v, offset);
    if (!seen[op]) {
      seen[op] = 1;
      // The op is marked as seen even when the text is full. Below the short limit there is always
      // room for a comma and two digits.
      if (*opsLen < kQvAscCensusOpsShort)
        *opsLen += snprintf(ops + *opsLen, size_t(kQvAscCensusOpsSize - *opsLen), "%s%02X", *opsLen ? "," : "", op);
    }
    const int32_t kind = QvAscOpKind(rom, len, op);
    // Op 1F ends a called script: the recursion returns and the caller goes on behind its call op.
    if (kind == kQvAscOpTrackEnd || kind == kQvAscOpActionEnd || op == 0x1F) return;
    const int32_t length = QvAscOpLengthAt(rom, len, offset);
    if (length < 0) {
      // Only the first stop is kept, across tracks and calls. The file offset is shown as a bank
      // address: 0x0E1234 becomes CE/1234.
      if (!stop[0])
        snprintf(stop, size_t(stopSize), "%02X@%02X/%04X", op, unsigned((offset >> 16) + 0xC0) & 0xFF,
                 unsigned(offset & 0xFFFF));
      return;
    }
    // The operand indexes the word table at the start of bank CE: 3 reads the entry at 0x0E0006.
    // The depth limit is what ends scripts that call themselves, as seen only filters the printed
    // ops.
    if (op == 0x1E && depth < kCallDepth && length >= 2) {
      const int32_t at = kPartyBank + 2 * QvBattleRomAt8(v, offset + 1);
      if (QvBattleRomHolds(v, at, 2))
        QvAscCensusWalk(rom, len, kPartyBank | QvBattleRomAt16(v, at), depth + 1, seen, ops, opsLen, stop, stopSize);
    }
    offset += length;
  }
}

// The run driver's "--asccensus": every party technique, item and physical
// attack script once, on standard output.
void QvAscCensus() {
  QvBattleRomView v{};
  if (!QvBattleRomViewGet(&v)) {
    printf("asccensus: no ROM\n");
    return;
  }
  // The three kinds have 200 entries together, so the list of 512 cannot fill up.
  int32_t known[kCensusScripts];
  int32_t knownCount = 0;
  struct Kind {
    const char* name;
    int32_t count, table;
  };
  static constexpr Kind kKinds[3] = {{"tech", 116, kPartyTechs}, {"item", 20, kPartyItems}, {"phys", 64, kPartyPhys}};
  for (int32_t k = 0; k < 3; k++) {
    const Kind& kind = kKinds[k];
    for (int32_t n = 0; n < kind.count; n++) {
      int32_t id = n, selector = n;
      if (k == 0) {
        // Technique ids start at 1, and record 0 is passed over; items instead count their records
        // from 0.
        id = n + 1;
        if (!QvBattleRomHolds(v, kTechRecords + 7 * id, 1)) continue;
        selector = QvBattleRomAt8(v, kTechRecords + 7 * id);
      } else if (k == 1) {
        id = n + kFirstItem;
        if (!QvBattleRomHolds(v, kItemSelectors + 7 * n, 1)) continue;
        selector = QvBattleRomAt8(v, kItemSelectors + 7 * n);
      }
      const int32_t at = kind.table + 2 * selector;
      if (!QvBattleRomHolds(v, at, 2)) continue;
      const uint16_t entry = QvBattleRomAt16(v, at);
      const int32_t script = kPartyBank | entry;
      if (!QvBattleRomHolds(v, script, 5)) continue;
      int repeat = 0;
      // Several ids can lead to one script; it is walked once and later ids get a short line.
      for (int32_t i = 0; i < knownCount && !repeat; i++) repeat = known[i] == script;
      if (repeat) {
        printf("asccensus %s %02X sel=%02X CE/%04X same-script\n", kind.name, unsigned(id), unsigned(selector),
               unsigned(entry));
        continue;
      }
      if (knownCount < kCensusScripts) known[knownCount++] = script;
      // The census reads the first mask only, whose pointers start right behind the two masks.
      const uint16_t mask = uint16_t(QvBattleRomAt8(v, script) << 8 | QvBattleRomAt8(v, script + 1));
      uint8_t seen[256] = {};
      char ops[kQvAscCensusOpsSize] = "";
      char stop[kQvAscCensusStopSize] = "";
      int32_t opsLen = 0, tracks = 0, ptr = script + 4;
      for (int32_t b = 15; b >= 0; b--) {
        if (!((mask >> b) & 1)) continue;
        if (!QvBattleRomHolds(v, ptr + 1, 1)) break;
        QvAscCensusWalk(v.bytes, v.len, kPartyBank | QvBattleRomAt16(v, ptr), 0, seen, ops, &opsLen, stop,
                        int32_t(sizeof stop));
        ptr += 2;
        tracks++;
      }
      printf("asccensus %s %02X sel=%02X CE/%04X tracks=%d ops=%s stop=%s\n", kind.name, unsigned(id),
             unsigned(selector), unsigned(entry), tracks, ops, stop[0] ? stop : "-");
    }
  }
  fflush(stdout);
}
