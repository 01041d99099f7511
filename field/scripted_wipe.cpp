#include "field/scripted_wipe.h"

#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/ahead_read.h"
#include "field/field_state.h"
#include "field/wipe_routines.h"
#include "field/wram.h"

static QvEnvSwitch g_traceSw{"QV_WIPETRACE"};
// The fallback message of a wipe routine that cannot run, said once a run.
static bool g_fallbackSaid = false;

void QvFieldWipeTestReset() {
  g_fallbackSaid = false;
  QvEnvForget(&g_traceSw);
}

int32_t QvFieldWipeStateBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof g_fallbackSaid);
  if (!buffer) return size;
  if (save) memcpy(buffer, &g_fallbackSaid, sizeof g_fallbackSaid);
  else memcpy(&g_fallbackSaid, buffer, sizeof g_fallbackSaid);
  return size;
}

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }
static void Poke(QvWram* w, uint32_t addr, uint32_t v) { QvWramWrite8(w, addr, v); }

// The wipe window off: the window shadows and the wipe-in-progress bit.
static void WipeWindowOff(QvWram* w) {
  Poke(w, 0x7F1522, 0);
  Poke(w, 0x7F1523, 0);
  Poke(w, 0x7E0BD9, 0);
  Poke(w, 0x7E0BDA, 0);
  Poke(w, 0x7E0BDB, 0);
  Poke(w, 0x7E0BDD, 0);
  Poke(w, 0x7E0128, Ram(w, 0x7E0128) & ~0x80u);
}

int QvFieldWipeOp(QvFieldState* s, int sub) {
  if (!s || !s->wram) return 1;
  if (sub < 0x92 || sub > 0x95) return 1;
  QvWram* w = s->wram;
  const uint32_t tick = QvFieldEngineGet()->tick;
  const bool trace = QvEnvOn(&g_traceSw);
  if (trace)
    QvNote("wipe: t%d op FF %02X $0139=%02X $0350=%02X $0351=%02X $0153=%02X frz=%d ldf=%d\n", int(tick), sub,
           Ram(w, 0x7E0139), Ram(w, 0x7E0350), Ram(w, 0x7E0351), Ram(w, 0x7E0153), s->frameHeld, s->suspended);
  const int k = sub - 0x92;
  const uint8_t mode = Ram(w, 0x7E0139);
  if (mode == 0) {
    // A wipe still counting from an earlier op is waited out first.
    if (Ram(w, 0x7E0350) != 0) return 0;
    static const uint8_t kWipeMode[4] = {1, 2, 1, 2};
    static const uint8_t kDirection[4] = {0, 1, 3, 2};
    Poke(w, 0x7E0351, 0);
    Poke(w, 0x7E0350, kWipeMode[k]);
    Poke(w, 0x7E0352, 0xC8);  // the tables at $7F:17C8
    Poke(w, 0x7E0353, 0x17);
    Poke(w, 0x7E0354, 0x7F);
    Poke(w, 0x7E0139, 3);
    Poke(w, 0x7E013C, kDirection[k]);
    return 0;
  }
  if (mode != 3 || Ram(w, 0x7E0350) != 0) return 0;
  if (sub >= 0x94) {
    // These wipes leave the screen dark.
    Poke(w, 0x7E0119, 0);
    s->brightness = 0;
    Poke(w, 0x7E0139, 0);
  } else {
    Poke(w, 0x7E0139, 0);
    WipeWindowOff(w);
  }
  if (trace)
    QvNote("wipe: t%d op FF %02X complete $0119=%02X $0128=%02X\n", int(tick), sub, Ram(w, 0x7E0119),
           Ram(w, 0x7E0128));
  return 1;
}

// Without the game's routine the wipe still lasts its 32 frames: the first
// frame fills the working table plainly (0 for mode 1, $FF else). c is the
// step counter from before the refused call, which may have advanced it
// already (a bank it cannot address is found after its first-step set-up).
static void PlainCount(QvWram* w, uint8_t c) {
  if (c == 0) {
    const uint32_t bank = 0x7E + (Ram(w, 0x7E0354) & 1u);
    const uint16_t start = uint16_t((Ram(w, 0x7E0353) << 8 | Ram(w, 0x7E0352)) + 0x1C0);
    const uint8_t fill = Ram(w, 0x7E0350) == 1 ? 0x00 : 0xFF;
    for (uint32_t i = 0; i < 224; i++) Poke(w, bank << 16 | uint16_t(start + i), fill);
    Poke(w, 0x7E0351, 1);
  } else if (c + 1 < 32) {
    Poke(w, 0x7E0351, c + 1u);
  } else {
    Poke(w, 0x7E0351, 0);
    Poke(w, 0x7E0350, 0);
  }
}

void QvFieldWipeStep(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  if (Ram(w, 0x7E0139) != 3) return;
  if (Ram(w, 0x7E0350) != 0) {
    Poke(w, 0x7F1522, 0x17);
    Poke(w, 0x7F1523, 0x17);
    Poke(w, 0x7E0BD9, 0x88);
    Poke(w, 0x7E0BDA, 0x88);
    Poke(w, 0x7E0BDB, 0x88);
    Poke(w, 0x7E0BDC, 0);
    Poke(w, 0x7E0BDD, 0xFF);
    const QvFieldEngine* e = QvFieldEngineGet();
    const uint8_t count = Ram(w, 0x7E0351);
    // C3/01E4 with X = 4; its random step reads the low work RAM, which bank
    // $7E addresses. The prediction frame keeps the seed trace quiet.
    const int r = e->runAhead ? QvRenderWipeStepTraced(e->rom, e->romLen, w, 4, 0x7E)
                              : QvRenderWipeStep(e->rom, e->romLen, w, 4, 0x7E);
    if (r != 0) {
      if (!g_fallbackSaid) {
        g_fallbackSaid = true;
        QvNote("wipe: C3/01E4 not run (%s, r=%d) -- the count is kept, the tables are not stepped%s",
               e->rom ? "a bank it cannot address" : "no ROM image", r, "\n");
      }
      PlainCount(w, count);
    }
    Poke(w, 0x7E0128, Ram(w, 0x7E0128) | 0x80u);
    Poke(w, 0x7E0119, 15);
    s->brightness = 15;
  }
  if (Ram(w, 0x7E0350) == 0 && Ram(w, 0x7E013C) < 2) WipeWindowOff(w);
}

int QvFieldWipeLine(const QvWram* w, const QvWram* t, int buffer, int line, int32_t* left, int32_t* right) {
  if (!w || !t) return 0;
  if (!(QvFieldAhead7FRead(w, 0x1522) & 0x17) || !(Ram(w, 0x7E0BD9) & 0x88)) return 0;
  int32_t i = line - 1;
  i = i < 0 ? 0 : i > 211 ? 211 : i;
  const uint8_t v = Ram(t, (buffer == 1 ? 0x7F18A8u : 0x7F17C8u) + uint32_t(i));
  int32_t l, r;
  if (Ram(w, 0x7E013C) & 1) {
    l = Ram(w, 0x7E0BDC);
    r = v;
  } else {
    l = v;
    r = Ram(w, 0x7E0BDD);
  }
  if (left) *left = l;
  if (right) *right = r;
  return 1;
}

int QvFieldWipeOpHook(void*, QvFieldState* s, int wipe) { return QvFieldWipeOp(s, wipe); }
