// The screen shake: two channels (A at $CCB0, B at $CCB8) that draw a new
// random sample every few frames and walk their amplitude toward a target;
// the routing byte $CCC0 sends each channel to the layer words it shakes.
#include <cstdio>

#include "base/env_switch.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/scroll_lines.h"

namespace {

// Eight bytes a channel: active, sample, sample counter and period, amplitude counter and period,
// amplitude, target. B follows A directly, and the routing byte follows B.
constexpr uint32_t kChannelA = 0xCCB0, kChannelB = 0xCCB8, kRouting = 0xCCC0;

QvEnvSwitch g_swTrace{"QV_BATTLE_SHAKETRACE"};

// One channel a frame on; its value, or -1 when it stands (inactive, or its
// amplitude ran out this frame and its words keep their last value).
int32_t Step(QvWram* w, const QvBattleRomView& rom, uint32_t p, int32_t direction, const uint32_t words[3]) {
  // An idle channel clears its three words every frame, because the scroll sums add them whether
  // or not a shake runs; without this the last offset would stay on the layers.
  if (!QvBattleRd8(w, p)) {
    for (int k = 0; k < 3; k++) QvBattleWr16(w, words[k], 0);
    return -1;
  }
  const uint8_t counter = uint8_t(QvBattleRd8(w, p + 2) + 1);
  QvBattleWr8(w, p + 2, counter);
  if (counter == QvBattleRd8(w, p + 3)) {
    QvBattleWr8(w, p + 2, 0);
    // A passes -1 and offsets by its own period, B by a fixed 64, so they normally draw different
    // samples. With period 4 and $007C at 0x10, A reads entry 0x15 and B entry 0x51; the mask
    // keeps the index within 256 entries.
    const uint32_t n = direction < 0 ? counter : uint32_t(direction);
    QvBattleWr8(w, p + 1, QvBattleRomAt8(rom, int32_t(0x00FE00 + ((n + QvBattleRd8(w, 0x007C) + 1) & 0xFF))));
  }
  const uint8_t ampCounter = uint8_t(QvBattleRd8(w, p + 4) + 1);
  QvBattleWr8(w, p + 4, ampCounter);
  if (ampCounter == QvBattleRd8(w, p + 5)) {
    QvBattleWr8(w, p + 4, 0);
    const uint8_t amp = QvBattleRd8(w, p + 6), target = QvBattleRd8(w, p + 7);
    if (target < amp) {
      QvBattleWr8(w, p + 6, uint8_t(amp - 1));
      // Only the step from 1 to 0 ends a channel. With a target above 0 the amplitude settles
      // there and the shake runs until it is stopped or set up again.
      if (amp == 1) {
        QvBattleWr8(w, p, 0);
        return -1;
      }
    } else if (target > amp) {
      QvBattleWr8(w, p + 6, uint8_t(amp + 1));
    }
  }
  // Amplitude 8 with sample 0xC0 gives 1536 >> 8 = 6. The result cannot be negative, which leaves
  // -1 free to mean no value.
  return (QvBattleRd8(w, p + 6) * QvBattleRd8(w, p + 1)) >> 8;
}

void Route(QvWram* w, int32_t value, uint8_t routing, const uint8_t bits[3], const uint32_t words[3]) {
  if (value < 0) return;
  for (int k = 0; k < 3; k++)
    if (routing & bits[k]) QvBattleWr16(w, words[k], uint16_t(value & 0xFF));
}

void Bytes(QvWram* w, uint32_t from, int32_t count) {
  for (int32_t k = 0; k < count; k++) fprintf(stderr, "%02X", unsigned(QvBattleRd8(w, from + uint32_t(k))));
}

}  // namespace

void QvBfxShakeStep(QvBattleContext* ctx) {
  QvBattleRomView rom{};
  if (!ctx || !ctx->wram || !QvBattleRomViewGet(&rom)) return;
  QvWram* w = ctx->wram;
  // A owns each layer's horizontal word and B its vertical one; the routing bits go in such pairs
  // from layer 1 at the top down to layer 3.
  static constexpr uint32_t kWordsA[3] = {0xCCA4, 0xCCA8, 0xCCAC}, kWordsB[3] = {0xCCA6, 0xCCAA, 0xCCAE};
  static constexpr uint8_t kBitsA[3] = {0x80, 0x20, 0x08}, kBitsB[3] = {0x40, 0x10, 0x04};
  const int32_t a = Step(w, rom, kChannelA, -1, kWordsA);
  const int32_t b = Step(w, rom, kChannelB, 64, kWordsB);
  const uint8_t routing = QvBattleRd8(w, kRouting);
  Route(w, a, routing, kBitsA, kWordsA);
  Route(w, b, routing, kBitsB, kWordsB);
}

void QvBfxShakeSetup(QvWram* w, const QvBattleRomView* rom) {
  if (!w || !rom || !rom->bytes) return;
  const uint8_t a = QvBattleRd8(w, 0x0055), b = QvBattleRd8(w, 0x0056), c = QvBattleRd8(w, 0x0057);
  const uint8_t d = QvBattleRd8(w, 0x0054);
  // Control 0x4D splits into active 1, sample period entry 3 and amplitude period entry 2;
  // amplitude byte 0x80 starts at 8 and fades to 0. The old sample at p + 1 stays in use until the
  // first period has passed.
  auto channel = [&](uint32_t p, uint8_t ctl, uint8_t ampByte) {
    QvBattleWr8(w, p + 0, ctl & 3);
    QvBattleWr8(w, p + 2, 0);
    QvBattleWr8(w, p + 3, QvBattleRomAt8(*rom, 0x11F69C + ((ctl >> 2) & 7)));
    QvBattleWr8(w, p + 4, 0);
    QvBattleWr8(w, p + 5, QvBattleRomAt8(*rom, 0x11F6A4 + (ctl >> 5)));
    QvBattleWr8(w, p + 6, ampByte >> 4);
    QvBattleWr8(w, p + 7, ampByte & 0x0F);
  };
  channel(kChannelA, d, a);
  channel(kChannelB, b, c);
  QvBattleWr8(w, kRouting, QvBattleRomAt8(*rom, 0x11F6B0 + (b & 3)) | QvBattleRomAt8(*rom, 0x11F6AC + (d & 3)));
}

// The layer words keep their last offsets here; the next step finds both channels off and clears
// them.
void QvBfxShakeStop(QvWram* w) {
  if (!w) return;
  QvBattleWr8(w, kChannelA, 0);
  QvBattleWr8(w, kChannelB, 0);
  QvBattleWr8(w, kRouting, 0);
}

void QvBfxShakeTrace(QvBattleContext* ctx) {
  if (!QvEnvOn(&g_swTrace) || !ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  auto b = [w](uint32_t off) { return unsigned(QvBattleRd8(w, off)); };
  fprintf(stderr, "shake f%d CCA4=", int(ctx->frame));
  Bytes(w, 0xCCA4, 12);
  fprintf(stderr, " CCB0=");
  Bytes(w, 0xCCB0, 17);
  fprintf(stderr, " BC89=%02X%02X%02X%02X BD09=%02X%02X%02X%02X BD89=%02X%02X%02X%02X", b(0xBC89), b(0xBC8A),
          b(0xBC8B), b(0xBC8C), b(0xBD09), b(0xBD0A), b(0xBD0B), b(0xBD0C), b(0xBD89), b(0xBD8A), b(0xBD8B), b(0xBD8C));
  fprintf(stderr, " CA5A=");
  Bytes(w, 0xCA5A, 8);
  fprintf(stderr, " CA92=%02X 007C=%02X CA32=%02X CA35=%02X%02X", b(0xCA92), b(0x007C), b(0xCA32), b(0xCA35), b(0xCA36));
  fprintf(stderr, " 0580=");
  Bytes(w, 0x0580, 48);
  fprintf(stderr, " CD3C=%02X", b(0xCD3C));
  fprintf(stderr, " CA42=%02X CA45=%02X%02X CA6A=", b(0xCA42), b(0xCA45), b(0xCA46));
  Bytes(w, 0xCA6A, 8);
  fprintf(stderr, " BB05=");
  Bytes(w, 0xBB05, 16);
  fprintf(stderr, " BD8B=%02X%02X\n", b(0xBD8B), b(0xBD8C));
}

void QvBfxShakeTraceTestReset() { QvEnvForget(&g_swTrace); }
