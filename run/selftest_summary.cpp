/*
 * Prints the closing report of a headless run on standard output and then stops the run.
 * QvRunSelftestSummary picks the frame to report on, calls the line printers in a fixed order,
 * writes the picture and returns its result as the exit code. The printers take their values from
 * the run record, the field state and the work RAM, and the optional dumps depend on cached
 * environment switches. Hooks can take over lines whose numbers come from elsewhere. The output is
 * flushed before the running flag is cleared.
 */
#include "run/selftest_summary.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/hash.h"
#include "base/le.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/host_requests.h"
#include "field/object_access.h"
#include "field/wram.h"
#include "render/field_picture.h"
#include "render/window_bakes.h"
#include "run/raw_picture.h"
#include "run/debug_switches.h"
#include "run/field_picture_run.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/not_ported.h"
#include "run/run_record.h"

static constexpr int32_t kW = 256, kH = 224;
// Three bytes a pixel without row padding: 256 * 224 * 3 = 172032 bytes. The blank-row test and
// the hash both rely on this layout.
static constexpr size_t kFrameBytes = size_t(kW) * kH * 3;

static QvRunSelftestHooks g_hooks{};
static uint8_t g_saidCostSig, g_saidOpCounts;
static QvEnvSwitch g_costSig{"QV_COSTSIG"};
static QvEnvSwitch g_objDump{"QV_OBJDUMP"};
static QvEnvSwitch g_bagDump{"QV_BAGDUMP"};

// The record is copied, so the caller's own may go away afterwards. The once-only notes keep their
// state here; the test reset is what clears them.
void QvRunSelftestHooksSet(const QvRunSelftestHooks* hooks) { g_hooks = hooks ? *hooks : QvRunSelftestHooks{}; }

void QvRunSelftestSummaryTestReset() {
  g_hooks = {};
  g_saidCostSig = g_saidOpCounts = 0;
  QvEnvForget(&g_costSig);
  QvEnvForget(&g_objDump);
  QvEnvForget(&g_bagDump);
}

// The location's work RAM; every byte reads 0 between locations.
static uint8_t Ram(const QvRun* run, uint32_t addr) {
  return run->field && run->field->wram ? QvWramRead8(run->field->wram, addr) : 0;
}
// Low byte first: the bytes 34 12 read as $1234.
static uint16_t Ram16(const QvRun* run, uint32_t addr) {
  return uint16_t(Ram(run, addr) | Ram(run, addr + 1) << 8);
}

// Both rows are inclusive. Rows 211 to 223 cover the bytes 162048 to 172031, the end of the frame,
// so a last row above 223 would read past it.
static int RowsBlank(const uint8_t* f, int32_t first, int32_t last) {
  for (size_t i = size_t(first) * kW * 3; i < size_t(last + 1) * kW * 3; i++)
    if (f[i]) return 0;
  return 1;
}

// The iris: the BG window's spans of this frame. A line is open when its
// right edge is not left of its left edge.
static void IrisLine(const QvRun* run) {
  const QvWindowBake* b = QvWindowBakeGet();
  // These starting values are also what is printed when no line is open: rows -1..-1, widest
  // 0..-1.
  int32_t first = -1, last = -1, wideLeft = 0, wideRight = -1;
  // Spans are only rebuilt while the window is on: with it off they are
  // whatever an earlier frame left.
  if (b->bgOn) {
    for (int32_t y = 0; y < kH; y++) {
      const int32_t l = b->bgLeft[y], r = b->bgRight[y];
      if (r < l) continue;
      if (first < 0) first = y;
      last = y;
      // The starting width is -1, so even a one-pixel line (right equal to left, width 0) is
      // taken. The comparison is strict: of equally wide lines the topmost is reported.
      if (r - l > wideRight - wideLeft) wideLeft = l, wideRight = r;
    }
  }
  printf("selftest: iris on=%d state=%d $013A-$013D=%02X %02X %02X %02X rows %d..%d widest %d..%d\n",
         b->bgOn ? 1 : 0, int(Ram(run, 0x7E0139)), unsigned(Ram(run, 0x7E013A)), unsigned(Ram(run, 0x7E013B)),
         unsigned(Ram(run, 0x7E013C)), unsigned(Ram(run, 0x7E013D)), int(first), int(last), int(wideLeft),
         int(wideRight));
}

// topF and botF: the lead's two priority flags.
static void LeadPriority(const QvRun* run, int* top, int* bot) {
  *top = *bot = 0;
  const QvFieldState* s = run->field;
  // With a lead object in the field, each flag needs both bits of the mask $30 in its own byte:
  // $30 gives 1, $20 gives 0. The byte pairs lie two apart, so lead 3 uses $0C06 and $0C07.
  if (s && s->wram && s->objectCount > 1 && QvFieldLeadFound(s)) {
    const uint32_t lead = uint32_t(QvFieldLeadIndex(s));
    *top = (QvWramRead8(s->wram, 0x7E0C00 + 2 * lead) & 0x30) == 0x30;
    *bot = (QvWramRead8(s->wram, 0x7E0C01 + 2 * lead) & 0x30) == 0x30;
    return;
  }
  // Without a lead object the flags come from the scene's collision data at the lead's position.
  QvFieldCollFlagsAt(&run->scene, int32_t(run->leadX), int32_t(run->leadY), top, bot);
}

static void SceneLine(const QvRun* run, const uint8_t* f) {
  int top = 0, bot = 0;
  LeadPriority(run, &top, &bot);
  const QvRunTextBox& tb = run->textBox;
  const int32_t npcs = run->field ? run->field->objectCount - 1 : 0;
  const int32_t naming = QvFieldNamingRequest(run->field);
  // The name is looked up only for a request of 0 or more; otherwise the line shows an empty name.
  const char* name = naming >= 0 ? QvFieldPartyName(int(naming)) : "";
  const QvFieldPicture* pic = QvRunFieldPictureGet();
  printf("selftest: scene %d naming=%d name='%s'%s, %d NPCs, player (%d,%d) cam(%d,%d) f%d topF=%d botF=%d, "
         "textbox=%d idx=%d choice=%d sel=%d page=%d/%d reveal=%d fgpx=%d fgskip=%d -> %dx%d fnv32=%08X\n",
         int(run->trans.currentLocation), int(naming), name, run->cl.flagsValid ? " [flags]" : "", int(npcs),
         int(run->leadX), int(run->leadY), int(run->drawCameraX), int(run->drawCameraY), int(int32_t(run->frame)),
         top, bot, int(tb.open), int(tb.index), int(tb.choice), int(tb.segment), int(tb.pagesAdvanced),
         int(run->cl.page), int(tb.typeCounters[0]), pic ? int(pic->foregroundPixels) : 0,
         pic ? int(pic->foregroundSkipped) : 0, kW, kH, unsigned(QvFnv1a32(f, kFrameBytes)));
}

static void PlayerAnimLine(const QvRun* run) {
  // These object tables have a stride of two bytes: lead 3 reads $1106 and $1606.
  const uint32_t lead = uint32_t(QvFieldLeadIndex(run->field));
  printf("selftest: playeranim $1D34=%02X mode=%02X af=%d lead$1600=%02X\n", unsigned(Ram(run, 0x7E1D34)),
         unsigned(Ram(run, 0x7E1100 + 2 * lead)), int(run->leadLastFrame), unsigned(Ram(run, 0x7E1600 + 2 * lead)));
}

// The trail ring's cursors and every object following in party mode 1 or 2.
static void PartyLine(const QvRun* run) {
  const QvFieldState* s = run->field;
  if (!s) return;
  printf("selftest-party: ring=%02X/%02X/%02X", unsigned(Ram(run, 0x7E01AB)), unsigned(Ram(run, 0x7E01AC)),
         unsigned(Ram(run, 0x7E01AD)));
  // The count is capped at the size of the object array, so the loop cannot index past it.
  const int32_t count = s->objectCount < kQvFieldObjectMax ? s->objectCount : kQvFieldObjectMax;
  for (int32_t n = 0; n < count; n++) {
    const int32_t mode = s->objects[n].modeInit;
    if (mode != 1 && mode != 2) continue;
    int32_t x = 0, y = 0, facing = 0;
    QvFieldObjDrawInfo(s, int(n), nullptr, nullptr, &x, &y, &facing);
    printf(" fol%d=obj%d(%d,%d)f%d", int(mode), int(n), int(x), int(y), int(facing));
  }
  printf("\n");
}

static void ObjectDump(const QvRun* run) {
  if (!QvEnvSet(&g_objDump)) return;
  long n = QvEnvLong(&g_objDump, 8);
  // A number outside 1 to 64 is replaced, not clamped: 100 prints 8 objects.
  if (n < 1 || n > 64) n = 8;
  printf("objs:");
  for (int i = 0; i < int(n); i++) {
    int32_t x = 0, y = 0, facing = 0;
    QvFieldObjDrawInfo(run->field, i, nullptr, nullptr, &x, &y, &facing);
    printf(" %d=f%d(%d,%d)", i, int(facing), int(x), int(y));
  }
  printf("  slots=%02X/%02X/%02X\n", unsigned(Ram(run, 0x7E0B89)), unsigned(Ram(run, 0x7E0B8A)),
         unsigned(Ram(run, 0x7E0B8B)));
}

static void CostSignature(const QvRun* run) {
  if (!QvEnvOn(&g_costSig)) return;
  if (g_hooks.costSignature)
    g_hooks.costSignature(g_hooks.user, "end", int32_t(run->frame), int32_t(run->trans.currentLocation));
  else
    QvRunNotPorted(&g_saidCostSig, "the load-cost signature (no \"end\" line)");
}

// The bag's first slots with the gold, then the party's slots with each
// active member's HP and MP from its character record ($2600 + 80m).
static void BagDump(const QvRun* run) {
  if (!QvEnvSet(&g_bagDump)) return;
  long n = QvEnvLong(&g_bagDump, 8);
  // The same replacement as in the object dump, with 32 as the upper limit.
  if (n < 1 || n > 32) n = 8;
  int32_t itemOps = 0, partyOps = 0;
  if (g_hooks.familyOpCounts)
    g_hooks.familyOpCounts(g_hooks.user, &itemOps, &partyOps);
  else
    QvRunNotPorted(&g_saidOpCounts, "the item and party op counts (famops and partyops read 0)");
  printf("bag:");
  // Two parallel tables share one index: slot i pairs the byte at $2400 + i with the one at $2500
  // + i.
  for (uint32_t i = 0; i < uint32_t(n); i++)
    printf(" %02X:%02X", unsigned(Ram(run, 0x7E2400 + i)), unsigned(Ram(run, 0x7E2500 + i)));
  // Gold is a 24-bit number, low byte first: 10 27 00 gives 10000.
  const long gold = long(Ram(run, 0x7E2C53)) | long(Ram(run, 0x7E2C54)) << 8 | long(Ram(run, 0x7E2C55)) << 16;
  printf("  gold=%ld famops=%d\n", gold, int(itemOps));
  printf("party: %02X%02X%02X res=%02X%02X%02X%02X%02X%02X", unsigned(Ram(run, 0x7E2980)),
         unsigned(Ram(run, 0x7E2981)), unsigned(Ram(run, 0x7E2982)), unsigned(Ram(run, 0x7E2983)),
         unsigned(Ram(run, 0x7E2984)), unsigned(Ram(run, 0x7E2985)), unsigned(Ram(run, 0x7E2986)),
         unsigned(Ram(run, 0x7E2987)), unsigned(Ram(run, 0x7E2988)));
  for (uint32_t slot = 0; slot < 3; slot++) {
    const uint8_t member = Ram(run, 0x7E2980 + slot);
    // Bit 7 marks a slot without an active member; it has no record to print.
    if (member & 0x80) continue;
    // Only the low three bits select the record, each 80 bytes long: member 2 starts at $26A0.
    const uint32_t rec = 0x7E2600 + 80 * uint32_t(member & 7);
    printf(" %d:%d/%d,%d/%d", int(member), int(Ram16(run, rec + 3)), int(Ram16(run, rec + 5)),
           int(Ram16(run, rec + 7)), int(Ram16(run, rec + 9)));
  }
  printf("  partyops=%d\n", int(partyOps));
}

int QvRunSelftestSummary(QvRun* run) {
  if (!run) return 0;
  // A run without a frame is reported as a black one, so the row tests, the hash and the picture
  // all still have a full buffer to read.
  static const uint8_t kBlack[kFrameBytes] = {};
  const uint8_t* f = run->frameRgb ? run->frameRgb : kBlack;
  if (QvMenuSfxCount()) {
    if (g_hooks.menuSoundCounts)
      g_hooks.menuSoundCounts(g_hooks.user, run);
    else
      QvMenuSoundCountLines(run, 1);
  }
  // The capitals mark the two outcomes that break the pattern of a drawn row 210 above black rows:
  // DRAWN below it, or BLACK at it.
  printf("selftest: irqblank rows211-223=%s row210=%s\n", RowsBlank(f, 211, 223) ? "black" : "DRAWN",
         RowsBlank(f, 210, 210) ? "BLACK" : "drawn");
  IrisLine(run);
  SceneLine(run, f);
  PlayerAnimLine(run);
  PartyLine(run);
  ObjectDump(run);
  CostSignature(run);
  BagDump(run);
  // The result is only kept here: a failed write still lets the trace line print and the run end,
  // and shows in the exit code alone.
  const int pictureFail = QvRunSelftestPictureWrite(run->cl.selftestPath, f);
  if (QvRunDebugEnvGet()->tbTrace) {
    const QvRunTextBox& tb = run->textBox;
    printf("tbtrace-sum: boxes=%d windows=%d reopen=%d\n", int(tb.traceBoxes), int(tb.traceWindows),
           int(tb.traceReopened));
  }
  fflush(stdout);
  run->running = 0;
  return pictureFail;
}
