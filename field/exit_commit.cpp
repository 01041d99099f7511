/*
 * Takes an exit from the ROM table or the field state to a load the run driver can pick up.
 * Staging decodes one exit record into work RAM, fetching hands a pending exit over once, and
 * committing sorts the destination into a location or a world, fills run->pending and then raises
 * run->loadRequest. World work goes through registered hooks, and a missing hook is noted once
 * rather than on every exit. The hooks and the record of notes already said sit together, so
 * registering hooks lets the notes be said again.
 */
#include "field/exit_commit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/wram.h"

namespace {
struct ExitHooksState {
  QvFieldExitHooks hooks;
  uint32_t said;
};
}  // namespace

static ExitHooksState g_exit{};
static QvEnvSwitch g_exitDbg{"QV_EXITDBG"};

// Read before main, as the driver reads its start-up switches; a test sets
// it through the setter instead of the environment.
static int NgSkipRead() {
  const char* v = getenv("QV_NGSKIP");
  return v && *v ? 1 : 0;
}
// Fixed during static initialisation, so a later change of the environment has no effect on it.
static int g_ngSkip = NgSkipRead();

int QvFieldNgSkip() { return g_ngSkip; }
void QvFieldNgSkipSetForTest(int on) { g_ngSkip = on ? 1 : 0; }

void QvFieldExitHooksSet(const QvFieldExitHooks* hooks) {
  g_exit.hooks = hooks ? *hooks : QvFieldExitHooks{};
  g_exit.said = 0;
}

const QvFieldExitHooks* QvFieldExitHooksGet() { return &g_exit.hooks; }

// which is the note's own bit in said; two notes sharing a bit would silence each other.
void QvFieldExitNotPorted(uint32_t which, const char* text) {
  if (g_exit.said & which) return;
  g_exit.said |= which;
  QvNote("%s", text);
}

// Keeps the registered hooks and the new-game skip; just the notes and the debug switch start
// afresh.
void QvFieldExitTestReset() {
  g_exit.said = 0;
  QvEnvForget(&g_exitDbg);
}

// Returns 0 with work RAM untouched when the ROM, the arguments, the record or the image fails a
// check, since every write comes after the last of them.
int QvFieldExitStage(int32_t location, int32_t exit) {
  const QvFieldEngine* e = QvFieldEngineGet();
  const uint8_t* rom = e->rom;
  const int32_t len = rom ? e->romLen : 0;
  if (!rom || location < 0 || location > 511 || exit < 0 || len < kQvExitTableEnd) return 0;
  const int32_t slot = kQvExitTable + 2 * location;
  const uint16_t pointer = uint16_t(QvRomByte(rom, len, slot) | QvRomByte(rom, len, slot + 1) << 8);
  // The pointer counts from the start of the table, and records follow one another: exit 2 lies
  // two record sizes past it. The sum is in 64 bits so that a huge exit number fails the length
  // check below instead of wrapping.
  const int64_t at = int64_t(kQvExitTable) + pointer + int64_t(kQvExitRecordSize) * exit;
  if (at + kQvExitRecordSize > len) return 0;
  const int32_t r = int32_t(at);
  const uint8_t low = QvRomByte(rom, len, r + 3), flags = QvRomByte(rom, len, r + 4);
  const uint8_t x = QvRomByte(rom, len, r + 5), y = QvRomByte(rom, len, r + 6);
  // Bit 0 of the flags is the ninth bit of the location: low 0x23 with the bit set means 0x123.
  const uint8_t bit8 = flags & 1;
  // Flag bits 1-4 move down to bits 0-3 and bit 7 stays in place: flags 0x8B give 5 | 0x80 = 0x85.
  const uint8_t style = uint8_t(((flags >> 1) & 0x0F) | (flags & 0x80));
  QvWram* w = QvWramGet();
  if (!w) return 0;
  QvWramWrite8(w, 0x7E0112, low);
  QvWramWrite8(w, 0x7E0113, bit8);
  QvWramWrite8(w, 0x7E0114, x);
  QvWramWrite8(w, 0x7E0115, y);
  QvWramWrite8(w, 0x7E0116, style);
  // Raises bit 7 alone; the other bits of the byte are kept.
  QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) | 0x80u);
  if (QvEnvOn(&g_exitDbg)) {
    printf("exitstage: scene %d exit %d @%06lX -> $0112=%02X%02X $0114=%02X $0115=%02X $0116=%02X\n", int(location),
           int(exit), long(r), bit8, low, x, y, style);
  }
  return 1;
}

int QvFieldExitFetch(QvFieldState* s, int32_t* location, int32_t* tileX, int32_t* tileY, int32_t* facing,
                     int32_t* style) {
  if (!s || !s->exitPending) return 0;
  // Cleared before the values are handed out, so a second fetch returns 0 until another exit is
  // pending. Null outputs are skipped, but the exit still counts as fetched.
  s->exitPending = 0;
  if (location) *location = s->exitLocation;
  if (tileX) *tileX = s->exitTileX;
  if (tileY) *tileY = s->exitTileY;
  if (facing) *facing = s->exitFacing;
  if (style) *style = s->exitStyle;
  // Looked up at each fetch, so a run can switch it on between locations.
  const char* trace = getenv("QV_LOCTRACE");
  if (trace && *trace) {
    printf("loctrace: -> loc %03X tile(%d,%d) facing=%d style=%d\n", unsigned(s->exitLocation & 0x1FF),
           int(s->exitTileX), int(s->exitTileY), int(s->exitFacing), int(s->exitStyle));
  }
  return 1;
}

int QvFieldExitRequested(const QvFieldState* s) { return s && s->exitRequest == 1 ? 1 : 0; }

// Moves the request off 1, the one value QvFieldExitRequested reports, so that the same request is
// not seen again.
void QvFieldRequestAck(QvFieldState* s) {
  if (s) s->exitRequest = 2;
}

// Without an image the block is zeroed rather than left alone, so a caller that ignores the result
// still holds defined bytes.
int QvFieldFlagsSave(const QvFieldState* s, uint8_t* out) {
  if (!out) return 0;
  if (!s || !s->wram) {
    memset(out, 0, kQvRunFlagBlock);
    return 0;
  }
  for (uint32_t k = 0; k < uint32_t(kQvRunFlagBlock); k++) out[k] = QvWramRead8(s->wram, 0x7F0000 + k);
  return 1;
}

static QvWram* RunImage(const QvFieldRunWords* run) {
  return run->field && run->field->wram ? run->field->wram : QvWramGet();
}

static uint8_t Ram(const QvWram* w, uint32_t addr) { return w ? QvWramRead8(w, addr) : 0; }

// The location the lead left: the return spot the latch saved.
static int32_t FromLocation(const QvWram* w) { return (Ram(w, 0x7E0106) << 8 | Ram(w, 0x7E0105)) & 0x1FF; }

static void CostSig(QvFieldRunWords* run, int32_t location) {
  const QvFieldExitHooks& h = g_exit.hooks;
  if (h.costSigPrint) h.costSigPrint(h.user, "loc", run->frame, location & 0x1FF);
  else QvFieldExitNotPorted(kQvExitSaidCostSig, "[field] cost signature NOT PORTED: no \"loc\" signature line\n");
}

// Only records the load; it has no way to fail, so the commit always goes on to raise the request.
static void LocationChange(QvFieldRunWords* run, const QvWram* w, int32_t location, int32_t tileX, int32_t tileY,
                           int32_t facing, int32_t style) {
  QvRunPendingLoad& p = run->pending;
  p.kind = 1;
  p.location = location;
  p.tileX = tileX;
  p.tileY = tileY;
  p.facing = facing;
  p.fromExit = 1;
  // $0104 bit 2 keeps the lead on the cell's left edge instead of its middle
  // column, bit 3 raises its feet half a cell.
  const uint8_t f = Ram(w, 0x7E0104);
  // In doubles: exact for any tile word, where x 256 in 32 bits would wrap.
  p.arrivalX = (double(tileX) * 256.0 + ((f & 0x04) ? 0 : 0x80)) / 16.0;
  // The result is in pixels, 16 to a tile, with the feet just inside the cell's bottom edge: tile
  // 8 gives (2048 + 255) / 16 = 143.9375, or 135.9375 with bit 3 set. Across, tile 8 gives 136, or
  // 128 with bit 2 set.
  p.arrivalY = (double(tileY) * 256.0 + ((f & 0x08) ? 0x7F : 0xFF)) / 16.0;
  QvFieldFlagsSave(run->field, p.flags);
  if (run->testMode) {
    printf("changeloc: scene %d -> %d at f%d tile(%d,%d) fac%d style%d\n", int(FromLocation(w)), int(location),
           int(run->frame), int(tileX), int(tileY), int(facing), int(style));
  }
}

// Returns 0 when the world cannot be loaded. The refill hook has run by then, but the pending
// load, the saved flags and newGameHandled are still as they were, so a refused new-game entry can
// get its intro on a later try.
static int WorldEntry(QvFieldRunWords* run, const QvWram* w, int32_t world, int32_t tileX, int32_t tileY) {
  const QvFieldExitHooks& h = g_exit.hooks;
  if (h.worldDirtyFill) h.worldDirtyFill(h.user);
  else QvFieldExitNotPorted(kQvExitSaidDirtyFill, "[field] world map refill NOT PORTED: nothing is marked\n");
  if (!h.worldInit) {
    QvFieldExitNotPorted(kQvExitSaidWorldInit,
                         "[field] overworld load NOT PORTED: the world is not loaded, the exit is not committed and "
                         "the field goes on\n");
    return 0;
  }
  if (!h.worldInit(h.user, run, world)) return 0;
  QvRunPendingLoad& p = run->pending;
  p.kind = 2;
  // The intro belongs to the first world entry of a new game. Other entries turn tiles into world
  // units of 8: tile 10 becomes 80.
  if (!run->newGame || run->newGameHandled) {
    p.worldX = tileX * 8;
    p.worldY = tileY * 8;
    p.ngIntro = 0;
    p.ngIntroMark = 0;
  } else {
    run->newGameHandled = 1;
    int seeded = 0;
    if (h.worldSeedBoot) seeded = h.worldSeedBoot(h.user);
    else QvFieldExitNotPorted(kQvExitSaidSeedBoot, "[field] overworld seeded boot NOT PORTED: taken as not seeded\n");
    p.worldX = seeded ? tileX * 8 : kQvNewGameIntroX;
    p.worldY = seeded ? tileY * 8 : kQvNewGameIntroY;
    p.ngIntro = 1;
    p.ngIntroMark = 1;
  }
  QvFieldFlagsSave(run->field, run->worldFlags);
  run->worldHoldsFlags = 1;
  if (run->testMode) {
    printf("overworld entry: scene %d -> world %d at (%d,%d) ngIntro=%d f%d\n", int(FromLocation(w)), int(world),
           int(p.worldX), int(p.worldY), int(p.ngIntro), int(run->frame));
  }
  return 1;
}

// Returns 1 once a load is requested, and 0 for a null run or a refused world entry, which leaves
// loadRequest alone.
int QvFieldExitCommit(QvFieldRunWords* run, int32_t location, int32_t tileX, int32_t tileY, int32_t facing,
                      int32_t style) {
  if (!run) return 0;
  const QvWram* w = RunImage(run);
  CostSig(run, location);
  if (QvEnvOn(&g_exitDbg)) {
    printf("exitcommit: f%d $0100=%02X%02X $0105=%02X%02X $0107=%02X $0108=%02X $0109=%02X\n", int(run->frame),
           Ram(w, 0x7E0101), Ram(w, 0x7E0100), Ram(w, 0x7E0106), Ram(w, 0x7E0105), Ram(w, 0x7E0107),
           Ram(w, 0x7E0108), Ram(w, 0x7E0109));
  }
  // The skip swaps the destination before the split below, so location 2 is what gets sorted.
  // Marking the new game handled makes this happen once and also keeps the intro from a later
  // world entry.
  if (location >= kQvWorldExitFirst && run->newGame && QvFieldNgSkip() && !run->newGameHandled) {
    run->newGameHandled = 1;
    location = 2;
    tileX = 8;
    tileY = 8;
    facing = 1;
  }
  if (location < kQvWorldExitFirst) LocationChange(run, w, location, tileX, tileY, facing, style);
  else if (!WorldEntry(run, w, location - kQvWorldExitFirst, tileX, tileY)) return 0;
  // Raised last, when the pending record is complete.
  run->loadRequest = 1;
  return 1;
}
