/*
 * Runs one frame of the world map: input, leader, objects and exits, then the picture with its
 * placard and fade. QvWorldFrameEntered resets the state for an entry, and QvWorldFrame is then
 * called once a frame. A frozen frame skips the simulation but is still drawn. Leaving by an exit
 * takes several frames: Exits starts a countdown, its end fills the destination words in work RAM,
 * and LocationEntry turns those into a pending load in the run words shared with the caller. Holds
 * and the cycle cost of the sound posts wait in file-level variables until they are taken.
 */
#include "world/world_frame.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "base/hash.h"
#include "base/note.h"
#include "data/table_registry.h"
#include "field/joypad.h"
#include "field/run_words.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_objects.h"
#include "world/world_placard.h"
#include "world/world_render.h"
#include "world/world_services.h"
#include "world/world_stream.h"

namespace {

uint32_t g_traceFrame;
// The longest hold asked for since QvWorldTakeHold last emptied it; 0 means none.
int32_t g_hold;
// The first 256 bytes of work RAM as they stood when the last unfrozen frame began. They count
// only while g_startCopyValid is set.
uint8_t g_startCopy[256];
int32_t g_startCopyValid;
int64_t g_startCycles;
int32_t g_startPosted;
// Makes step 5.9 write 0 instead of 1 to $027C. The intro pan sets it, and QvWorldFrameEntered
// does not clear it, so it outlasts an entry until the setter or the test reset changes it.
int32_t g_restored;

QvEnvSwitch g_swDumpWramAt{"QV_OWDUMPWRAM_AT"};
QvEnvSwitch g_swDumpWram{"QV_OWDUMPWRAM"};
QvEnvSwitch g_swPalTrace{"QV_OWPALTRACE"};
QvEnvSwitch g_swDump{"QV_OWDUMP"};
QvEnvSwitch g_swDumpAt{"QV_OWDUMP_AT"};
QvEnvSwitch g_swIdleShot{"QV_OWIDLE_SHOT"};
QvEnvSwitch g_swFadeTrace{"QV_OWFADETRACE"};
QvEnvSwitch g_swCamTrace{"QV_OWCAMTRACE"};
QvEnvSwitch g_swSong{"QV_OWSONG"};
QvEnvSwitch g_swWorldDbg{"WORLD_DBG"};

// The helpers OR the bank in, so callers pass offsets within it; the slot and exit bases are
// masked with 0xFFFF before use.
constexpr uint32_t kBank7E = 0x7E0000;
uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, kBank7E | a); }
uint16_t Rd16(const QvWram* w, uint32_t a) { return QvWramRead16(w, kBank7E | a); }
void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, kBank7E | a, v); }
void Wr16(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite16(w, kBank7E | a, v); }

// Starts the transition's fade-out for the pending load, its cap at black.
void StartTransition(QvWorldFrameIo* io) {
  io->words->loadRequest = 1;
  if (io->transition) *io->transition = 1;
  // Fade takes the lower of this cap and the game's brightness, so outside a menu fade the picture
  // is black while the cap stays 0.
  if (io->brightnessCap) *io->brightnessCap = 0;
}

// Step 3: the whole work RAM at the frame QV_OWDUMPWRAM_AT names.
void DumpWram(const QvWram* w, uint32_t frame) {
  const long at = QvEnvLong(&g_swDumpWramAt, -1);
  if (at < 0 || uint32_t(at) != frame || !w) return;
  const char* path = QvEnvValue(&g_swDumpWram);
  if (!path || !*path) path = "qv_owdump.wram";
  if (FILE* f = fopen(path, "wb")) {
    fwrite(w->bytes, 1, sizeof w->bytes, f);
    fclose(f);
  }
  printf("owdumpwram: f%d\n", int(frame));
}

// Step 23: QV_OWDUMP_AT's frame N (or frames N-M) into QV_OWDUMP ("%s" for
// one frame, "%s_f%d" for a range): the work RAM, the video memory, the
// layers' 4,096 tilemap words and the camera's six layer words.
void Dump(const QvWorld* world, const QvWram* w, uint32_t frame) {
  const char* path = QvEnvValue(&g_swDump);
  const char* at = QvEnvValue(&g_swDumpAt);
  if (!path || !*path || !at || !w) return;
  long first = -1, last = -1;
  // "120" dumps one frame and "120-125" six. A range that runs backwards, such as "125-120",
  // shrinks to its first frame.
  const int n = sscanf(at, "%ld-%ld", &first, &last);
  if (n < 1 || first < 0) return;
  if (n < 2 || last < first) last = first;
  if (long(frame) < first || long(frame) > last) return;
  char name[1100];
  if (first == last) snprintf(name, sizeof name, "%s", path);
  else snprintf(name, sizeof name, "%s_f%d", path, int(frame));
  FILE* f = fopen(name, "wb");
  if (!f) return;
  fwrite(w->bytes, 1, sizeof w->bytes, f);
  // Stands in for absent video memory, so that the tilemap words keep their place in the file.
  static const uint8_t kZero[4096] = {};
  if (world->vram) fwrite(world->vram, 1, kQvWorldVramSize, f);
  else
    for (uint32_t i = 0; i < kQvWorldVramSize / sizeof kZero; i++) fwrite(kZero, 1, sizeof kZero, f);
  fwrite(world->stream.image, sizeof(uint16_t), 2 * kQvWorldStreamEntries, f);
  const QvWorldCamera& c = world->camera;
  // Anyone who reads the dump needs this order: x of layers 1 and 2, y of layers 1 and 2, then x
  // and y of layer 3.
  const int16_t layers[6] = {c.bg1x, c.bg2x, c.bg1y, c.bg2y, c.bg3x, c.bg3y};
  fwrite(layers, sizeof layers[0], 6, f);
  fclose(f);
  printf("owdump: f%d -> %s (tilemap words %u)\n", int(frame), name, 4096u);
}

// Step 5.2: a palette the game marked in $004C becomes the record's.
void PaletteTake(QvWorld* world, QvWram* w, uint32_t frame) {
  const uint8_t flags = Rd(w, 0x004C);
  // Bit 0 is the request and bit 1 says that the table at $0920 is to be taken. With bit 0 clear
  // nothing happens and bit 1 stays for a later frame; with bit 0 alone the byte is cleared and
  // the palette is kept.
  if (!(flags & 1)) return;
  if (flags & 2) {
    uint16_t next[256];
    for (uint32_t i = 0; i < 256; i++) next[i] = Rd16(w, 0x0920 + 2 * i);
    if (QvEnvOn(&g_swPalTrace))
      for (uint32_t row = 0; row < 16; row++) {
        // Must come before the memcpy below, since it compares each row of 16 colours with the old
        // palette.
        if (!memcmp(next + 16 * row, world->palette + 16 * row, 32)) continue;
        char line[160];
        int n = snprintf(line, sizeof line, "owpal: f%d row %X =", int(frame), unsigned(row));
        for (uint32_t k = 0; k < 16 && n > 0 && size_t(n) < sizeof line; k++) {
          const uint16_t c = next[16 * row + k];
          n += snprintf(line + n, sizeof line - size_t(n), " %02X%02X", c >> 8, c & 0xFF);
        }
        printf("%s\n", line);
      }
    memcpy(world->palette, next, sizeof next);
    QvWorldPaletteToRgb(world, 0, 256);
  }
  Wr(w, 0x004C, 0);
}

// Step 5.5: the frame's directions (up, down, left, right).
void Directions(const QvWorldFrameIo* io, int32_t sinceControl, QvWram* w, int32_t d[4]) {
  // One source is used: the built-in test walk, the script's stick or the pad. Opposite or
  // crossing directions are not filtered here.
  d[0] = d[1] = d[2] = d[3] = 0;
  if (io->worldTest) {
    if (QvEnvOn(&g_swIdleShot)) return;
    const int32_t t = sinceControl;
    // The test walk goes left for ticks 0 to 71, down for 72 to 79 and left again for 80 to 87,
    // counted from the tick at which control began. Without control the count is -1 and matches
    // nothing.
    if ((t >= 0 && t <= 71) || (t >= 80 && t <= 87)) d[2] = 1;
    if (t >= 72 && t <= 79) d[1] = 1;
    // Sets bit 7 of $F8 for eight ticks, keeping the other bits.
    if (t >= 110 && t <= 117 && w) Wr(w, 0x00F8, Rd(w, 0x00F8) | 0x80);
    return;
  }
  if (io->scripted) {
    d[2] = io->stickX < 0;
    d[3] = io->stickX > 0;
    d[0] = io->stickY < 0;
    d[1] = io->stickY > 0;
    return;
  }
  // Bits 4 to 7 are up, down, left and right, so a pad value of 0x50 means up and left.
  d[0] = (io->pad >> 4) & 1;
  d[1] = (io->pad >> 5) & 1;
  d[2] = (io->pad >> 6) & 1;
  d[3] = (io->pad >> 7) & 1;
}

// Step 13: the entry request becomes a load.
void LocationEntry(QvWorldFrameIo* io, QvWorld* world, QvWram* w, int32_t fromCountdown) {
  QvFieldRunWords* run = io->words;
  // Undoes the copy made by QvWorldEnter. It must come before the flags are saved below, because
  // those 512 bytes from $7F:0000 include $01F0 to $01FF.
  for (uint32_t i = 0; i < 16; i++) QvWramWrite8(w, 0x7F01F0 + i, Rd(w, 0x1BA7 + i));
  const int32_t L = Rd16(w, 0x0100) & 0x1FF;
  QvWorldSoundStartPosts(w);
  const uint8_t tx = Rd(w, 0x0102), ty = Rd(w, 0x0103), bits = Rd(w, 0x0104);
  QvRunPendingLoad& p = run->pending;
  // Numbers from 0x1F0 to 0x1FF are worlds and lower ones locations: 0x1F1 loads world 1.
  if (L >= 0x1F0) {
    for (uint32_t i = 0; i < 0x200; i++) run->worldFlags[i] = QvWramRead8(w, 0x7F0000 + i);
    run->worldHoldsFlags = 1;
    p.kind = 2;
    p.world = L - 0x1F0;
    p.buildWorld = 1;
    p.ngIntro = 0;
    // World positions are in pixels, 8 to a tile.
    p.worldX = 8 * tx;
    p.worldY = 8 * ty;
    StartTransition(io);
    printf("ow-op05: C2/1100 -> world %03X tile(%d,%d) flags=%X ret=%03X\n", unsigned(L), tx, ty, bits,
           unsigned(Rd16(w, 0x0105)));
    return;
  }
  p.kind = 3;
  p.location = L;
  p.tileX = tx;
  p.tileY = ty;
  p.facing = bits & 3;
  p.fromExit = 1;
  // A location tile is 256 units or 16 pixels wide. Tile 10 gives (2560 + 128) / 16 = 168, its
  // middle, or 160, its left edge, when bit 2 is set.
  p.arrivalX = double(256 * tx + ((bits & 4) ? 0 : 0x80)) / 16.0;
  // Here the plain case is the tile's bottom: tile 10 gives (2560 + 255) / 16 = 175.9375. Bit 3
  // moves it up half a tile, to 167.9375.
  p.arrivalY = double(256 * ty + ((bits & 8) ? 0x7F : 0xFF)) / 16.0;
  // Sets the load request too, which keeps step 13 from entering again until the request is
  // cleared.
  StartTransition(io);
  if (fromCountdown)
    printf("ow-entry: C2/2470 -> loc %03X tile(%d,%d) flags=%X ret=%03X/(%d,%d) $027C=%02X\n", unsigned(L), tx, ty,
           bits, unsigned(Rd16(w, 0x0105)), Rd(w, 0x0107), Rd(w, 0x0108), Rd(w, 0x027C));
  else
    printf("ow-op05: C2/1100 -> loc %03X tile(%d,%d) flags=%X ret=%03X/(%d,%d)\n", unsigned(L), tx, ty, bits,
           unsigned(Rd16(w, 0x0105)), Rd(w, 0x0107), Rd(w, 0x0108));
  const QvWorldCamera& c = world->camera;
  printf("ow-op05-cam: $20=%04X $22=%04X $26=%04X $28=%04X\n", uint16_t(c.bg1x), uint16_t(c.bg2x),
         uint16_t(c.bg1y), uint16_t(c.bg2y));
}

// The new-game intro's pan is over: the wake-up location, with the event
// flags the world holds.
void IntroEnd(QvWorldFrameIo* io) {
  QvFieldRunWords* run = io->words;
  QvRunPendingLoad& p = run->pending;
  p.kind = 1;
  p.location = 271;
  p.tileX = 31;
  p.tileY = 31;
  p.facing = 1;
  p.fromExit = 0;
  // Tile 31 by the same sums as in LocationEntry: (7936 + 128) / 16 = 504 and (7936 + 255) / 16 =
  // 511.9375.
  p.arrivalX = 504.0;
  p.arrivalY = 511.9375;
  // The flags were saved by LocationEntry when a world was entered through it; otherwise the
  // pending load's flags stay as they are.
  if (run->worldHoldsFlags) memcpy(p.flags, run->worldFlags, sizeof p.flags);
  // The brightness cap is not touched here, unlike in StartTransition.
  run->loadRequest = 1;
  if (io->transition) *io->transition = 1;
  io->state->intro = 0;
  if (io->headless) printf("ngintro: pan complete (%d f) -> loc 271 (wake-up intro)\n", int(NG_PAN_FRAMES));
}

// Step 17's start of an exit: the game's exit script and its countdown.
void ExitStart(QvWorldFrameState* s, QvWram* w, int32_t offset) {
  QvWorldScriptSpawn(w, 0xC2, 0x2EC1);
  s->savedExit = offset;
  // Exits runs after the countdown step, so the first decrement falls in the next unfrozen frame
  // and the entry fires in the 18th. Frozen frames do not count.
  s->entryCountdown = 18;
}

// Step 17.
void Exits(QvWorldFrameIo* io, QvWorld* world, QvWram* w, int32_t restartPending) {
  QvWorldFrameState* s = io->state;
  // Read again through the pointer, so a load that LocationEntry started earlier in this frame
  // already blocks exits.
  const int32_t transition = io->transition && *io->transition;
  // An exit queued while soundWait was running starts here once the wait is over and nothing else
  // is under way.
  if (s->queuedExit > 0 && s->soundWait <= 0 && !transition && !s->entryCountdown) {
    ExitStart(s, w, s->queuedExit - 1);
    s->queuedExit = 0;
  }
  // While this counts down, no new exit is looked at; QvWorldFrame also passes it to the hooks as
  // entryAllowed.
  if (s->exitHold > 0) {
    s->exitHold--;
    return;
  }
  const QvWorldHookContext* c = QvWorldHookContextGet();
  // The exit must have been reached by the leader step or a hook, and no restart, transition,
  // countdown or queued exit may be pending.
  if (!(s->exitAllowed || c->exitLooked) || restartPending || world->exitUnderLeader < 0 || transition ||
      s->entryCountdown || s->queuedExit)
    return;
  QvWorldExit e{};
  if (!QvWorldExitRead(w, uint16_t(world->exitUnderLeader), &e) || e.location >= 0x1F0) return;
  // The value 3 is neither 1, which gives the player control, nor 2, which starts LocationEntry at
  // once.
  Wr(w, 0x027C, 3);
  // Stored plus one, so that 0 can mean no queued exit while offset 0 is still usable.
  if (s->soundWait > 0) s->queuedExit = world->exitUnderLeader + 1;
  else ExitStart(s, w, world->exitUnderLeader);
}

// Steps 21 and 22: the brightness of the frame, then the fade.
int32_t Fade(QvWorldFrameIo* io, QvWram* w, uint8_t* frame, int32_t b) {
  int32_t f;
  // The menu's own fade replaces the game's brightness. With menuFade falling from 16 to 1, state
  // 1 brightens from 0 to 15 and state 3 darkens from 15 to 0. The result is written back to $1C
  // and $1D, so work RAM agrees with the picture.
  if (io->menuState == 1 || io->menuState == 3) {
    const int32_t n = io->menuFade;
    f = io->menuState == 1 ? 16 - n : n - 1;
    f = f < 0 ? 0 : f > 15 ? 15 : f;
    if (w) {
      Wr(w, 0x001D, uint8_t(f));
      Wr(w, 0x001C, f == 0 ? 0x80 : 0);
    }
  } else {
    // Bit 7 blanks the screen whatever the level in the low four bits.
    f = (b & 0x80) ? 0 : (b & 15);
    const int32_t cap = io->brightnessCap ? *io->brightnessCap : 15;
    if (cap < f) f = cap;
  }
  // Level 15 leaves the picture untouched. Below it each colour byte is scaled: 200 at level 6
  // becomes 200 * 6 / 15 = 80.
  if (frame && f < 15) {
    const size_t n = size_t(256) * 224 * 3;
    if (f <= 0) memset(frame, 0, n);
    else
      for (size_t i = 0; i < n; i++) frame[i] = uint8_t(uint32_t(frame[i]) * uint32_t(f) / 15);
  }
  return f;
}

}  // namespace

void QvWorldFrameTestReset() {
  for (QvEnvSwitch* sw : {&g_swDumpWramAt, &g_swDumpWram, &g_swPalTrace, &g_swDump, &g_swDumpAt, &g_swIdleShot,
                          &g_swFadeTrace, &g_swCamTrace, &g_swSong, &g_swWorldDbg})
    QvEnvForget(sw);
  g_hold = 0;
  g_restored = 0;
  QvWorldPlacardTestReset();
}

void QvWorldSetTraceFrame(uint32_t frame) { g_traceFrame = frame; }
uint32_t QvWorldTraceFrame() { return g_traceFrame; }

// Reading also empties the request, so one request is counted once.
int32_t QvWorldTakeHold() {
  const int32_t h = g_hold;
  g_hold = 0;
  return h;
}

// The longest request wins: 3 followed by 2 stays 3, and zero or less changes nothing.
void QvWorldHoldRequest(int32_t n) {
  if (n > g_hold) g_hold = n;
}

void QvWorldRestoredSet(int32_t on) { g_restored = on ? 1 : 0; }
int32_t QvWorldRestored() { return g_restored; }

// Searches a table of 166 little-endian words and returns the first index that matches. The range
// is cut to 0 to 165, and an empty range or no match gives -1.
int32_t QvWorldPlacardIndex(uint16_t address, int32_t first, int32_t last) {
  if (first < 0) first = 0;
  if (last > 165) last = 165;
  for (int32_t i = first; i <= last; i++)
    if (uint16_t(qvOwAnimC3[2 * i] | qvOwAnimC3[2 * i + 1] << 8) == address) return i;
  return -1;
}

const uint8_t* QvWorldFrameStartCopy() { return g_startCopyValid ? g_startCopy : nullptr; }

void QvWorldFrameEntered(QvWorldFrameState* state, int32_t intro, int32_t seeded) {
  if (!state) return;
  *state = QvWorldFrameState{};
  state->intro = intro ? 1 : 0;
  state->seeded = seeded ? 1 : 0;
  // Control has not begun yet; tick 0 is a real start, so it cannot serve as the mark.
  state->controlSince = -1;
  g_hold = 0;
  // The copy belongs to the world left behind, so QvWorldFrameStartCopy returns null until the
  // first unfrozen frame.
  g_startCopyValid = 0;
  QvWorldPlacardReset();
}

// Posts the sound commands 0x82 and 0x83 in that order and records what they cost. The commands
// are written and posted even without an audio host, but then 0 is returned and nothing is
// recorded.
int64_t QvWorldSoundStartPosts(QvWram* w) {
  if (!w) return 0;
  QvAudioHost* host = QvSoundHostGet();
  const int timed = host && QvAudioRuleOn();
  uint8_t* wram = QvWramBytes(w);
  int64_t cycles = 0;
  // This timing is meant for the two posts alone; after the loop the first value goes to 4224 as
  // well.
  if (timed) QvAudioSetVblankTiming(&host->call, 6422, 4224);
  for (uint8_t cmd : {uint8_t(0x82), uint8_t(0x83)}) {
    Wr(w, 0x1E00, cmd);
    Wr(w, 0x1E01, 0);
    Wr(w, 0x1E02, 0xFF);
    QvSoundPost(wram);
    if (host) cycles += int64_t(QvAudioLastCallCycles(&host->call));
    // Runs only between the two commands, not after the second.
    if (timed && cmd == 0x82) QvAudioRunMaster(host, 156);
  }
  if (timed) QvAudioSetVblankTiming(&host->call, 4224, 4224);
  if (!host) return 0;
  // A fixed 2426 is added to the cost of the calls: 1,000 and 1,200 cycles give 4,626.
  g_startCycles = cycles + 2426;
  g_startPosted = 1;
  return g_startCycles;
}

// Hands over the recorded cost and clears it. The posted flag tells recorded posts from none at
// all.
int64_t QvWorldSoundStartTake(int32_t* posted) {
  if (posted) *posted = g_startPosted;
  const int64_t c = g_startCycles;
  g_startCycles = 0;
  g_startPosted = 0;
  return c;
}

void QvWorldFrame(QvWorldFrameIo* io, QvWorld* world, uint8_t* frame, QvWram* w) {
  if (!io || !io->words || !io->state || !world) return;
  QvWorldFrameState* s = io->state;
  QvFieldRunWords* run = io->words;
  const uint32_t fc = run->frame;
  // A copy from the start of the frame. If this frame starts a load, the tests below still see the
  // old value, so worldTick advances once more.
  const int32_t transition = io->transition ? *io->transition : 0;
  // Both may be null. The simulation is then skipped and the picture is drawn at full brightness.
  if (!w) w = world->wram;

  // 2. Holds freeze the frame.
  int32_t frozen = transition == 3;
  // Counts the frames left of a hold, whether or not a transition freezes the frame as well.
  if (s->holdCount > 0) {
    s->holdCount--;
    frozen = 1;
  }
  // 3-4.
  QvWorldSetTraceFrame(fc);
  DumpWram(w, fc);
  // Read before the objects run, so a brightness they change shows one frame later.
  const int32_t b = w ? (Rd(w, 0x001C) | Rd(w, 0x001D)) : 15;
  int32_t restartPending = 0;

  if (!frozen && w) {
    // Still set from the last unfrozen frame if that one asked for a hold. Such a frame skips the
    // play time, the new directions, the queued transfers and the leader step, but still runs the
    // objects.
    const int32_t skipped = s->holdFlag;
    // 5.1
    world->prevCamera = world->camera;
    world->prevValid = 1;
    world->prevLeaderX = world->walk.x;
    world->prevLeaderY = world->walk.y;
    memcpy(g_startCopy, w->bytes, sizeof g_startCopy);
    g_startCopyValid = 1;
    // 5.2-5.3
    PaletteTake(world, w, fc);
    if (!skipped) QvPlayTimeTick(w);
    // 5.4
    const int32_t hasLeader = QvWorldHasLeader(w);
    // A seeded start has no leader until the loader script has built one, so $027C alone does not
    // give control there.
    const int32_t control = Rd(w, 0x027C) == 1 && !(s->seeded && !hasLeader);
    if (!control) s->controlSince = -1;
    else if (s->controlSince < 0) s->controlSince = s->worldTick;
    const int32_t since = control ? s->worldTick - s->controlSince : -1;
    // 5.5-5.6
    int32_t d[4] = {};
    Directions(io, since, w, d);
    QvWorldHookContext* c = QvWorldHookContextGet();
    if (!skipped) {
      c->up = d[0];
      c->down = d[1];
      c->left = d[2];
      c->right = d[3];
    }
    c->world = world;
    c->transition = transition != 0;
    c->menu = io->menuState != 0;
    c->entryCountdown = s->entryCountdown > 0;
    c->restart = &s->restart;
    c->restartLeader = &s->restartLeader;
    c->hold = 0;
    c->exitLooked = 0;
    c->entryAllowed = s->exitHold == 0;
    c->leaderControl = 0;
    // Clears the local directions only; the hook context was given its own above. Frames without
    // control count as idle too.
    if (transition || !control || io->menuState || s->entryCountdown > 0 || s->queuedExit) {
      s->idle++;
      d[0] = d[1] = d[2] = d[3] = 0;
    } else if (d[0] || d[1] || d[2] || d[3]) {
      s->idle = 0;
    } else {
      s->idle++;
    }
    // 5.7
    if (!skipped) {
      QvWorldDmaQueueRun(w, world->vram);
      // Empties the sprite lists before the object pass of step 6 fills them again.
      QvWorldSpriteTablesInit(w);
      if (s->intro) {
        QvWorldStreamStep(&world->stream, &world->camera, w, 0, 0);
        s->introFrames++;
        // Keeps $027C at 0 in step 5.9, so the player has no control during the pan.
        g_restored = 1;
        if (s->introFrames >= NG_PAN_FRAMES && !transition && !s->seeded) IntroEnd(io);
      } else if (!(s->seeded && !hasLeader)) {
        if (Rd(w, 0x027E)) {
          s->restartLeader = 1;
          QvWorldStreamStep(&world->stream, &world->camera, w, 0, 0);
        } else if (Rd(w, 0x0280) || Rd(w, 0x0281)) {
          s->restart = 1;
          QvWorldStreamStep(&world->stream, &world->camera, w, 0, 0);
        } else if (hasLeader) {
          // The leader object moves inside the object pass, so only the stream is flushed here.
          QvWorldStreamFlush(&world->stream);
        } else {
          // A copy, so that the cleared directions do not reach the shared context; only
          // leaderControl is carried back.
          QvWorldHookContext own = *c;
          own.up = d[0];
          own.down = d[1];
          own.left = d[2];
          own.right = d[3];
          QvWorldLeaderStep(&own, &s->exitAllowed);
          c->leaderControl = own.leaderControl;
        }
      }
    }
    restartPending = s->restart || s->restartLeader;
    // 5.8
    if (!restartPending && !hasLeader) {
      // Without a leader object nothing else here keeps these words up to date. The position goes
      // out in pixels and in tiles: x = 100 is tile 12.
      Wr16(w, 0x0283, world->walk.x);
      Wr16(w, 0x0285, world->walk.y);
      Wr(w, 0x0102, world->walk.x / 8);
      Wr(w, 0x0103, world->walk.y / 8);
    }
    // 5.9 A snapshot start keeps the screen on and the leader walking.
    if (!io->menuState && !s->seeded) {
      Wr(w, 0x027C, g_restored ? 0 : 1);
      // Low byte first, this puts 0 in $1C and 0x0F in $1D: not blanked, full brightness.
      Wr16(w, 0x001C, 0x0F00);
    }
    // 6. Objects (the leader hook runs inside the pass).
    static uint8_t fade[3] = {0xFF, 0xFF, 0xFF};
    QvWorldObjectsRun(w, &world->camera, &world->stream);
    if (QvEnvOn(&g_swFadeTrace)) {
      const uint8_t now[3] = {Rd(w, 0x001C), Rd(w, 0x001D), Rd(w, 0x1BF6)};
      if (memcmp(now, fade, 3)) printf("owfade: f%d $1C=%02X $1D=%02X $1BF6=%02X\n", int(fc), now[0], now[1], now[2]);
      memcpy(fade, now, 3);
    }
    // 7. Hold request.
    const int32_t h = QvWorldTakeHold();
    s->holdFlag = h > 0;
    // This frame counts as the first: a request of 3 freezes the two frames that follow, and a
    // request of 1 freezes none but still sets holdFlag.
    if (h > 0) s->holdCount = h - 1;
    // 8. The snapshot and OAM stand with the objects (not built here).
    if (h < 1) Wr(w, 0x004C, Rd(w, 0x004C) | 1);
    // 11. Camera trace.
    if (QvEnvOn(&g_swCamTrace)) {
      const QvWorldCamera& k = world->camera;
      printf("owcam t%d $24=%04X $2A=%04X $20=%04X $26=%04X $E3=%04X $E7=%04X ng=%d f%d loc%03X\n", int(s->worldTick),
             uint16_t(k.bg3x), uint16_t(k.bg3y), uint16_t(k.bg1x), uint16_t(k.bg1y), Rd16(w, 0x00E3), Rd16(w, 0x00E7),
             int(s->introFrames), int(fc), unsigned(Rd16(w, 0x0100)));
    }
    // 12. Entry countdown.
    int32_t fired = 0;
    if (s->entryCountdown > 0 && --s->entryCountdown == 0) {
      uint8_t rec[5];
      // Skips the first two bytes of the exit's record; the next five are the destination that
      // QvWorldExitFill takes.
      const uint32_t at = (kQvWorldExitBase & 0xFFFF) + uint32_t(s->savedExit) + 2;
      for (uint32_t i = 0; i < 5; i++) rec[i] = Rd(w, at + i);
      QvWorldExitFill(w, rec);
      // Lets step 13 enter the location although $027C is not 2.
      fired = 1;
    }
    // 13. Location entry.
    if ((Rd(w, 0x027C) == 2 || fired) && !transition && !run->loadRequest) LocationEntry(io, world, w, fired);
    // 14.
    if (QvEnvOn(&g_swSong) && Rd(w, 0x1E00))
      printf("owsong: switch cmd=%02X p=%02X region=%02X shadow=%02X req=%02X %02X %02X %02X f%d\n", Rd(w, 0x1E00),
             Rd(w, 0x1E01), Rd(w, 0x00EB), Rd(w, 0x02AE), Rd(w, 0x1BE8), Rd(w, 0x1BE9), Rd(w, 0x1BEA),
             Rd(w, 0x1BEB), int(fc));
    if (QvEnvOn(&g_swWorldDbg) && s->worldTick % 30 == 0) {
      printf("t%d cam(%d,%d):", int(s->worldTick), world->camera.bg1x, world->camera.bg1y);
      for (int32_t i = 0; i < kQvWorldSlots; i++) {
        const uint32_t slot = (kQvWorldSlotBase & 0xFFFF) + uint32_t(i) * kQvWorldSlotSize;
        if (Rd16(w, slot) != kQvWorldClassScript) continue;
        printf(" [%04X pc=%04X a=%02X pos=(%d,%d) v=(%04X,%04X)]", unsigned(slot), Rd16(w, slot + 7),
               Rd(w, slot + 15), Rd16(w, slot + 20), Rd16(w, slot + 24), Rd16(w, slot + 28), Rd16(w, slot + 32));
      }
      printf("\n");
    }
    // 15-16.
    world->exitUnderLeader =
        QvWorldHasClass(w, kQvWorldClassExitScan) ? int16_t(Rd16(w, 0x1B32)) : int16_t(-1);
    // Time stands still during a transition, and with it the test walk, which is counted in these
    // ticks.
    if (!transition) s->worldTick++;
    // 17.
    Exits(io, world, w, restartPending);
  }

  // 18. Drawing, every frame.
  QvWorldPlacardShiftBuild(w, io->width);
  if (frame) QvWorldRender256(world, frame);
  // 19.
  QvWorldPlacardStep(w, frame, fc);
  // 21-22.
  io->level = Fade(io, w, frame, w ? b : 15);
  // Hashed after the fade, so it stands for the picture as shown, placard included.
  if (frame) s->hash = QvFnv1a32(frame, size_t(256) * 224 * 3);
  // 23.
  Dump(world, w, fc);

  // 30. The headless end's summary line.
  if (io->headless && !io->worldTest && !s->intro && int32_t(fc) + 1 == io->stopFrame) {
    QvWorldPlacardPrint();
    printf("selftest-ow: world %d cam(%d,%d) mover(%d,%d) f%d cgadsub=%02X fnv32=%08X menu=%d $027C=%02X\n",
           int(world->worldId), world->camera.bg1x, world->camera.bg1y, int(world->walk.x), int(world->walk.y),
           int(fc), w ? Rd(w, 0x0046) : 0, unsigned(s->hash), int(io->menuState), w ? Rd(w, 0x027C) : 0);
    // The leader's visible poses as the renderer logged them.
    const QvWorldPoseLog& log = world->poseLog;
    printf("selftest-ow-anim: lead block %04X, visible pose flips:", unsigned(w ? QvWorldLeaderSlot(w) & 0xFFFF : 0));
    // Lists at most the first eight logged poses.
    for (int32_t i = 0; i < log.count && i < 8; i++)
      printf(" f%d=%04X", int(log.renderCounts[i]), unsigned(log.poses[i] & 0xFFFF));
    printf("\n");
  }
}
