/*
 * Keeps the world module's single set of hook slots and its one walk context, and supplies the
 * functions that run the leader's walk and post the pass's sound. The context must be filled
 * before a walk entry point is called. Both entry points share one step, which takes restart
 * requests, decides control, reads the action buttons, moves the walk and scrolls the camera by
 * the distance moved. The new position then goes into the leader's slot and the work RAM.
 */
#include "world/world_hooks.h"

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "audio/sound_post.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "field/window_shapes.h"
#include "field/wram.h"
#include "host/options.h"
#include "world/world.h"
#include "world/world_services.h"
#include "world/world_stream.h"

static QvWorldHooks g_hooks{};
static QvWorldHookContext g_context{};

void QvWorldSetFarHook(QvWorldFarFn fn) { g_hooks.far = fn; }
void QvWorldSetPassHook(QvWorldPassFn fn) { g_hooks.pass = fn; }
void QvWorldSetInputHook(QvWorldInputFn fn, void* context) {
  g_hooks.input = fn;
  g_hooks.inputContext = context;
}
void QvWorldSetWindowHook(QvWorldWindowFn fn) { g_hooks.window = fn; }
void QvWorldSetRom(const uint8_t* rom, int32_t size) {
  // Pointer and size are emptied together: a null image gets size 0, and a size of 0 or less gets
  // a null pointer.
  g_hooks.rom = size > 0 ? rom : nullptr;
  g_hooks.romSize = rom && size > 0 ? size : 0;
}
const QvWorldHooks* QvWorldHooksGet() { return &g_hooks; }
const uint8_t* QvWorldRom(int32_t* len) {
  if (len) *len = g_hooks.romSize;
  return g_hooks.rom;
}
QvWorldFarFn QvWorldFarHook() { return g_hooks.far; }
void QvWorldHooksReset() {
  g_hooks = QvWorldHooks{};
  g_context = QvWorldHookContext{};
}

void QvWorldFarIris(QvWram* w, int32_t variant, int32_t, void*) { QvFieldIrisBuild(w, uint8_t(variant)); }

QvWorldHookContext* QvWorldHookContextGet() { return &g_context; }

static constexpr uint32_t kBank7E = 0x7E0000;
static uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, kBank7E | a); }
static uint16_t Rd16(const QvWram* w, uint32_t a) { return QvWramRead16(w, kBank7E | a); }
static void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, kBank7E | a, v); }
static void Wr16(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite16(w, kBank7E | a, v); }

// A restart puts the walk back at the lead's position ($0283/$0285), ready.
static void WalkRestart(QvWorldWalk* walk, const QvWram* w) {
  walk->x = walk->targetX = Rd16(w, 0x0283);
  walk->y = walk->targetY = Rd16(w, 0x0285);
  walk->stepX = walk->stepY = 0;
  walk->state = 1;
}

// The walk's steps 2-9. exitAllowed null: the hook's own form (the context's
// out flag, $027C = 3, a scroll of both layers); else the frame's form.
static void LeaderStep(QvWorldHookContext* c, int32_t* exitAllowed) {
  QvWorld* world = c->world;
  QvWram* w = world->wram;
  QvWorldWalk* walk = &world->walk;
  // Requests are cleared as they are taken, before control is decided, so the walk goes on from
  // the restart position in this same frame.
  if (c->restart && *c->restart) {
    *c->restart = 0;
    WalkRestart(walk, w);
  }
  if (c->restartLeader && *c->restartLeader) {
    *c->restartLeader = 0;
    WalkRestart(walk, w);
    const uint32_t slot = QvWorldLeaderSlot(w);
    Wr16(w, slot + 20, walk->x);
    Wr16(w, slot + 24, walk->y);
    QvWorldLeaderRefresh(w);
  }
  const int32_t control = Rd(w, 0x027C) == 1 && !c->transition && !c->menu && !c->entryCountdown;
  c->leaderControl = control;
  int32_t up = control && c->up, down = control && c->down, left = control && c->left,
          right = control && c->right;
  // Read before the walk moves, so buttons count only between steps and a press in mid-step is
  // ignored here.
  const int32_t wasReady = walk->state == 1;
  if (wasReady && control) {
    const uint8_t action = Rd(w, 0x00F8);
    QvWorldExit exit{};
    if ((action & 0x80) && world->exitUnderLeader >= 0) {
      if (exitAllowed) *exitAllowed = 1;
      else c->exitLooked = 1;
      // Only the hook's form writes $027C here, and only for locations below $1F0. The directions
      // are dropped so that no new step starts in the frame of the change.
      if (!exitAllowed && c->entryAllowed && QvWorldExitRead(w, uint16_t(world->exitUnderLeader), &exit) &&
          exit.location < 0x1F0) {
        Wr(w, 0x027C, 3);
        up = down = left = right = 0;
      }
    } else if (Rd16(w, 0x00F8) != 0 && !(action & 0x40)) {
      // Bit 0 needs a story byte above 72 and otherwise falls through to bit 2: an action byte of
      // 5 writes 6 when the story byte is 72, but 9 when it is 73.
      if ((action & 1) && QvWramRead8(w, 0x7F0000) > 72) {
        Wr(w, 0x027C, 9);
        up = down = left = right = 0;
      } else if (action & 4) {
        Wr(w, 0x027C, 6);
        up = down = left = right = 0;
      }
    }
  }
  const uint8_t before = walk->state;
  int32_t stepX = 0, stepY = 0;
  QvWorldLeaderWalk(walk, w, up, down, left, right, &stepX, &stepY);
  if (exitAllowed) QvWorldStreamStep(&world->stream, &world->camera, w, stepX, stepY);
  else QvWorldScrollPair(&world->stream, &world->camera, w, stepX, stepY);
  Wr16(w, 0x00E3, world->stream.tileX[0]);
  Wr16(w, 0x00E5, world->stream.tileX[1]);
  Wr16(w, 0x00E7, world->stream.tileY[0]);
  Wr16(w, 0x00E9, world->stream.tileY[1]);
  // With several directions held the first in this order wins, so up and left together give 0; -1
  // means none.
  const int32_t d = up ? 0 : down ? 1 : left ? 2 : right ? 3 : -1;
  // Blocked means that a direction was asked for in the ready state and the walk neither left that
  // state nor moved.
  const int32_t blocked = wasReady && control && d >= 0 && walk->state == 1 && stepX == 0 && stepY == 0;
  const uint32_t slot = QvWorldLeaderSlot(w);
  Wr16(w, slot + 20, walk->x);
  Wr16(w, slot + 24, walk->y);
  Wr(w, slot + 2, walk->state);
  QvWorldLeaderPose(w, control ? d : -2, before, blocked);
  // State 2 before and 1 after means that a step ended in this frame, so the trail and tile flags
  // are updated once per step and not while idle.
  if (before == 2 && walk->state == 1) {
    QvWorldLeaderTrail(w);
    QvWorldLeaderTileFlags(w);
  }
  world->leaderFacing = uint16_t(Rd(w, slot + 40) & 3);
  world->lastWalkState = walk->state;
  Wr16(w, 0x0283, walk->x);
  Wr16(w, 0x0285, walk->y);
  Wr(w, 0x0102, walk->x / 8);
  Wr(w, 0x0103, walk->y / 8);
}

void QvWorldHookLeader(void* context) {
  QvWorldHookContext* c = static_cast<QvWorldHookContext*>(context);
  if (!c || !c->world || !c->world->wram || c->hold) return;
  LeaderStep(c, nullptr);
}

void QvWorldLeaderStep(QvWorldHookContext* c, int32_t* exitAllowed) {
  // Takes the place of a null pointer, because a null inside LeaderStep would select the hook's
  // form and its write to $027C.
  static int32_t unused;
  if (!c || !c->world || !c->world->wram || c->hold) return;
  LeaderStep(c, exitAllowed ? exitAllowed : &unused);
}

static QvEnvSwitch g_mailTraceSw{"QV_MAILTRACE"};
static QvEnvSwitch g_sndTraceSw{"QV_SNDTRACE"};

int32_t QvWorldHookPassPost(QvWram* w) {
  QvAudioHost* host = QvSoundHostGet();
  if (!w || !host) return 0;
  uint8_t* wram = QvWramBytes(w);
  if (QvEnvOn(&g_mailTraceSw))
    QvNote("mailtrace   ENTRY staged $1E00=%02X %02X %02X %02X (song %02X) -- C2/2F0F in the world's pass\n",
           Rd(w, 0x1E00), Rd(w, 0x1E01), Rd(w, 0x1E02), Rd(w, 0x1E03), Rd(w, 0x02AE));
  const int timed = QvAudioRuleOn();
  if (timed) {
    QvAudioSetVblankTiming(&host->call, 0, 0);
    if (Rd(w, 0x004A) == 0) QvAudioSetHdma(&host->call, wram, 1, 0, 1, -1);
  }
  QvAudioSetStartLine(&host->call, 225);
  QvAudioPost(host, wram);
  int32_t nmis = 0;
  QvAudioLastCost(&host->call, &nmis, nullptr, nullptr);
  if (QvEnvOn(&g_mailTraceSw))
    QvNote("mailtrace   ENTRY posted -> $1E00=%02X (00 = the driver consumed it)\n", Rd(w, 0x1E00));
  // Timing and HDMA are set again only if they were changed above; the start line is changed and
  // set again at each post.
  if (timed) {
    QvAudioSetVblankTiming(&host->call, 4224, 4224);
    QvAudioSetHdma(&host->call, nullptr, 0, 0, 0, -1);
  }
  QvAudioSetStartLine(&host->call, 12);
  if (QvEnvOn(&g_sndTraceSw)) QvNote("[snd] world pass JSL: %d NMI(s) crossed\n", int(nmis));
  // The post happens either way; instant sound only makes the returned count 0.
  return QvOptionsSoundInstant() ? 0 : nmis;
}
