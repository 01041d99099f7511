// The effect layer's pixels that wait for the sprites: the mode codes the
// line rasteriser left, and the colour maths and clipping of the sprites on
// effect lines.
#include "battle_draw/effect_layer.h"

#include <cstdlib>
#include <cstring>

#include "battle/battle_context.h"
#include "battle_draw/line_raster.h"

namespace {

constexpr int32_t kCols = kQvBfxPlaneColumns;
constexpr int32_t kLines = kQvBfxPlaneLines;
constexpr uint8_t kNoSprite = 0xFF;

// Allocated zeroed by the first QvBfxPlanesGet and kept for the process. The two drawing passes
// read the pointer directly, so until then they do nothing.
QvBfxPlanes* g_planes = nullptr;
// Borrowed pointers: nothing here copies or frees them, so the pictures must outlive the passes
// that read them.
const uint8_t* g_layers[2] = {nullptr, nullptr};
const uint8_t* g_objectPlane = nullptr;

void Channels(uint32_t word, uint8_t c[3]) { c[0] = word & 31, c[1] = (word >> 5) & 31, c[2] = (word >> 10) & 31; }

void FromPixel(const uint8_t* px, uint8_t c[3]) { c[0] = px[0] >> 3, c[1] = px[1] >> 3, c[2] = px[2] >> 3; }

// The top bits repeat at the bottom so that full scale stays full: 31 gives 255, 16 gives 132, 0
// gives 0.
uint8_t Widen(int32_t v) { return uint8_t(v << 3 | v >> 2); }

// The effect colour with the operand into the frame pixel.
void Put(uint8_t* px, const uint8_t e[3], const uint8_t op[3], bool subtract, bool halve) {
  for (int32_t ch = 0; ch < 3; ch++) {
    int32_t v = subtract ? e[ch] - op[ch] : e[ch] + op[ch];
    // Halving comes before the clamp, so an average keeps its range: 20 + 24 = 44 halves to 22,
    // where clamping first would give 15.
    if (halve) v >>= 1;
    px[ch] = Widen(v < 0 ? 0 : v > 31 ? 31 : v);
  }
}

}  // namespace

QvBfxPlanes* QvBfxPlanesGet() {
  // A failed allocation returns null and is tried again on the next call.
  if (!g_planes) g_planes = static_cast<QvBfxPlanes*>(calloc(1, sizeof(QvBfxPlanes)));
  return g_planes;
}

void QvBfxFrameBufferSet(int32_t slot, const uint8_t* picture) {
  if (slot == 1 || slot == 2) g_layers[slot - 1] = picture;
}

const uint8_t* QvBfxFrameBuffer(int32_t slot) { return slot == 1 || slot == 2 ? g_layers[slot - 1] : nullptr; }

void QvBfxMaskSet(const uint8_t* objectPlane) { g_objectPlane = objectPlane; }

// Must run before QvBfxObjectsDraw, which skips pixels by the mode codes this pass rewrites. It is
// meant for one run per set of codes: a priority-0 sprite's pixel ends as Front, and a second run
// would copy the line picture over it.
void QvBfxLayerComposite(uint8_t* frame, int32_t width, int32_t height, const uint8_t* linesPicture,
                         const uint8_t* ids, const uint8_t* maskPlane) {
  QvBfxPlanes* planes = g_planes;
  if (!frame || !linesPicture || !ids || !planes || width <= 0 || width > kCols || height <= 0 || height > kLines)
    return;
  for (int32_t y = 0; y < height; y++) {
    for (int32_t x = 0; x < width; x++) {
      // The planes keep a stride of 256 whatever the frame's width, while the frame, line picture,
      // ids and masks are packed at width.
      const size_t p = size_t(y) * kCols + size_t(x), i = size_t(y) * size_t(width) + size_t(x);
      const uint8_t mode = planes->mode[p];
      if (!mode) continue;
      uint8_t* px = frame + 3 * i;
      const uint8_t* lines = linesPicture + 3 * i;
      const uint32_t flags = planes->flags[p];
      const bool subtract = flags & kQvBfxFlagSubtract, half = flags & kQvBfxFlagHalf;
      uint8_t e[3], fix[3], op[3];
      Channels(flags, e);
      Channels(flags >> 17, fix);
      const bool sprite = maskPlane && maskPlane[i] != kNoSprite;
      // Without an object plane every sprite counts as priority 3, so it beats both layers and
      // takes no effect colour.
      const int32_t spritePri = g_objectPlane ? g_objectPlane[i] & 3 : 3;
      bool halve = half;
      // The fixed colour standing in for a missing operand also cancels halving, so the effect
      // keeps its full strength there.
      auto fixed = [&]() {
        memcpy(op, fix, 3);
        halve = false;
      };
      switch (mode) {
        case kQvBfxModeFront:
          memcpy(px, lines, 3);
          continue;
        case kQvBfxModeSameSub:
          // The backdrop where no sprite drew takes the fixed colour.
          if ((ids[i] & 3) == 0 && !memcmp(px, lines, 3)) fixed();
          else FromPixel(px, op);
          break;
        case kQvBfxModeObjSub:
          if (!sprite) fixed();
          else FromPixel(px, op);
          break;
        case kQvBfxModeLayer1:
        case kQvBfxModeLayer2: {
          const uint8_t* layer = g_layers[mode - kQvBfxModeLayer1];
          // Layer pictures are 256 wide, so a narrower frame leaves these pixels as they are.
          if (width != kCols || !layer) continue;
          const uint8_t* lp = layer + 4 * p;
          const uint8_t f = lp[3];
          if (f & kQvBfxLayerDrew) {
            bool useLayer;
            if (sprite) {
              // A priority layer pixel covers sprites of priority 0-2, a plain one only 0-1.
              useLayer = (f & kQvBfxLayerPriority) ? spritePri < 3 : spritePri < 2;
            } else {
              const bool mainBg = f & kQvBfxLayerMainBg, pri = f & kQvBfxLayerPriority,
                         fg = f & kQvBfxLayerForeground;
              // With no sprite, the layer wins over an empty main plane or when it alone has
              // priority. If only the foreground bit is set the frame pixel wins, and if the two
              // bits agree BG1 wins.
              if (!mainBg || (pri && !fg)) useLayer = true;
              else if (pri != fg) useLayer = false;
              else useLayer = (f & kQvBfxLayerIsBg1) != 0;
            }
            FromPixel(useLayer ? lp : px, op);
          } else if (!sprite && !(f & kQvBfxLayerMainBg)) {
            fixed();
          } else {
            FromPixel(px, op);
          }
          break;
        }
        default: {
          // The effect colour goes only onto priority-0 sprites.
          if (!sprite || spritePri != 0) {
            // Clearing the code hands the pixel back to QvBfxObjectsDraw, which may still clip or
            // blend the sprite.
            planes->mode[p] = kQvBfxModeNone;
            continue;
          }
          // Any non-zero code keeps QvBfxObjectsDraw from applying colour maths to this sprite
          // pixel a second time.
          planes->mode[p] = kQvBfxModeFront;
          if (mode == kQvBfxModeEffect) {
            px[0] = Widen(e[0]), px[1] = Widen(e[1]), px[2] = Widen(e[2]);
            continue;
          }
          if (mode == kQvBfxModeEffectFix) memcpy(op, fix, 3);
          else FromPixel(px, op);
          break;
        }
      }
      Put(px, e, op, subtract, halve);
    }
  }
}

int64_t QvBfxObjectsDraw(uint8_t* frame, int32_t width, int32_t height, const uint8_t* maskPlane,
                         const QvBattleContext* ctx) {
  QvBfxPlanes* planes = g_planes;
  if (!frame || !maskPlane || !ctx || !planes || width <= 0 || width > kCols || height <= 0 || height > kLines)
    return 0;
  const QvBfxWindowSel s = QvBfxWindowSelOf(ctx);
  // The colour window's four select bits are the high nibble of wobj; BG3's are the low nibble of
  // w34.
  const uint8_t colSel = s.wobj >> 4, colLog = (s.objlog >> 2) & 3;
  const uint8_t bg3Sel = s.w34 & 15, bg3Log = (s.bglog >> 4) & 3;
  int64_t changed = 0;
  for (int32_t y = 0; y < height; y++) {
    const QvBfxLineEntry* l = &planes->lines[y];
    // A cgwsel above 63 has a clip code in its top two bits; with neither that nor the object
    // maths bit, the line cannot change.
    if (!l->valid || !(l->cgwsel > 63 || (l->cgadsub & 0x10))) continue;
    const bool addSub = l->cgwsel & 2, subtract = l->cgadsub & 0x80, half = l->cgadsub & 0x40;
    const int32_t clip = (l->cgwsel >> 6) & 3, prevent = (l->cgwsel >> 4) & 3;
    const uint8_t* w = l->window;
    for (int32_t x = 0; x < width; x++) {
      const size_t p = size_t(y) * kCols + size_t(x), i = size_t(y) * size_t(width) + size_t(x);
      const uint8_t mask = maskPlane[i];
      if (mask == kNoSprite || planes->mode[p]) continue;
      uint8_t* px = frame + 3 * i;
      uint8_t was[3], c[3];
      FromPixel(px, was);
      memcpy(c, was, 3);
      const bool inside = QvBfxWindowTest(colSel & 2, colSel & 1, colSel & 8, colSel & 4, colLog, x, w[0], w[1],
                                          w[2], w[3]) != 0;
      // Clip and prevent share one code: 1 acts outside the window, 2 inside, 3 everywhere.
      // Clipping to black precedes the maths, so an operand can still be added onto the black.
      if (clip == 3 || (clip == 2 && inside) || (clip == 1 && !inside)) c[0] = c[1] = c[2] = 0;
      const bool prevented = prevent == 3 || (prevent == 2 && inside) || (prevent == 1 && !inside);
      if ((l->cgadsub & 0x10) && (mask & 4) && !prevented) {
        uint8_t op[3] = {l->fix[0], l->fix[1], l->fix[2]};
        bool fixStood = true;
        if (addSub && (l->ts & 4)) {
          const bool masked = (l->tsw & 4) && QvBfxWindowTest(bg3Sel & 2, bg3Sel & 1, bg3Sel & 8, bg3Sel & 4, bg3Log,
                                                              x, w[0], w[1], w[2], w[3]);
          // Index 0 is a transparent or window-masked BG3 pixel, and the fixed colour then stays
          // as the operand.
          const int32_t q = masked ? 0 : QvBfxBg3PixelIndex(ctx, x, y + 1, l->bg3sc, 0, 0, l->bg3Tile16);
          if (q) {
            const uint16_t word = uint16_t(ctx->palette[2 * q] | ctx->palette[2 * q + 1] << 8);
            op[0] = word & 31, op[1] = (word >> 5) & 31, op[2] = (word >> 10) & 31;
            fixStood = false;
          }
        }
        for (int32_t ch = 0; ch < 3; ch++) {
          int32_t v = subtract ? c[ch] - op[ch] : c[ch] + op[ch];
          // Halving is dropped only when BG3 was asked for and the fixed colour stood in: 10 + 6
          // gives 16 there, but 8 with addSub clear.
          if (half && !(addSub && fixStood)) v >>= 1;
          c[ch] = uint8_t(v < 0 ? 0 : v > 31 ? 31 : v);
        }
      }
      // Compared at five bits, so an unchanged pixel keeps its exact bytes and is not counted.
      if (!memcmp(c, was, 3)) continue;
      px[0] = Widen(c[0]), px[1] = Widen(c[1]), px[2] = Widen(c[2]);
      changed++;
    }
  }
  return changed;
}

void QvBfxLayerTestReset() {
  // The planes are cleared but stay allocated, so pointers from QvBfxPlanesGet remain valid.
  if (g_planes) memset(g_planes, 0, sizeof *g_planes);
  g_layers[0] = g_layers[1] = nullptr;
  g_objectPlane = nullptr;
}
