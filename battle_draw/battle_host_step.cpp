/*
 * Carries a battle from its first step to the field's return, one host frame a call. The record
 * holds the phase: the battle module steps until it reports its end, then the exit is polled, then
 * a countdown holds the picture and its last frame runs the teardown and the return. The countdown
 * is tested before the over flag, and the acknowledgement clears the one as it starts the other.
 * Sound posts, HDMA settings and the reload cost go through slots shared by the whole process.
 */
#include "battle_draw/battle_host_step.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle_draw/battle_return.h"
#include "battle_draw/battle_teardown.h"
#include "battle_draw/module_link.h"
#include "data/load_cost.h"
#include "data/rom_image.h"
#include "field/field_camera.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"

static QvBattleHostServices g_services{};
static QvEnvSwitch g_swWsLead{"QV_WS_BATTLE_LEAD"};
static QvEnvSwitch g_swLoadCost{"QV_LOADCOST"};

void QvBattleHostServicesSet(const QvBattleHostServices* services) {
  g_services = services ? *services : QvBattleHostServices{};
}

void QvBattleHostStepTestReset() {
  QvBattleHostServicesSet(nullptr);
  QvEnvForget(&g_swWsLead);
  QvEnvForget(&g_swLoadCost);
}

static void Post(QvAudioHost* audio, uint8_t* wram, const char* label) {
  if (g_services.post) g_services.post(g_services.user, audio, wram, label);
  else QvSoundPostPriced(audio, wram, label, 0);
}

static void Hdma(QvAudioHost* audio, const uint8_t* wram, int mode, int on, int fromVblank, int line) {
  if (g_services.hdma) g_services.hdma(g_services.user, audio, wram, mode, on, fromVblank, line);
  else if (audio) QvAudioSetHdma(&audio->call, wram, mode, on, fromVblank, line);
}

// Without a ROM image the cost is 0, which QvBattleHostHoldFrames turns into the bare 4 frames.
static int64_t ReloadCost(uint32_t location) {
  if (g_services.reloadCost) return g_services.reloadCost(g_services.user, location);
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  return rom ? QvPacketReloadCost(rom, len, location) : 0;
}

void QvBattleHostRecordStart(QvBattleHostRecord* r) {
  if (!r) return;
  // The first-return pair belongs to the run, not to one battle, so it is carried around the
  // memset. The zeroed previous flags make a direction already held count as a fresh press; only A
  // is guarded against that.
  const int32_t seen = r->firstReturnSeen, at = r->firstReturnFrame;
  memset(r, 0, sizeof *r);
  r->firstReturnSeen = seen;
  r->firstReturnFrame = at;
}

uint32_t QvBattleHostInputBits(QvBattleHostRecord* r, uint16_t pad) {
  const int a = pad & kQvPadA ? 1 : 0, up = pad & kQvPadUp ? 1 : 0, down = pad & kQvPadDown ? 1 : 0;
  const int left = pad & kQvPadLeft ? 1 : 0, right = pad & kQvPadRight ? 1 : 0, b = pad & kQvPadB ? 1 : 0;
  if (!a) r->aArmed = 1;
  uint32_t in = 0;
  if (a && !r->aPrev && r->aArmed) in |= kQvBattleInA;
  if (up && !r->upPrev) in |= kQvBattleInUp;
  if (down && !r->downPrev) in |= kQvBattleInDown;
  if (up) in |= kQvBattleInUpHeld;
  if (down) in |= kQvBattleInDownHeld;
  if (b && !r->bPrev) in |= kQvBattleInB;
  if (left && !r->leftPrev) in |= kQvBattleInLeft;
  if (right && !r->rightPrev) in |= kQvBattleInRight;
  // The held bit ignores aArmed: an A kept down from before the battle shows as held but gives no
  // edge.
  if (a) in |= kQvBattleInAHeld;
  if ((pad & kQvPadL) && (pad & kQvPadR)) in |= kQvBattleInLR;
  // Stored only after all edges are taken. A second call in the same frame would find no edges
  // left.
  r->aPrev = a;
  r->upPrev = up;
  r->downPrev = down;
  r->leftPrev = left;
  r->rightPrev = right;
  r->bPrev = b;
  return in;
}

// 346888 cycles give 1 + 4 = 5 frames, 346889 give 2 + 4 = 6. A count too large for the result
// stops at INT32_MAX.
int32_t QvBattleHostHoldFrames(int64_t cycles) {
  if (cycles <= 0) return 4;
  // Rounded up without forming cycles + a frame, which may not fit.
  const int64_t frames = cycles / kQvBattleFrameCycles + (cycles % kQvBattleFrameCycles != 0 ? 1 : 0);
  return frames > INT32_MAX - 4 ? INT32_MAX : int32_t(frames) + 4;
}

// ---- The return music ----

// A mailbox write; kSong stores the field's song $29AE.
struct MailWrite {
  uint16_t at;
  int16_t value;
};
// Cannot clash with a real value, since the tables store only 0 to 0xFF.
static constexpr int16_t kSong = -1;
struct MusicRow {
  MailWrite writes[6];  // up to the first at of 0
  const char* label;
};

// C0/1CA9: a defeat that ends the game.
static const MusicRow kDefeat[] = {
    {{{0x1E10, 0}, {0x1E01, 0}, {0x1E02, 0}, {0x1E03, 0xFF}, {0x1E00, 0x81}}, "C0/1CA9"},
    {{{0x1E00, 0x14}, {0x1E01, 0x26}}, "C0/1CB7"},
    {{{0x1E01, 0x80}, {0x1E02, 0xFF}, {0x1E03, 0xFF}, {0x1E00, 0x81}}, "C0/1CCF"},
    {{{0x1E01, 0x00}, {0x1E02, 0xFF}, {0x1E00, 0x82}}, "C0/1CE2"},
    {{{0x1E00, 0x83}, {0x1E01, 0x00}, {0x1E02, 0xFF}}, "C0/1CF5"},
};
// C0/1C2A: the field's song back.
static const MusicRow kField[] = {
    {{{0x1E01, 0}, {0x1E10, 0}, {0x1E02, 0x00}, {0x1E03, 0xFF}, {0x1E00, 0x81}}, "C0/1C2A"},
    {{{0x1E01, kSong}, {0x1E00, 0x11}}, "C0/1C3A"},
    {{{0x1E01, 0x40}, {0x1E02, 0xFF}, {0x1E03, 0xFF}, {0x1E00, 0x81}}, "C0/1C52"},
    {{{0x1E01, 0x00}, {0x1E02, 0xFF}, {0x1E00, 0x82}}, "C0/1C65"},
    {{{0x1E00, 0x83}, {0x1E01, 0x00}, {0x1E02, 0xFF}}, "C0/1C78"},
};
// C0/1C89: the battle kept the field's song playing.
static const MusicRow kKept[] = {
    {{{0x1E01, 0}, {0x1E00, 0x70}}, "C0/1C89"},
};

void QvBattleHostReturnMusic(QvAudioHost* audio, uint8_t* wram, uint8_t result) {
  if (!wram) return;
  const uint8_t flags = wram[0x2A1F];
  const MusicRow* rows = kField;
  size_t n = sizeof kField / sizeof kField[0];
  // Defeat is tested before the kept song. With result 1, flags 0x40 still play the defeat rows,
  // while 0x60 picks the kept row because bit 0x20 lifts the defeat.
  if (result == 1 && !(flags & 0x20)) {
    rows = kDefeat;
    n = sizeof kDefeat / sizeof kDefeat[0];
  } else if (flags & 0x40) {
    rows = kKept;
    n = 1;
  }
  // Each row is posted before the next is written, because the rows reuse the same mailbox bytes
  // and would overwrite each other.
  for (size_t i = 0; i < n; i++) {
    for (const MailWrite& m : rows[i].writes) {
      if (!m.at) break;
      wram[m.at] = m.value == kSong ? wram[0x29AE] : uint8_t(m.value);
    }
    Post(audio, wram, rows[i].label);
  }
}

// ---- The step ----

static uint8_t Result(const QvBattleHostFrame* io) {
  // The battle's own bank comes first, then the field's. With neither, the result is 0, which
  // counts as a return to the field.
  const uint8_t* b7f = io->ctx && io->ctx->wram7f ? io->ctx->wram7f : QvFieldWram7F(io->field);
  return b7f ? b7f[0x01EC] : 0;
}

// Step 7: the driver acknowledged the exit; the return music goes out.
static void Acked(QvBattleHostRecord* r, QvBattleHostFrame* io, QvWram* w) {
  r->over = 0;
  r->busyPolls = 0;
  // Cleared before the posts and read after them, so the count covers this return's music alone.
  QvSoundUploadFramesClear();
  uint8_t* bytes = w ? QvWramBytes(w) : nullptr;
  if (io->frameTiming) Hdma(io->audio, bytes, 1, 0, 1, 0xD3);
  QvBattleHostReturnMusic(io->audio, bytes, Result(io));
  if (io->frameTiming) Hdma(io->audio, nullptr, 0, 0, 0, -1);
  r->uploadFrames = QvSoundUploadFrames();
  // The added 1 gives even a music without upload one countdown step. With 3 upload frames the
  // countdown is 4: three steps pass 1 to leavePrep, the fourth passes 0 and runs End.
  r->countdown = r->uploadFrames < INT32_MAX ? r->uploadFrames + 1 : INT32_MAX;
}

// Step 8: C0/0304, the field back.
static void End(QvBattleHostRecord* r, QvBattleHostFrame* io, QvWram* w) {
  QvFieldState* s = io->field;
  // Goes first, since the lead's position and facing are read from the work RAM as the teardown
  // leaves it, and the game-over flag it sets is tested further down.
  QvBattleHostTeardown(s, io->ctx, io->gameOver);
  io->ended = 1;
  if (w && io->leadObject >= 0 && io->leadObject < 64) {
    const uint32_t f = 2u * uint32_t(io->leadObject);
    io->leadPlaced = 1;
    // Positions are stored in sixteenths of a pixel: 0x0800 is 2048, so 128 pixels.
    io->leadX = QvWramRead16(w, 0x7E1800 + f) * 0.0625;
    io->leadY = QvWramRead16(w, 0x7E1880 + f) * 0.0625;
  }
  // The mask keeps the offset even and within 0 to 126. The facing is read even when there is no
  // lead object.
  if (w) io->leadFacing = QvWramRead8(w, 0x7E0F01 + (QvWramRead8(w, 0x7E0197) & 0x7Eu));
  const int nmiHold = QvTimingNmiHold();
  QvBattleHostReturn(s, io->ctx, nmiHold ? kQvBattleReturnMap : kQvBattleReturnWhole);
  const uint32_t loc = w ? QvWramRead16(w, 0x7E0100) & 0x1FFu : 0;
  const int64_t cycles = w ? ReloadCost(loc) : 0;
  // 700000 cycles make 3 reload frames, so 7 are held. The reload's share is kept apart for the
  // trace line.
  const int32_t reloadFrames = QvBattleHostHoldFrames(cycles) - 4;
  io->holdFrames = reloadFrames + 4;
  // Asked again here because QvBattleHostReturn gives 0 both for a refused return and for a
  // finished map stage.
  const int returns = w && QvBattleHostReturnsToField(Result(io), QvWramRead8(w, 0x7E2A1F));
  const int heldByNmi = nmiHold && returns;
  if (heldByNmi) {
    // The staged passes do the rest of the reload over later frames, so its cost is left out of
    // the hold.
    io->holdFrames = 4;
    io->transStep = 0;
    io->instant = QvTimingIfast() ? 0 : 1;
    if (s) {
      QvFieldViewRefresh(s);
      QvNmiCounterTick(w);
    }
  }
  // Must follow both assignments above: a game over cancels the hold whichever way it was counted.
  if (io->gameOver && *io->gameOver) io->holdFrames = 0;
  if (io->testRun || QvEnvOn(&g_swLoadCost) || QvBattleTraceOn()) {
    if (heldByNmi)
      printf("battle-return: loc %03X -- acked at f%d after %ld of C0/1BE6's upload + 1 in the battle's tail; C0/0304's "
             "reload held, its five C0/00EB waits = the ack's frame + %d frame(s) held\n",
             unsigned(loc), int(io->gameFrame), long(r->uploadFrames), int(io->holdFrames));
    else
      printf("battle-return: loc %03X -- acked at f%d after %ld of C0/1BE6's upload + 1 in the battle's tail; %ld "
             "cycles of C0/0304's reload = %d frame(s) + 4 counted = %d frame(s) held\n",
             unsigned(loc), int(io->gameFrame), long(r->uploadFrames), long(cycles), int(reloadFrames),
             int(io->holdFrames));
    fflush(stdout);
  }
  if (!r->firstReturnSeen) {
    r->firstReturnSeen = 1;
    r->firstReturnFrame = io->gameFrame;
  }
}

void QvBattleHostStep(QvBattleHostRecord* r, QvBattleHostFrame* io) {
  if (!r || !io) return;
  // Reset on every call, so a frame that does not end the battle leaves no stale results. leadX
  // and leadY are not cleared and mean something only with leadPlaced 1.
  io->brightness = -1;
  io->ended = 0;
  io->holdFrames = 0;
  io->transStep = -1;
  io->instant = 0;
  io->leadPlaced = 0;
  io->leadFacing = -1;
  QvBattleContext* ctx = io->ctx;
  QvWram* w = QvFieldWram(io->field);
  // Read in every phase, also while polling or counting down, to keep the previous flags in step
  // with the pad.
  const uint32_t input = QvBattleHostInputBits(r, io->pad);
  if (ctx) {
    // The game's joypad word as the hand-over kept it a frame ago; with a
    // walk script under QV_WS_BATTLE_LEAD, this frame's.
    const char* ws = QvEnvValue(&g_swWsLead);
    const int now = ws && strcmp(ws, "1") == 0 && io->walkScript;
    ctx->battlePad = now ? io->gameCurrent : io->gamePrevious;
  }
  if (w) {
    const uint8_t bright = QvWramRead8(w, 0x7EBB00);
    // The halving rounds down: 15 becomes 7.
    io->brightness = QvWramRead8(w, 0x7ECD02) ? bright >> 1 : bright;
  }
  if (ctx) {
    // Frames 0 and 1 belong to a fresh battle, so a HUD frozen by an earlier one is dropped.
    if (ctx->frame < 2) r->hudFrozenValid = 0;
    if (QvBattleIsFinished(ctx)) {
      r->hudFrozen = ctx->hudSnap;
      r->hudFrozenValid = 1;
    }
  }
  const QvBattleModuleOps* m = QvBattleModuleGet();
  if (r->countdown > 0) {
    m->leavePrep(ctx, r->countdown > 1 ? 1 : 0);
    if (--r->countdown == 0) End(r, io, w);
    return;
  }
  if (!r->over) {
    // The step that reports the end only sets the flag; the first exit poll comes a frame later.
    if (m->step(ctx, io->endRequest ? 1 : 0, input)) r->over = 1;
    return;
  }
  m->leavePrep(ctx, 0);
  // Any answer but 1 counts as busy and is asked again next frame, without limit.
  if (m->exitPoll(ctx) == 1) {
    Acked(r, io, w);
    return;
  }
  // The console waits on port 1 for ever; so does the host, saying so once.
  if (++r->busyPolls == kQvBattleExitPollPatience)
    QvNote("battle-return: the exit poll has seen the sound driver busy for %d frames; still waiting\n",
           int(kQvBattleExitPollPatience));
}
