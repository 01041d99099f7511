/*
 * Acts on the run's work RAM at frames picked by environment switches: it saves a state file,
 * checks that a save and a load bring the image back, or pokes single bytes. The frame loop enters
 * through QvRunStateFrames and QvRunPokes, which compare run->frame with the chosen number and act
 * on an exact match. The poke parsers take a work RAM and a text, so they need no run.
 */
#include "run/state_round_trip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/hash.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "run/debug_keys.h"
#include "run/frame_loop.h"
#include "run/run_record.h"

static QvEnvSwitch g_swSaveAt{"QV_SAVESTATE_AT"};
static QvEnvSwitch g_swSavePath{"QV_SAVESTATE"};
static QvEnvSwitch g_swRoundTrip{"QV_STATEROUNDTRIP"};
static QvEnvSwitch g_swPokeList{"QV_POKEWRAM_LIST"};
static QvEnvSwitch g_swPokeAt{"QV_POKEWRAM_AT"};
static QvEnvSwitch g_swPoke{"QV_POKEWRAM"};

// The loaded location's work RAM comes first; without one the pokes go to whatever QvWramGet
// gives.
static QvWram* RunWram(const QvRun* run) {
  return run->field && run->field->wram ? run->field->wram : QvWramGet();
}

static uint32_t ImageHash(const QvWram* w) { return QvFnv1a32(w->bytes, kQvWramSize); }

static void SaveAtFrame(QvRun* run, int32_t frame) {
  const char* path = QvEnvValue(&g_swSavePath);
  if (!path || !*path) path = kQvDebugStateLatest;
  const QvDebugCallerBlock block = QvDebugCallerOf(run);
  const int ok = QvDebugStateWrite(run->field, path, &block);
  QvNote("[savestate] frame %d -> %s: %s\n", int(frame), path, ok ? "ok" : "FAIL");
}

// Save, poison 135 bytes 977 apart, load: the image must come back whole.
static void RoundTrip(QvRun* run, int32_t frame) {
  QvWram* w = run->field->wram;
  if (!w) return;
  // The reference hash is taken before the save, so a save that changed the image would also show
  // as a difference.
  const uint32_t h0 = ImageHash(w);
  const QvDebugCallerBlock block = QvDebugCallerOf(run);
  const int saved = QvDebugStateWrite(run->field, kQvRoundTripFile, &block);
  // The last index is 134 * 977 = 130,918, inside the 131,072 bytes. XOR with a non-zero value
  // changes each byte it touches, whatever it held.
  for (uint32_t i = 0; i < 135; i++) w->bytes[i * 977] ^= 0x5A;
  const uint32_t h1 = ImageHash(w);
  QvDebugCallerBlock loaded{};
  const int r = QvDebugStateRead(run->field, kQvRoundTripFile, &loaded);
  const uint32_t h2 = ImageHash(w);
  printf("stateroundtrip: f%d save=%s poisoned=%s load=%d image=%s player=(%g,%g)\n", int(frame),
         saved ? "ok" : "FAIL", h1 == h0 ? "NO" : "yes", r, h2 == h0 ? "MATCH" : "DIFFER", loaded.leadX,
         loaded.leadY);
  fflush(stdout);
  remove(kQvRoundTripFile);
  // The report is the run's result: a state that did not come back fails it.
  QvFrameLoopEndAfterFrame(run, saved && r && h2 == h0 ? 0 : 1);
}

void QvRunStateFrames(QvRun* run) {
  if (!run || !run->field) return;
  const int32_t frame = int32_t(run->frame);
  // The save comes before the round trip, so with both on one frame it never writes an image that
  // a failed load left poisoned.
  if (QvEnvSet(&g_swSaveAt) && QvEnvLong(&g_swSaveAt, -1) == frame) SaveAtFrame(run, frame);
  if (QvEnvSet(&g_swRoundTrip) && QvEnvLong(&g_swRoundTrip, -1) == frame) RoundTrip(run, frame);
}

static int IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Hex digits from p (at least one); 0 when there are none.
static int ReadHex(const char*& p, uint32_t* out) {
  uint32_t v = 0;
  int digits = 0;
  while (IsHex(*p)) {
    const uint32_t d = uint32_t(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
    // Once another shift would lose the top digit, the value sticks at the maximum. Without this
    // the address 100000001 would wrap to 1 and poke offset 1.
    v = v > 0x0FFFFFFFu ? 0xFFFFFFFFu : (v << 4) | d;  // too long for any address: ignored below
    digits++;
    p++;
  }
  *out = v;
  return digits > 0;
}

int32_t QvRunPokePairs(QvWram* w, const char* text, int print) {
  if (!w || !text) return 0;
  int32_t written = 0;
  const char* p = text;
  while (*p && *p != ';') {
    const char* q = p;
    uint32_t addr = 0, value = 0;
    // q stays where parsing stopped, and the skip loop below goes on from there.
    const int ok = ReadHex(q, &addr) && *q == '=' && (q++, ReadHex(q, &value));
    if (ok) {
      // The marker lies outside the work RAM, so an address in neither range fails the test below.
      // 7E0163 becomes offset $0163.
      uint32_t offset = 0xFFFFFFFFu;
      if (addr < kQvWramSize) offset = addr;
      else if (addr >= kQvWramBase && addr < kQvWramEnd) offset = addr - kQvWramBase;
      if (offset < kQvWramSize) {
        w->bytes[offset] = uint8_t(value);
        written++;
        if (print) printf("pokewram: %05lX = %02lX\n", (unsigned long)offset, (unsigned long)(value & 0xFF));
      }
    }
    // The rest of this pair, whatever it holds, then the next one.
    while (*q && *q != ',' && *q != ';') q++;
    if (*q == ',') q++;
    p = q;
  }
  return written;
}

int32_t QvRunPokeList(QvWram* w, const char* list, int32_t frame) {
  if (!w || !list) return 0;
  int32_t written = 0;
  const char* p = list;
  while (*p) {
    char* end = nullptr;
    const long f = strtol(p, &end, 10);
    // end == p means that no number was read. The pair parser stops at ';' by itself, so it can be
    // handed the rest of the list.
    if (end != p && *end == ':' && f == frame) written += QvRunPokePairs(w, end + 1, 0);
    const char* semi = strchr(p, ';');
    if (!semi) break;
    p = semi + 1;
  }
  return written;
}

void QvRunPokes(QvRun* run) {
  if (!run) return;
  const int32_t frame = int32_t(run->frame);
  QvWram* w = RunWram(run);
  if (QvEnvSet(&g_swPokeList)) QvRunPokeList(w, QvEnvValue(&g_swPokeList), frame);
  // This runs after the list, so on a shared frame and address its value is the one that stays.
  if (QvEnvSet(&g_swPoke) && QvEnvLong(&g_swPokeAt, 1) == frame) QvRunPokePairs(w, QvEnvValue(&g_swPoke), 1);
}

void QvRunStateRoundTripTestReset() {
  QvEnvForget(&g_swSaveAt);
  QvEnvForget(&g_swSavePath);
  QvEnvForget(&g_swRoundTrip);
  QvEnvForget(&g_swPokeList);
  QvEnvForget(&g_swPokeAt);
  QvEnvForget(&g_swPoke);
}
