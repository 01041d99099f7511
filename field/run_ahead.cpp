#include "field/run_ahead.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "data/vram_sink.h"
#include "field/engine_snapshot.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/tilemap_strips.h"
#include "field/trace_mute.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "oracle/census_mask.h"

// The layer bytes of the trace lines, in their order: TM TS TMW TSW, then
// the four screen bases SC0-3.
static constexpr uint32_t kLayerBytes[8] = {0x7F1520, 0x7F1521, 0x7F1522, 0x7F1523,
                                            0x7F14F0, 0x7F14F1, 0x7F14F2, 0x7F14F3};

namespace {
struct Ahead {
  // Allocated once, kept for the process.
  QvWram* image;          // the copy the predicted tick runs on
  QvFieldState* state;    // the copy of the live record
  uint8_t* snapshot;      // kQvFieldEngineSnapshotMax bytes
  uint8_t* handlers;      // the ported handlers' values and the strip state
  const QvWram* heldFor;  // the live image whose prediction is held
  int recorded;           // predicted[] holds the last prediction's layer bytes
  uint8_t predicted[8];
  int32_t counter;
};
}  // namespace
static Ahead g_ahead{};
static QvEnvSwitch g_traceSw{"QV_HDMAAHEADTRACE"};

static bool TraceOn() {
  const char* v = QvEnvValue(&g_traceSw);
  return v && v[0] && v[0] != '0';
}

// The handlers' block, the strip state and the current strip, one after the
// other.
static int32_t HandlersSize() {
  return QvVmPortStateBlock(nullptr, 0) + QvFieldStripStateBlock(nullptr, 0) + QvFieldStripCursorBlock(nullptr, 0);
}

static void HandlersBlock(uint8_t* b, int save) {
  int32_t at = QvVmPortStateBlock(b, save);
  at += QvFieldStripStateBlock(b + at, save);
  QvFieldStripCursorBlock(b + at, save);
}

static bool BuffersMade() {
  if (!g_ahead.image) g_ahead.image = static_cast<QvWram*>(malloc(sizeof(QvWram)));
  if (!g_ahead.state) g_ahead.state = static_cast<QvFieldState*>(malloc(sizeof(QvFieldState)));
  if (!g_ahead.snapshot) g_ahead.snapshot = static_cast<uint8_t*>(malloc(size_t(kQvFieldEngineSnapshotMax)));
  return g_ahead.image && g_ahead.state && g_ahead.snapshot;
}

// " %02X/%02X" for each layer byte: first, then second.
static void Pairs(char* out, size_t cap, const uint8_t* first, const uint8_t* second) {
  size_t at = 0;
  out[0] = 0;
  for (int i = 0; i < 8 && at < cap; i++)
    at += size_t(snprintf(out + at, cap - at, " %02X/%02X", first[i], second[i]));
}

static void LayerBytes(const QvWram* w, uint8_t* out) {
  for (int i = 0; i < 8; i++) out[i] = QvWramRead8(w, kLayerBytes[i]);
}

static void NoWrite(void*, uint32_t, const uint8_t*, int32_t) {}

const uint8_t* QvFieldAheadPrediction(const QvWram* live) {
  if (!live || live != g_ahead.heldFor || !g_ahead.image) return nullptr;
  return g_ahead.image->bytes + 0x10000u;
}

// A dropped prediction is no prediction the next frame can miss either.
void QvFieldRunAheadDrop() {
  g_ahead.heldFor = nullptr;
  g_ahead.recorded = 0;
}

void QvFieldRunAheadTestReset() {
  g_ahead.heldFor = nullptr;
  g_ahead.recorded = 0;
  g_ahead.counter = 0;
  QvEnvForget(&g_traceSw);
}

void QvFieldRunAhead(QvFieldState* s) {
  const bool trace = TraceOn();
  char pairs[8 * 8 + 1];
  if (trace && g_ahead.recorded && s && s->wram) {
    uint8_t live[8];
    LayerBytes(s->wram, live);
    if (memcmp(live, g_ahead.predicted, sizeof live) != 0) {
      Pairs(pairs, sizeof pairs, g_ahead.predicted, live);
      QvNote("hdmaahead t%d MISS (pred/real TM TS TMW TSW SC0-3):%s\n", int(g_ahead.counter), pairs);
    }
  }
  g_ahead.counter++;
  g_ahead.heldFor = nullptr;
  g_ahead.recorded = 0;
  if (!s || !s->wram || s->exitRequest || s->exitLatched || QvFieldPhase(s) == 3) return;
  if (!BuffersMade()) return;

  memcpy(g_ahead.image, s->wram, sizeof(QvWram));
  memcpy(g_ahead.state, s, sizeof(QvFieldState));
  QvFieldState* copy = g_ahead.state;
  copy->wram = g_ahead.image;
  copy->ownsWram = 0;
  // No new buttons in the predicted frame ($00F0 and $00F6). Stored straight
  // into the copy: the census mask is still on here, and these are no writes
  // of the game's.
  memset(g_ahead.image->bytes + 0x00F0, 0, 2);
  memset(g_ahead.image->bytes + 0x00F6, 0, 2);

  if (QvFieldEngineSnapshot(nullptr, 0) > kQvFieldEngineSnapshotMax) return;
  if (!g_ahead.handlers) g_ahead.handlers = static_cast<uint8_t*>(malloc(size_t(HandlersSize())));
  if (!g_ahead.handlers) return;
  QvFieldEngineSnapshot(g_ahead.snapshot, 1);
  HandlersBlock(g_ahead.handlers, 1);

  const QvVramSink sink = *QvVramSinkCurrent();
  const QvVramSink none{NoWrite, nullptr};
  QvVramSinkInstall(&none);
  const int censusOn = qvCensusWriteMask.on;
  qvCensusWriteMask.on = 0;
  uint8_t tail[2] = {0, 0};
  if (s->script) memcpy(tail, s->script + kQvRegroupTailAt + 1, sizeof tail);

  QvFieldEngine* e = QvFieldEngineGet();
  QvFieldTraceMute(1);
  e->runAhead = 1;
  e->runAheadPosted = 0;
  QvFieldTick(copy);
  const bool stopped = e->runAheadPosted != 0;
  e->runAhead = 0;
  e->runAheadPosted = 0;
  QvVramSinkInstall(&sink);
  qvCensusWriteMask.on = censusOn;
  QvFieldTraceMute(0);
  if (s->script) memcpy(s->script + kQvRegroupTailAt + 1, tail, sizeof tail);

  HandlersBlock(g_ahead.handlers, 0);
  QvFieldEngineSnapshot(g_ahead.snapshot, 0);
  g_ahead.heldFor = s->wram;

  if (!trace) return;
  uint8_t live[8];
  LayerBytes(g_ahead.image, g_ahead.predicted);
  LayerBytes(s->wram, live);
  g_ahead.recorded = 1;
  if (memcmp(live, g_ahead.predicted, sizeof live) == 0 && !stopped) return;
  Pairs(pairs, sizeof pairs, live, g_ahead.predicted);
  QvNote("hdmaahead t%d%s (live/ahead TM TS TMW TSW SC0-3):%s\n", int(g_ahead.counter), stopped ? " STOP-SND" : "",
         pairs);
}
