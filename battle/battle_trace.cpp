/*
 * Turns named battle events into context state and, when the trace switch is on, into stderr
 * lines. The two event calls record first and print second, so the last event and the screenshot
 * anchor stay current with tracing off or no work RAM attached. The tech trace prints without
 * recording, so it never moves the event count or the anchor. The printers only read work RAM.
 */
#include "battle/battle_trace.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"

static QvEnvSwitch g_trace{"QV_BATTLE_TRACE"};

int QvBattleTraceOn() { return QvEnvOn(&g_trace); }

void QvBattleTraceTestReset() { QvEnvForget(&g_trace); }

static void Record(QvBattleContext* ctx, const char* name) {
  // Going through "%s" keeps a percent sign in a name literal, and a long name is cut with its
  // ending zero kept.
  snprintf(ctx->eventName, sizeof ctx->eventName, "%s", name);
  ctx->eventCount++;
  ctx->eventFrame = ctx->frame;
  // The anchor names the whole event: a longer name never matches its cut.
  if (ctx->shotAnchorName[0] && strnlen(name, sizeof ctx->shotAnchorName) < sizeof ctx->shotAnchorName &&
      strncmp(ctx->shotAnchorName, name, sizeof ctx->shotAnchorName) == 0) {
    // Hits add up over repeated matches, while the frame below holds just the latest one.
    ctx->shotAnchorHits++;
    ctx->shotAnchorFrame = ctx->frame;
  }
}

static uint8_t B(const QvWram* w, uint32_t off) { return QvWramRead8(w, 0x7E0000 + off); }
static uint16_t W16(const QvWram* w, uint32_t off) { return QvWramRead16(w, 0x7E0000 + off); }

// The seat byte at $95DC + the open seat ($95D5, signed), $95DC itself
// while no seat 0-2 is open.
static int SeatByte(const QvWram* w) {
  // The cast makes $FF read as -1, which fails the range test below and falls back to $95DC;
  // unsigned it would print as 255.
  const int cur = int8_t(B(w, 0x95D5));
  return cur >= 0 && cur <= 2 ? B(w, 0x95DC + uint32_t(cur)) : B(w, 0x95DC);
}

void QvBattleTrace(QvBattleContext* ctx, const char* name) {
  if (!ctx || !name) return;
  Record(ctx, name);
  if (!QvBattleTraceOn() || !ctx->wram) return;
  const QvWram* w = ctx->wram;
  const int cur = int8_t(B(w, 0x95D5));
  const int seatByte = SeatByte(w);
  // With bit 7 of $2981 set this prints -1, which no 16-bit word can equal. The HP words lie at +3
  // of the 128-byte records: $5E2D + 128 + 3 = $5EB0 for record 1, and $6130 for record 6.
  const int ysolt = B(w, 0x2981) & 0x80 ? -1 : W16(w, 0x5EB0);
  // The animation-script, attack-pose, knock-back and hand-off fields belong
  // to the action runner and the results; they print 0 until those carry them.
  fprintf(stderr,
          "battletrace f%d %-13s cur=%d A013=%d 9609=%d 95DB=%d 99E0=%02X/99E1=%02X $95DC=%d q[%u..%u] "
          "AFAB(c%u,m%u,g%u) 9F22(c%u,m%u) tavinHP=%d ysoltHP=%d bruxHP=%d pcAtk=%d enAtk=%d 9877=%02X "
          "AE93=%02X AEE3=%02X,%02X,%02X span=%d anim(ptr=CD/%04X parsed=%d strike=%d showdmg=%d pause=%d "
          "play=%d) atkPose=%d atkOff=(%d,%d) knock=(t%d,%d,%d) vhold=%d hoff=%d 9614=%d AF02=%02X%02X%02X%02X\n",
          ctx->frame, name, cur, B(w, 0xA013), B(w, 0x9609), B(w, 0x95DB), B(w, 0x99E0), B(w, 0x99E1), seatByte,
          unsigned(B(w, 0xA6DD)), unsigned(B(w, 0xA6DE)), unsigned(B(w, 0xAFAB)), unsigned(B(w, 0xAFAC)),
          unsigned(B(w, 0xAFB1)), unsigned(B(w, 0x9F22)), unsigned(B(w, 0x9F23)), W16(w, 0x5E30), ysolt,
          W16(w, 0x6130), ctx->pcActions, ctx->enemyActions, B(w, 0x9877), B(w, 0xAE93), B(w, 0xAEE3),
          B(w, 0xAEE4), B(w, 0xAEE5), ctx->actionSpan, 0u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ctx->victoryFrames,
          0, B(w, 0x9614), B(w, 0xAF02), B(w, 0xAF03), B(w, 0xAF04), B(w, 0xAF05));
}

void QvBattleEventMark(QvBattleContext* ctx, const char* name) {
  if (!ctx || !name) return;
  Record(ctx, name);
  if (!QvBattleTraceOn() || !ctx->wram) return;
  const QvWram* w = ctx->wram;
  // The dwell value comes from $CCEB only while $CCED is nonzero; otherwise it prints 0.
  fprintf(stderr, "flee f%d %s ctr=%d cd=%d flags=%02X msg=%02X box=%02X dwell=%d\n", ctx->frame, name,
          W16(w, 0x99CF), W16(w, 0x99CD), B(w, 0x2989), B(w, 0xCD06), B(w, 0xCD05),
          B(w, 0xCCED) ? B(w, 0xCCEB) : 0);
}

void QvBattleTechTrace(QvBattleContext* ctx, const char* label, int32_t seat) {
  if (!ctx || !ctx->wram || !QvBattleTraceOn()) return;
  const QvWram* w = ctx->wram;
  // MP is word +$07 of the seat's combatant record at $5E2D + 128 seat.
  const uint32_t rec = 0x5E2D + 128 * uint32_t(seat >= 0 && seat <= 2 ? seat : 0);
  // For seat 2 the record starts at $5F2D, so its MP word is read at $5F34. Of the target damages,
  // only the first is printed.
  fprintf(stderr,
          "techtrace f%d %-13s 95DB=%d 95DC=%d 9609=%d 960D=%02X 9EE3=%02X%02X%02X%02X%02X%02X%02X A02A=%d "
          "9877=%02X AE93=%02X A013=%d curMP=%d bruxHP=%d dmg=%d span=%d techId=%d\n",
          ctx->frame, label ? label : "", B(w, 0x95DB), SeatByte(w), B(w, 0x9609), B(w, 0x960D), B(w, 0x9EE3),
          B(w, 0x9EE4), B(w, 0x9EE5), B(w, 0x9EE6), B(w, 0x9EE7), B(w, 0x9EE8), B(w, 0x9EE9), B(w, 0xA02A),
          B(w, 0x9877), B(w, 0xAE93), B(w, 0xA013), W16(w, rec + 7), W16(w, 0x6130), ctx->targetDamage[0],
          ctx->actionSpan, ctx->actionTechId);
}

int32_t QvBattleNmiHold() { return QvTimingNmiHold() ? 1 : 0; }
