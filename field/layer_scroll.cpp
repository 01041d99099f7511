#include "field/layer_scroll.h"

#include "field/field_camera.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/tilemap_edges.h"
#include "field/tilemap_strips.h"

static QvFieldScrollHooks g_hooks{};

void QvFieldScrollHooksSet(const QvFieldScrollHooks* hooks) { g_hooks = hooks ? *hooks : QvFieldScrollHooks{}; }

void QvFieldScrollTestReset() { QvFieldScrollHooksSet(nullptr); }

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }
static int32_t SRam(const QvWram* w, uint32_t addr) { return QvFieldSByte(QvWramRead8(w, addr)); }
static int32_t SWord(const QvWram* w, uint32_t addr) { return int32_t(int16_t(QvWramRead16(w, addr))); }

namespace {

// Edge flags $1D74-$1D77, by their offset from $1D74.
enum Edge : int { kEdgeBottom = 0, kEdgeTop = 1, kEdgeRight = 2, kEdgeLeft = 3 };

// A signed byte accumulator in 1/16 pixel: whole pixels out (toward zero),
// the remainder kept with the sign of the dividend.
static int32_t TakePixels(QvWram* w, uint32_t accAddr) {
  const int32_t acc = SRam(w, accAddr);
  QvWramWrite8(w, accAddr, uint8_t(acc % 16));
  return acc / 16;
}

// One axis of BG2 or BG3.
struct LayerAxis {
  uint32_t acc;      // sub-pixel accumulator
  uint32_t scroll;   // scroll word in pixels
  uint32_t fine;     // fine position in the 16-pixel tile
  uint32_t countA;   // tile counters of BG2's half-speed mode
  uint32_t countB;
  int forward;       // edge flag of a step right or down
  int back;          // of a step left or up
  uint8_t layerBit;  // 2 BG2, 4 BG3
};

}  // namespace

static void CountersAdd(QvWram* w, const LayerAxis& a, int delta) {
  QvWramWrite8(w, a.countA, uint8_t(Ram(w, a.countA) + delta));
  QvWramWrite8(w, a.countB, uint8_t(Ram(w, a.countB) + delta));
}

// BG2 at half the camera's speed: the fine position counts 0-31 half pixels,
// the tile counters move at each 16-pixel crossing of the 32-step cycle.
static void HalfSpeedAxis(QvWram* w, const LayerAxis& a, int32_t n, uint8_t* flags) {
  uint16_t scroll = QvWramRead16(w, a.scroll);
  uint8_t fine = Ram(w, a.fine);
  for (int32_t i = 0; i < n; i++) {
    if (fine == 31 || fine == 15) {
      CountersAdd(w, a, 1);
      fine = fine == 31 ? 0 : 16;
      flags[a.forward] |= 2;
      scroll = uint16_t(scroll + 1);
    } else {
      fine = uint8_t(fine + 1);
      if ((fine & 1) == 0) scroll = uint16_t(scroll + 1);
    }
  }
  for (int32_t i = 0; i < -n; i++) {
    if (fine == 0 || fine == 16) {
      CountersAdd(w, a, -1);
      fine = fine == 0 ? 31 : 15;
      flags[a.back] |= 2;
    } else {
      fine = uint8_t(fine - 1);
      if ((fine & 1) == 0) scroll = uint16_t(scroll - 1);
    }
  }
  QvWramWrite16(w, a.scroll, scroll);
  QvWramWrite8(w, a.fine, fine);
}

// A layer at the camera's own pixel rate: the scroll word takes n at once and
// the fine position raises an edge at each 8-pixel crossing, unless the layer
// is detached ($1D35), whose tilemap is not refreshed by edges.
static void PlainAxis(QvWram* w, const LayerAxis& a, int32_t n, uint8_t* flags) {
  QvWramWrite16(w, a.scroll, uint16_t(QvWramRead16(w, a.scroll) + n));
  const uint8_t bit = (Ram(w, 0x7E1D35) & a.layerBit) ? 0 : a.layerBit;
  uint8_t fine = Ram(w, a.fine);
  for (int32_t i = 0; i < n; i++) {
    if (fine == 15) {
      fine = 0;
      flags[a.forward] |= bit;
    } else if (fine == 7) {
      fine = 8;
      flags[a.forward] |= bit;
    } else {
      fine = uint8_t(fine + 1);
    }
  }
  for (int32_t i = 0; i < -n; i++) {
    if (fine == 0) {
      fine = 15;
      flags[a.back] |= bit;
    } else if (fine == 8) {
      fine = 7;
      flags[a.back] |= bit;
    } else {
      fine = uint8_t(fine - 1);
    }
  }
  QvWramWrite8(w, a.fine, fine);
}

// BG1 by n pixels along one axis: the scroll word, the fine position and the
// view's tile counters, which move at each 8-pixel crossing (as bytes).
static void CameraAxis(QvWram* w, int32_t n, uint32_t scrollAddr, uint32_t fineAddr, uint32_t lowAddr,
                       uint32_t highAddr, uint32_t forwardFlag, uint32_t backFlag) {
  for (int32_t i = 0; i < n; i++) {
    QvWramWrite16(w, scrollAddr, uint16_t(QvWramRead16(w, scrollAddr) + 1));
    const uint8_t fine = Ram(w, fineAddr);
    if (fine == 15 || fine == 7) {
      QvWramWrite8(w, lowAddr, uint8_t(Ram(w, lowAddr) + 1));
      QvWramWrite8(w, highAddr, uint8_t(Ram(w, highAddr) + 1));
      QvWramWrite8(w, forwardFlag, 1);
    }
    QvWramWrite8(w, fineAddr, fine == 15 ? 0 : uint8_t(fine + 1));
  }
  for (int32_t i = 0; i < -n; i++) {
    QvWramWrite16(w, scrollAddr, uint16_t(QvWramRead16(w, scrollAddr) - 1));
    const uint8_t fine = Ram(w, fineAddr);
    if (fine == 0 || fine == 8) {
      QvWramWrite8(w, highAddr, uint8_t(Ram(w, highAddr) - 1));
      QvWramWrite8(w, lowAddr, uint8_t(Ram(w, lowAddr) - 1));
      QvWramWrite8(w, backFlag, 1);
    }
    QvWramWrite8(w, fineAddr, fine == 0 ? 15 : uint8_t(fine - 1));
  }
}

static void AddTo(QvWram* w, uint32_t addr, uint32_t sum) { QvWramWrite8(w, addr, uint8_t(Ram(w, addr) + sum)); }

void QvFieldLayerScrollStep(QvWram* w) {
  if (!w) return;
  // 1. This frame's steps into the sub-pixel accumulators (bytes, wrapping).
  const uint8_t a = uint8_t(Ram(w, 0x7E1D2E) + Ram(w, 0x7E1D4E));
  const uint8_t b = uint8_t(Ram(w, 0x7E1D30) + Ram(w, 0x7E1D4F));
  const uint8_t apart = Ram(w, 0x7E1D36);  // layers that do not follow the camera
  AddTo(w, 0x7E1D3B, uint32_t(Ram(w, 0x7E1D24)) + a);
  AddTo(w, 0x7E1D3C, uint32_t(Ram(w, 0x7E1D25)) + b);
  AddTo(w, 0x7E1D3D, uint32_t(Ram(w, 0x7E1D37)) + Ram(w, 0x7E1D26) + ((apart & 2) ? 0 : a));
  AddTo(w, 0x7E1D3E, uint32_t(Ram(w, 0x7E1D38)) + Ram(w, 0x7E1D27) + ((apart & 2) ? 0 : b));
  AddTo(w, 0x7E1D3F, uint32_t(Ram(w, 0x7E1D39)) + Ram(w, 0x7E1D28) + ((apart & 4) ? 0 : a));
  AddTo(w, 0x7E1D40, uint32_t(Ram(w, 0x7E1D3A)) + Ram(w, 0x7E1D29) + ((apart & 4) ? 0 : b));

  // 2. BG2 and BG3, gathering their edge flags.
  uint8_t flags[4] = {0, 0, 0, 0};
  static const LayerAxis kAxes[4] = {
      {0x7E1D3D, 0x7E1D8B, 0x7E1D94, 0x7E1D12, 0x7E1D14, kEdgeRight, kEdgeLeft, 2},
      {0x7E1D3E, 0x7E1D8D, 0x7E1D97, 0x7E1D16, 0x7E1D18, kEdgeBottom, kEdgeTop, 2},
      {0x7E1D3F, 0x7E1D8F, 0x7E1D95, 0, 0, kEdgeRight, kEdgeLeft, 4},
      {0x7E1D40, 0x7E1D91, 0x7E1D98, 0, 0, kEdgeBottom, kEdgeTop, 4},
  };
  const bool halfSpeed = (Ram(w, 0x7E0BC9) & 0x80) != 0;
  int32_t n = 0;
  for (int k = 0; k < 4; k++) {
    n = TakePixels(w, kAxes[k].acc);
    if (halfSpeed && k < 2) HalfSpeedAxis(w, kAxes[k], n, flags);
    else PlainAxis(w, kAxes[k], n, flags);
  }
  // The window tables' wave phase follows BG3 down, 4 a pixel.
  QvWramWrite8(w, 0x7E1DFB, uint8_t(Ram(w, 0x7E1DFB) + 4 * n));

  // 3. BG1's whole pixels.
  const int32_t nx = TakePixels(w, 0x7E1D3B);
  const int32_t ny = TakePixels(w, 0x7E1D3C);

  // 4. Timed layer speeds run out.
  if (const uint8_t left = Ram(w, 0x7E1D4D)) {
    QvWramWrite8(w, 0x7E1D4D, uint8_t(left - 1));
    if (left == 1)
      for (uint32_t addr = 0x7E1D24; addr <= 0x7E1D29; addr++) QvWramWrite8(w, addr, 0);
  }

  // 5. The camera, with the edge flags of this frame.
  for (uint32_t addr = 0x7E1D74; addr <= 0x7E1D77; addr++) QvWramWrite8(w, addr, 0);
  CameraAxis(w, nx, 0x7E1D87, 0x7E1D93, 0x7E1D0A, 0x7E1D0C, 0x7E1D76, 0x7E1D77);
  CameraAxis(w, ny, 0x7E1D89, 0x7E1D96, 0x7E1D0E, 0x7E1D10, 0x7E1D74, 0x7E1D75);

  // 6. The edges of all three layers are refreshed together.
  for (int i = 0; i < 4; i++) QvWramWrite8(w, 0x7E1D74 + uint32_t(i), Ram(w, 0x7E1D74 + uint32_t(i)) | flags[i]);
  QvFieldEdgeBuild(w);
  QvFieldEdgeUpload(w);
}

int32_t QvFieldLayerScrollLatched(const QvFieldState* s, const QvWram* w, uint32_t scrollAddr, uint32_t latchedAddr,
                                  uint32_t bg1Addr, uint32_t gateAddr) {
  if (!s || !w) return 0;
  const bool tables =
      g_hooks.windowTablesInUse ? g_hooks.windowTablesInUse(g_hooks.user) != 0 : QvFieldWindowTablesInUse() != 0;
  const uint8_t sel = Ram(w, 0x7E0153);
  if (s->wram == w && tables && QvFieldFrameLegs() && !(sel & 0x80) && Ram(w, gateAddr) == 0) {
    // The window tables latch each layer's scroll at the top of the frame;
    // BG1 is taken live and the others keep their latched distance from it.
    const uint32_t buffer = (sel & 0x0F) ? 4 : 0;
    const uint32_t bg1Latched = 0x7F0000 + uint16_t((bg1Addr & 0xFFFF) - 0x087F);
    return SWord(w, bg1Addr) + SWord(w, latchedAddr + buffer) - SWord(w, bg1Latched + buffer);
  }
  return SWord(w, scrollAddr);
}

void QvFieldLayerOffsets(const QvFieldState* s, const QvWram* w, int32_t* bg2x, int32_t* bg2y, int32_t* bg3x,
                         int32_t* bg3y) {
  int32_t out[4] = {0, 0, 0, 0};
  if (s && w) {
    const int32_t a = QvFieldLayerScrollLatched(s, w, 0x7E1D8B, 0x7F1510, 0x7E1D87, 0x7E1DFD);
    const int32_t b = QvFieldLayerScrollLatched(s, w, 0x7E1D8D, 0x7F1512, 0x7E1D89, 0x7E1DFD);
    const int32_t c = QvFieldLayerScrollLatched(s, w, 0x7E1D8F, 0x7F1518, 0x7E1D87, 0x7E1DF9);
    const int32_t d = QvFieldLayerScrollLatched(s, w, 0x7E1D91, 0x7F151A, 0x7E1D89, 0x7E1DF9);
    const int32_t e = SWord(w, 0x7E1D87), f = SWord(w, 0x7E1D89);
    int32_t m = 0, l = 0;
    QvFieldScrollPixelsOf(w, &m, &l);
    const int32_t* base = s->layerBase;
    const uint8_t detached = Ram(w, 0x7E1D35);
    if (!(detached & 2) && (Ram(w, 0x7E0BC9) & 0x80)) {
      // Half speed: BG2 is placed on its own 16-pixel grid under the camera.
      out[0] = ((((base[0] - e + m) >> 4) & 0xFE) * 8) - m + a;
      out[1] = (((base[1] - f + l) >> 4) * 8) - l + b;
    } else {
      out[0] = a - ((detached & 2) ? m : e - base[0]);
      out[1] = b - ((detached & 2) ? l : f - base[1]);
    }
    out[2] = c - ((detached & 4) ? m : e - base[2]);
    out[3] = d - ((detached & 4) ? l : f - base[3]);
  }
  if (bg2x) *bg2x = out[0];
  if (bg2y) *bg2y = out[1];
  if (bg3x) *bg3x = out[2];
  if (bg3y) *bg3y = out[3];
}

void QvFieldLayerOffsetsGet(const QvFieldState* s, int32_t* bg2x, int32_t* bg2y, int32_t* bg3x, int32_t* bg3y) {
  QvFieldLayerOffsets(s, s ? s->wram : nullptr, bg2x, bg2y, bg3x, bg3y);
}

void QvFieldLayerOriginReset(QvFieldState* s, int layer) {
  if (!s || !s->wram || layer < 0 || layer > 2) return;
  QvWram* w = s->wram;
  const int32_t e = SWord(w, 0x7E1D87), f = SWord(w, 0x7E1D89);
  int32_t* base = s->layerBase;
  if (layer == 0) {
    base[0] -= e;
    base[2] -= e;
    base[1] -= f;
    base[3] -= f;
  } else {
    base[2 * (layer - 1)] = e;
    base[2 * (layer - 1) + 1] = f;
  }
  const uint32_t k = uint32_t(layer);
  QvWramWrite16(w, 0x7E1D99 + 2 * k, 0);
  QvWramWrite16(w, 0x7E1D87 + 4 * k, 0);
  QvWramWrite16(w, 0x7E1D89 + 4 * k, 0);
  QvFieldEdgeDescs(w);
}

int32_t QvFieldLayerRebuild(QvWram* w, int layer) {
  if (!w || layer < 0 || layer > 2) return 0;
  return QvFieldLayerBuild(w, layer);
}

void QvFieldTilemapAddrSwap(QvWram* w) {
  if (!w) return;
  const uint16_t bg1 = QvWramRead16(w, 0x7E1D7C);
  QvWramWrite16(w, 0x7E1D7C, QvWramRead16(w, 0x7E1D82));
  QvWramWrite16(w, 0x7E1D82, bg1);
}

void QvFieldTilemapUpload(QvWram* w, uint32_t addrWord) {
  if (!w) return;
  // The buffer at $7E:C800; nothing goes out without a video-memory sink.
  QvFieldTilemapSend(w, QvWramRead16(w, addrWord), 2048);
}
