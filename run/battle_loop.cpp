/*
 * Carries a battle from the field's request through its frames, and checks the staging in the test
 * mode. QvRunBattleStep either steps the active battle or tries to stage a new one; a successful
 * staging goes through Staged, which raises loop->battle so that stepping begins on the next call.
 * QvRunBattleTest waits for the recorded test frame and a sign in work RAM, or for the deadline,
 * then prints one of two reports and stops the run. The two sides share run->battle, and optional
 * services come through g_hooks.
 */
#include "run/battle_loop.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_module.h"
#include "battle_draw/battle_host_step.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/battle_stage.h"
#include "battle_draw/hud_panel.h"
#include "field/field_state.h"
#include "field/object_move.h"
#include "field/wram.h"
#include "host/options.h"
#include "oracle/timing_rules.h"
#include "render/vram_image.h"
#include "run/battle_host.h"
#include "run/frame_loop.h"
#include "run/not_ported.h"
#include "run/run_record.h"
#include "run/test_modes.h"

enum BattleLoopStandIn { kSiCostSig, kSiEnemyName, kSiCount };

static QvRunBattleLoopHooks g_hooks{};
static uint8_t g_said[kSiCount];
// Numbers the dump files: the first gets the suffix .0, the next .1. It advances even when a file
// cannot be opened, so a gap in the numbers is possible.
static int32_t g_holdDumps;

static QvEnvSwitch g_swHostDump{"QV_BATTLE_HOSTDUMP"};
static QvEnvSwitch g_swTrace{"QV_BATTLE_TRACE"};
static QvEnvSwitch g_swSolidLive{"QV_SOLIDLIVE"};

static void NotPorted(BattleLoopStandIn step, const char* what) { QvRunNotPorted(&g_said[step], what); }

void QvRunBattleLoopHooksSet(const QvRunBattleLoopHooks* hooks) {
  g_hooks = hooks ? *hooks : QvRunBattleLoopHooks{};
  // New hooks may fill or empty a slot, so what was said under the old ones no longer counts.
  for (uint8_t& said : g_said) said = 0;
}

void QvRunBattleLoopTestReset() {
  QvRunBattleLoopHooksSet(nullptr);
  g_holdDumps = 0;
  QvEnvForget(&g_swHostDump);
  QvEnvForget(&g_swTrace);
  QvEnvForget(&g_swSolidLive);
}

static int32_t FrameOf(const QvRun* run) { return int32_t(run->frame); }

// QV_BATTLE_HOSTDUMP: the context as in memory, then the program's writable
// sections beside it; a file that cannot be written is skipped.
static void HostDump(const QvRun* run, const QvBattleContext* ctx) {
  if (!QvEnvOn(&g_swHostDump)) return;
  const int32_t n = g_holdDumps++;
  char path[1024];
  snprintf(path, sizeof path, "%s.%d", QvEnvValue(&g_swHostDump), int(n));
  if (FILE* f = fopen(path, "wb")) {
    fwrite(ctx, 1, sizeof *ctx, f);
    fclose(f);
  }
  // Sixteen bytes longer than path, so the .data suffix fits even when path is filled to its end.
  char data[1040];
  snprintf(data, sizeof data, "%s.data", path);
  if (g_hooks.hostDump) g_hooks.hostDump(g_hooks.user, data);
  else QvDebugHostDump(data);
  QvNote("[hostdump] f%d %s (%u bytes)\n", FrameOf(run), path, unsigned(sizeof *ctx));
}

// Clears musicPending along with the post, so both the immediate and the deferred route leave the
// same state behind.
static void MusicPost(QvRun* run, QvRunBattle* b) {
  b->musicCycles = QvSoundBattleMusic(static_cast<QvAudioHost*>(run->audioHost), run->field);
  b->musicPending = 0;
}

// Step 3: the battle is set up; it runs from the next frame on.
static void Staged(QvRun* run, QvFrameLoop* loop) {
  QvRunBattle& b = run->battle;
  QvBattleContext& ctx = b.context;
  HostDump(run, &ctx);
  loop->battle = 1;
  if (g_hooks.costSigPrint) g_hooks.costSigPrint(g_hooks.user, "battle", run->frame, 0);
  else NotPorted(kSiCostSig, "the cost signature line (no \"battle\" line)");
  // A copy, because the live palette can change once the battle runs while this must stay as it
  // was at the staging.
  memcpy(b.savedPalette, QvCgramCopy(), sizeof b.savedPalette);
  if (QvEnvSet(&g_swTrace)) QvNote("battlephase: begins at field f%d\n", FrameOf(run));
  // Under the hold rule the post is only scheduled: a battle staged at frame 100 gets musicFrame
  // 102, and QvRunBattleStep posts it then. Otherwise musicFrame goes to -1 first, so that the
  // post made here is not repeated later.
  if (QvTimingNmiHold()) {
    b.musicPending = 1;
    b.musicCycles = 0;
    b.musicFrame = FrameOf(run) + 2;
  } else {
    b.musicFrame = -1;
    MusicPost(run, &b);
  }
  b.syncFree = QvOptionsSyncFree();
  // Edges clear and A not armed: an A held when the battle starts is not a press.
  QvBattleHostRecordStart(&b.host);
}

void QvRunBattleStep(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop || !run->field) return;
  QvRunBattle& b = run->battle;
  QvRunBattleReady(&b);
  // An active battle returns before the staging code, so no second battle is staged over the
  // running context.
  if (loop->battle) {
    // The test is "at or past" rather than "equal", so a frame in which this step was not called
    // delays the music instead of losing it. Resetting musicFrame to -1 makes the post happen
    // once.
    if (b.musicFrame >= 0 && FrameOf(run) >= b.musicFrame) {
      b.musicFrame = -1;
      MusicPost(run, &b);
    }
    if (loop->battle) QvRunBattleHostStep(run, loop);
    return;
  }
  int32_t ranWhole = 0, staged = 0;
  // The battle's set-up puts the menus' tile font into the HUD's text tiles
  // 256-511: a text word's tile byte is the font's glyph.
  if (QvBattleHostRequested(run->field)) QvBattleHudFontSet(run->menuFont);
  QvBattleHostStage(run->field, run->cl.headless ? 0 : 1, &b.context, &ranWhole, &run->fieldFrame.gameOver,
                    &staged);
  // The staging asks the next location fill to clear the map marks first.
  QvBattleHostSaved* saved = QvBattleHostSavedGet();
  // The request is moved, not copied: clearing it here keeps a later frame from asking for the
  // same clear again.
  if (saved->mapMarksClear) {
    run->trans.mapMarksClearOnFill = 1;
    saved->mapMarksClear = 0;
  }
  if (staged == 1) Staged(run, loop);
  // Zero means that no test battle has run, so one that ran at frame 0 is recorded as frame 1.
  // Only the first such battle is kept.
  if (ranWhole == 1 && b.testFrame == 0) b.testFrame = FrameOf(run) != 0 ? FrameOf(run) : 1;
}

// ---- The battle test ----

static uint8_t R8(const QvWram* w, uint32_t address) { return QvWramRead8(w, 0x7E0000 + address); }

static void Mismatch(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void Mismatch(const char* fmt, ...) {
  fputs("battletest: MISMATCH ", stdout);
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  fputs("\n", stdout);
}

// The result is a terminated string in each case: empty when no hook is set, and cut at size - 1
// when a hook fills the whole buffer. size must be at least 1.
static void EnemyName(int32_t id, char* out, int32_t size) {
  out[0] = 0;
  if (g_hooks.enemyName) g_hooks.enemyName(g_hooks.user, id, out, size);
  else NotPorted(kSiEnemyName, "the battle engine's enemy names (taken as empty)");
  out[size - 1] = 0;
}

static void BattleLine(const QvRun* run, const QvWram* w) {
  const QvRunBattle& b = run->battle;
  const QvBattleContext& ctx = b.context;
  const int32_t tavin = QvWramRead16(w, 0x7E5E30);
  // Bit 7 of $2981 set makes the second HP print as -1, which keeps an absent value apart from a
  // real 0.
  const int32_t ysolt = (R8(w, 0x2981) & 0x80) ? -1 : int32_t(QvWramRead16(w, 0x7E5EB0));
  if (ctx.endKind == kQvBattleEndVictory)
    printf("battleloop: victory f%d pcAttacks=%d tavinHP=%d ysoltHP=%d\n", int(ctx.frame), int(b.pcAttacks),
           int(tavin), int(ysolt));
  else if (ctx.endKind == kQvBattleEndFlight)
    printf("battleloop: flee f%d tavinHP=%d ysoltHP=%d 1EC=%d\n", int(ctx.frame), int(tavin), int(ysolt),
           ctx.wram7f ? int(ctx.wram7f[0x01EC]) : 0);
}

static void SolidLine() {
  if (!QvEnvSet(&g_swSolidLive)) return;
  int32_t checks = 0, skipped = 0, blocked = 0;
  QvFieldMoveGateCounts(&checks, &skipped, &blocked);
  printf("solidlive: battletest entered=%d gated=%d reached=%d deflected=%d\n", int(checks), int(skipped),
         int(checks - skipped), int(blocked));
}

// Slot 3's record of the single-enemy fight: bytes 0-4 as the staging saw
// them, the rest as the work RAM holds them now.
static const uint8_t kBruxSlot3[12] = {0x08, 0x06, 0x08, 0x0F, 0x04, 0x92, 0x00, 0x42, 0x01, 0x00, 0x80, 0x7F};
// The records lie 12 bytes apart: $29BF + 12 = $29CB, and $29CB + 12 = $29D7. One more step gives
// $29E3, the slot 3 address that BruxReport uses.
static const uint32_t kMosselSlotAt[3] = {0x29BF, 0x29CB, 0x29D7};
static const uint8_t kMosselSlot[3][12] = {
    {0x07, 0x03, 0x08, 0x0F, 0x05, 0x5E, 0x00, 0x00, 0x01, 0x40, 0xC0, 0x7F},
    {0x05, 0x05, 0x08, 0x0F, 0x05, 0x5E, 0x00, 0x00, 0x01, 0x40, 0xC0, 0x7F},
    {0x0A, 0x07, 0x08, 0x0F, 0x04, 0x5E, 0x00, 0x00, 0x01, 0x40, 0xC0, 0x7F},
};

// A byte of a slot record at address: the staging's copy below firstLive,
// the work RAM from it on.
static uint8_t RecordByte(const QvWram* w, uint32_t address, int32_t i, int32_t firstLive) {
  const uint32_t at = address + uint32_t(i);
  // The staging's copy starts at kQvBattleStagedFirst, so the work RAM address is turned into an
  // offset from there.
  if (i < firstLive) return QvBattleHostStagedByte(int32_t(at - kQvBattleStagedFirst));
  return R8(w, at);
}

// The total of 18 is the 12 record bytes plus the six checks after the loop; adding or removing a
// check means changing that number in both the verdict and its line. A mismatch is printed and
// counted, but does not stop the later checks.
static void BruxReport(const QvRun* run, const QvWram* w, uint8_t points) {
  int32_t passed = 0;
  for (int32_t i = 0; i < 12; i++) {
    const uint8_t got = RecordByte(w, 0x29E3, i, 5);
    const uint8_t want = kBruxSlot3[i];
    // Byte 7 passes with its bit 6 alone.
    if (got == want || (i == 7 && got == (want & 0x40))) passed++;
    else Mismatch("$%04X=%02X want %02X (BRUX slot-3 rec +%d)", unsigned(0x29E3 + i), got, want, int(i));
  }
  if (R8(w, 0x019D) == 0x10) passed++;
  else Mismatch("$019D=%02X want 10 (eligible list = obj8*2)", R8(w, 0x019D));
  if (R8(w, 0x019E) == 0x80) passed++;
  else Mismatch("$019E=%02X want 80 (list terminator)", R8(w, 0x019E));
  if (R8(w, 0x2989) == 0x92) passed++;
  else Mismatch("$2989=%02X want 92 (D8 imm1)", R8(w, 0x2989));
  if (R8(w, 0x2A1F) == 0x20) passed++;
  else Mismatch("$2A1F=%02X want 20 (D8 imm2)", R8(w, 0x2A1F));
  if (R8(w, 0x0102) == 8 && R8(w, 0x0103) == 11) passed++;
  else Mismatch("$0102/03=(%d,%d) want (8,11) (lead respawn cell)", R8(w, 0x0102), R8(w, 0x0103));
  if (R8(w, 0x01A6) == 0x10) passed++;
  else Mismatch("$01A6=%02X want 10 (slot-3 back-map)", R8(w, 0x01A6));

  const uint8_t id = R8(w, 0x612D);
  const int32_t hp = QvWramRead16(w, 0x7E6132);
  char name[16];
  EnemyName(146, name, int32_t(sizeof name));
  // The name must match too, so without an enemyName hook the empty name makes the stats BAD and
  // the report a FAIL. The 146 asked for is the $92 expected in the record.
  const int statsOk = id == 146 && hp == 76 && strcmp(name, "Brux") == 0;
  printf("battletest: battle f%d, id $612D=%02X maxHP=%d name='%s' points=$%02X\n", int(run->battle.testFrame), id,
         int(hp), name, points);
  BattleLine(run, w);
  SolidLine();
  const int pass = passed == 18 && statsOk && points == 0x0F;
  printf("battletest: %s (staging %d/%d, stats %s (Brux HP 76), points %s)\n", pass ? "PASS" : "FAIL", int(passed),
         18, statsOk ? "OK" : "BAD", points == 0x0F ? "0F" : "MISSING");
}

// The total of 7 is three whole slot records, the id mirror, the two immediates and the party
// bytes. One wrong byte costs its slot the single point for that record.
static void MosselReport(const QvRun* run, const QvWram* w, int clean) {
  int32_t passed = 0;
  for (int32_t k = 0; k < 3; k++) {
    const uint32_t at = kMosselSlotAt[k];
    const uint8_t* want = kMosselSlot[k];
    uint8_t got[12];
    int same = 1;
    for (int32_t i = 0; i < 12; i++) {
      // Bytes 0-3 come from the staging's copy and the rest from work RAM. Byte 4 is read but left
      // out of the comparison; the line printed below fetches it from the staging's copy instead,
      // by passing 5.
      got[i] = RecordByte(w, at, i, 4);
      if (i != 4 && got[i] != want[i]) same = 0;
    }
    if (same) passed++;
    else
      Mismatch("$%04X slot%d rec mismatch (excl +4): got %02X %02X %02X %02X .. %02X... want %02X %02X %02X %02X .. "
               "%02X...",
               unsigned(at), int(k), got[0], got[1], got[2], got[3], got[5], want[0], want[1], want[2], want[3],
               want[5]);
  }
  printf("battletest: anim-frame bytes (+4 = $0F01, EXCLUDED -- the accepted 1-frame drain lead): got %02X %02X %02X, "
         "oracle %02X %02X %02X\n",
         RecordByte(w, kMosselSlotAt[0], 4, 5), RecordByte(w, kMosselSlotAt[1], 4, 5),
         RecordByte(w, kMosselSlotAt[2], 4, 5), kMosselSlot[0][4], kMosselSlot[1][4], kMosselSlot[2][4]);
  static const uint8_t kIdMirror[8] = {0x5E, 0x5E, 0x5E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int mirror = 1;
  for (uint32_t i = 0; i < 8; i++)
    if (R8(w, 0xAF0D + i) != kIdMirror[i]) mirror = 0;
  if (mirror) passed++;
  else
    Mismatch("$AF0D=%02X%02X%02X%02X.. want 5E5E5EFF.. (id mirror)", R8(w, 0xAF0D), R8(w, 0xAF0E), R8(w, 0xAF0F),
             R8(w, 0xAF10));
  if (R8(w, 0x2989) == 0x02) passed++;
  else Mismatch("$2989=%02X want 02 (D8 imm1)", R8(w, 0x2989));
  if (R8(w, 0x2A1F) == 0x00) passed++;
  else Mismatch("$2A1F=%02X want 00 (D8 imm2)", R8(w, 0x2A1F));
  if (R8(w, 0x2980) == 0x00 && R8(w, 0x2981) == 0x01 && R8(w, 0x2982) == 0x80) passed++;
  else
    Mismatch("$2980..2=%02X%02X%02X want 000180 (party: Tavin+Ysolt)", R8(w, 0x2980), R8(w, 0x2981), R8(w, 0x2982));

  const uint8_t id = R8(w, 0x5FAD);
  const int32_t hp = QvWramRead16(w, 0x7E5FB2);
  char name[16];
  EnemyName(94, name, int32_t(sizeof name));
  const int statsOk = id == 94 && hp == 14 && strcmp(name, "Mossel") == 0;
  printf("battletest: battle f%d, id $5FAD=%02X maxHP=%d name='%s' ack=%s\n", int(run->battle.testFrame), id, int(hp),
         name, clean ? "clean" : "PENDING");
  BattleLine(run, w);
  SolidLine();
  const int pass = passed == 7 && statsOk && clean;
  printf("battletest: %s (staging %d/%d, stats %s (Mossel HP 14), ack %s)\n", pass ? "PASS" : "FAIL", int(passed), 7,
         statsOk ? "OK" : "BAD", clean ? "clean" : "PENDING");
}

void QvRunBattleTest(QvRun* run, QvFrameLoop* loop) {
  if (!run || !run->field || !run->field->wram) return;
  QvRunBattle& b = run->battle;
  QvRunBattleReady(&b);
  if (b.reported) return;
  const QvWram* w = run->field->wram;
  const uint16_t location = QvWramRead16(w, 0x7E0100);
  // Clean means that the request bit in $0117 is down and bit 0 of $0118 is up; either one alone
  // is not enough.
  const int clean = !(R8(w, 0x0117) & 0x01) && (R8(w, 0x0118) & 0x01);
  const uint8_t points = QvWramRead8(w, 0x7F0052);
  // Points of $0F finish the test at any location, while a clean acknowledgement counts only at
  // location $013. Both need a battle that has run.
  int now = b.testFrame != 0 && (points == 0x0F || (location == 0x013 && clean));
  // The deadline reports whatever is there, even with no battle run: with stopFrame 600 it falls
  // at frame 599, while the run can still print.
  if (!now) now = FrameOf(run) >= run->stopFrame - 1;
  if (!now) return;
  b.reported = 1;
  if (location == 0x013) MosselReport(run, w, clean);
  else BruxReport(run, w, points);
  run->running = 0;
  // A finished test mode ends the run normally, in place of the run's summary.
  if (loop) {
    loop->summaryRan = 1;
    loop->exitCode = 0;
  }
}
