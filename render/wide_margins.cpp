/*
 * Places the 256-column view inside a wider field frame and supplies pixels for the columns beyond
 * it. QvWideLayersStep reads the work RAM, drops covered layers and stores the extension and
 * mirrored layers, the mirror origin and the scene in g_frame. The mirror, BG3 blend and backdrop
 * functions read that state, so it has to be set before they are used. Apart from this,
 * QvWideExtGet builds and caches a picture of the location's larger room; its bounds widen the
 * limits in QvWideMargin, and QvWideExtSample reads its pixels. Coverage results and the extension
 * picture are cached by scene and location.
 */
#include "render/wide_margins.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "data/wide_data.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/colour_maths.h"
#include "render/field_picture.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "render/wide_room.h"

// The room layers of the two extension pictures.
static constexpr int32_t kFrontLayers = 0x17;
// Bit n selects room layer n: 0x17 is 1 + 2 + 4 + 16, so layers 0, 1, 2 and 4, and 0x08 is layer
// 3.
static constexpr int32_t kWrapLayers = 0x08;

static QvEnvSwitch g_dx{"QV_WIDE_EXT_DX"};
static QvEnvSwitch g_dxl{"QV_WIDE_EXT_DXL"};
static QvEnvSwitch g_dxr{"QV_WIDE_EXT_DXR"};
static QvEnvSwitch g_dy{"QV_WIDE_EXT_DY"};

// The frame's extension layers and mirror, from the wide-layers step.
struct FrameLayers {
  int32_t ext, mirrored, origin, cameraX;
  const QvScene* scene;
};
static FrameLayers g_frame{};

// Remainder in 0 .. n - 1 for negative a too: with n = 512, -1 gives 511 and -512 gives 0. A
// period of zero or less gives 0 instead of dividing by it.
static int32_t Wrap(int64_t a, int32_t n) {
  if (n <= 0) return 0;
  // Most pixels lie within one period either side: no division.
  if (a >= 0 && a < n) return int32_t(a);
  if (a < 0 && a >= -int64_t(n)) return int32_t(a + n);
  int64_t r = a % n;
  return int32_t(r < 0 ? r + n : r);
}

static int32_t Dx() { return int32_t(QvEnvLong(&g_dx, 0)); }
static int32_t Dxl() { return int32_t(QvEnvLong(&g_dxl, 0)); }
static int32_t Dxr() { return int32_t(QvEnvLong(&g_dxr, 0)); }
static int32_t Dy() { return int32_t(QvEnvLong(&g_dy, 0)); }

void QvWideScrollBounds(const QvFieldScene* fs, int32_t width, int32_t* left, int32_t* right) {
  (void)width;
  int32_t l = kQvWideNoLeft, r = kQvWideNoRight;
  // The subtraction is done in 64 bits so that extreme bounds cannot overflow. A 256-pixel picture
  // with bounds 0 .. 1024 fails the test and keeps the no-limit values.
  if (fs && int64_t(fs->pictureWidth) >= int64_t(fs->boundsRight) - fs->boundsLeft) {
    l = fs->boundsLeft;
    r = fs->boundsRight;
  }
  if (left) *left = l;
  if (right) *right = r;
}

int32_t QvWideMargin(const QvFieldScene* fs, int32_t width, int32_t camera_x) {
  if (width <= 256) return 0;
  int32_t c = (width - 256) / 2;
  if (!fs) return c;
  int32_t L, R;
  QvWideScrollBounds(fs, width, &L, &R);
  if (L == kQvWideNoLeft) return c;
  if (const QvWideExtPicture* pic = QvWideExtGet(fs)) {
    int32_t bl, br;
    QvWideExtBounds(pic, &bl, &br);
    if (bl < L) L = bl;
    if (br > R) R = br;
  }
  int32_t loc = fs->location;
  // These locations hold the 256 view inside their bounds.
  int64_t g0 = loc == 0x06C || loc == 0x106 || loc == 0x107 || loc == 0x15B ? 0 : c;
  // lo and hi are the first and last camera x that keep the whole wide frame in bounds. At width
  // 400, c is 72, and bounds 0 .. 1024 give lo = 72 and hi = 1024 - 72 - 256 = 696. Two locations
  // use a fixed edge instead, which also overrides the extension picture's.
  int64_t lo = loc == 0x1EE ? 0x400 + g0 : g0 + L;
  int64_t hi = (loc == 0x1A7 ? 256 : int64_t(R)) - g0 - 256;
  int64_t wide;
  // Bounds narrower than the frame leave no valid range, so the midpoint is used: 0 .. 256 at
  // width 400 gives lo 72, hi -72 and wide 0.
  if (hi < lo) wide = (lo + hi) >> 1;
  else wide = camera_x < lo ? lo : camera_x > hi ? hi : camera_x;
  // The margin shifts by the distance between the view's camera and the clamped wide one. With lo
  // 72 and hi 696, camera 0 gives margin 0, camera 300 gives the centred 72, and camera 768 gives
  // 72 + 768 - 696 = 144, the largest at width 400.
  int64_t m = int64_t(c) + camera_x - wide;
  return int32_t(m < 0 ? 0 : m > width - 256 ? width - 256 : m);
}

int32_t QvWideMarginStep(void*, const QvFieldScene* fs, int32_t width, int32_t camera_x) {
  return QvWideMargin(fs, width, camera_x);
}

// ---- Covered layers --------------------------------------------------------

// The pass index of a canvas and the layer it draws, front to back.
struct Canvas {
  int32_t pass, bit;
};
static constexpr Canvas kFrontToBack[6] = {
    {kQvPassBg3High, 4}, {kQvPassBg1High, 1}, {kQvPassBg2High, 2},
    {kQvPassBg1Low, 1},  {kQvPassBg2Low, 2},  {kQvPassBg3Low, 4},
};

// The canvas pixel of a pass at world (x, y), wrapped, when the pass has one there.
static bool CoveredAt(const QvSceneLayerSet* set, int32_t pass, int64_t x, int64_t y, size_t* at) {
  const uint8_t* cov = set->coverage[pass];
  int32_t w = set->width[pass], h = set->height[pass];
  // These exits leave *at unset, and a zero coverage byte still sets it, so the offset means
  // something only after a true result. It counts pixels; a colour sits at three times that.
  if (!cov || !set->canvas[pass] || w <= 0 || h <= 0) return false;
  *at = size_t(Wrap(y, h)) * size_t(w) + size_t(Wrap(x, w));
  return cov[*at] != 0;
}

static bool Covers(const QvSceneLayerSet* set, int32_t pass, int64_t x, int64_t y) {
  size_t at = 0;
  return CoveredAt(set, pass, x, y, &at);
}

// Some layer in front of `layer` has a pixel at world (x, y).
static bool FrontCovers(const QvSceneLayerSet* set, int32_t layer, int32_t x, int32_t y, int32_t l2x, int32_t l2y) {
  if (Covers(set, kQvPassBg1Low, x, y) || Covers(set, kQvPassBg1High, x, y)) return true;
  if (layer == kQvWideBg3)
    return Covers(set, kQvPassBg2Low, int64_t(x) + l2x, int64_t(y) + l2y) ||
           Covers(set, kQvPassBg2High, int64_t(x) + l2x, int64_t(y) + l2y);
  return false;
}

struct CoveredCache {
  int32_t valid;
  const QvScene* scene;
  int32_t location, layers, x0, y0, x1, y1;
  const uint8_t* picture;
  int32_t result;
  int32_t hasPoint[2];  // BG2, BG3: the first uncovered point is known
  int32_t pointX[2], pointY[2];
  uint32_t calls;        // calls with only the base picture changed
};
static CoveredCache g_covered{};

// Every 4th pixel of the (at most 2,048-square) bounds; 1 when covered, else
// the first uncovered point is kept.
static int32_t Scan(const QvSceneLayerSet* set, int32_t layer, const QvFieldScene* fs, int32_t l2x, int32_t l2y) {
  int32_t k = layer == kQvWideBg2 ? 0 : 1;
  // Cleared first, because empty bounds return 0 without a point and an old one must not be tested
  // in its place.
  g_covered.hasPoint[k] = 0;
  int64_t xe = fs->boundsRight < int64_t(fs->boundsLeft) + 2048 ? fs->boundsRight : int64_t(fs->boundsLeft) + 2048;
  int64_t ye = fs->boundsBottom < int64_t(fs->boundsTop) + 2048 ? fs->boundsBottom : int64_t(fs->boundsTop) + 2048;
  if (xe <= fs->boundsLeft || ye <= fs->boundsTop) return 0;
  for (int64_t y = fs->boundsTop; y < ye; y += 4) {
    for (int64_t x = fs->boundsLeft; x < xe; x += 4) {
      if (!FrontCovers(set, layer, int32_t(x), int32_t(y), l2x, l2y)) {
        g_covered.hasPoint[k] = 1;
        g_covered.pointX[k] = int32_t(x);
        g_covered.pointY[k] = int32_t(y);
        return 0;
      }
    }
  }
  return 1;
}

int32_t QvWideCoveredLayers(const QvFieldScene* fs, int32_t layers) {
  layers &= kQvWideBg2 | kQvWideBg3;
  if (!fs || !fs->scene || !layers) return 0;
  CoveredCache& c = g_covered;
  // The requested layers are part of the key because a scan refreshes the stored points of only
  // those layers. The base picture is compared separately, since a change of picture alone allows
  // the cheaper check below.
  bool same = c.valid && c.scene == fs->scene && c.location == fs->location && c.layers == layers &&
              c.x0 == fs->boundsLeft && c.y0 == fs->boundsTop && c.x1 == fs->boundsRight && c.y1 == fs->boundsBottom;
  if (same && c.picture == fs->picture) return c.result;
  QvSceneLayerSet set;
  if (!QvSceneLayerSetGet(fs->scene, &set)) return 0;
  int32_t l2x = 0, l2y = 0;
  QvSceneLayerOffsets(fs->scene, &l2x, &l2y, nullptr, nullptr);
  // The short circuit counts only calls whose key matched, and every 64th of those scans in full.
  // In between, a layer found covered is taken as still covered, and an uncovered one is settled
  // by its stored point as long as that point stays uncovered.
  bool full = !same || ++c.calls % 64 == 0;
  int32_t result = 0;
  for (int32_t layer : {kQvWideBg2, kQvWideBg3}) {
    if (!(layers & layer)) continue;
    int32_t k = layer == kQvWideBg2 ? 0 : 1;
    bool covered;
    if (full) {
      covered = Scan(&set, layer, fs, l2x, l2y);
    } else if (c.result & layer) {
      covered = true;
    } else if (c.hasPoint[k] && !FrontCovers(&set, layer, c.pointX[k], c.pointY[k], l2x, l2y)) {
      covered = false;
    } else {
      covered = Scan(&set, layer, fs, l2x, l2y);
    }
    if (covered) result |= layer;
  }
  if (!same) c.calls = 0;
  c.valid = 1;
  c.scene = fs->scene;
  c.location = fs->location;
  c.layers = layers;
  c.x0 = fs->boundsLeft;
  c.y0 = fs->boundsTop;
  c.x1 = fs->boundsRight;
  c.y1 = fs->boundsBottom;
  c.picture = fs->picture;
  c.result = result;
  return result;
}

// ---- Extension and mirrored layers -----------------------------------------

int32_t QvWideExtLayersPick(const QvWram* w) {
  if (!w) return 0;
  uint8_t on = QvWramRead8(w, 0x7E1D36);
  int32_t layers = 0;
  if ((on & 0x02) && !QvWramRead8(w, 0x7E1D37) && !QvWramRead8(w, 0x7E1D38) && !QvWramRead8(w, 0x7E1D26) &&
      !QvWramRead8(w, 0x7E1D27))
    layers |= kQvWideBg2;
  if ((on & 0x04) && !QvWramRead8(w, 0x7E1D39) && !QvWramRead8(w, 0x7E1D3A) && !QvWramRead8(w, 0x7E1D28) &&
      !QvWramRead8(w, 0x7E1D29))
    layers |= kQvWideBg3;
  return layers;
}

int32_t QvWideExtLayers() { return g_frame.ext; }
int32_t QvWideMirroredLayers() { return g_frame.mirrored; }

void QvWideFrameLayersSet(int32_t ext_layers, int32_t mirrored_layers, int32_t origin, int32_t camera_x) {
  g_frame.ext = ext_layers & (kQvWideBg2 | kQvWideBg3);
  g_frame.mirrored = mirrored_layers & (kQvWideBg2 | kQvWideBg3);
  g_frame.origin = origin;
  g_frame.cameraX = camera_x;
}

void QvWideFrameSceneSet(const QvScene* s) { g_frame.scene = s; }
const QvScene* QvWideFrameScene() { return g_frame.scene; }

int QvWideLayersStep(void*, QvFieldPicture* p, const QvFieldPictureFrame* f) {
  QvFieldScene* fs = f ? f->fs : nullptr;
  QvScene* s = fs ? fs->scene : nullptr;
  if (!p || !s || !fs->state || p->width <= 256) {
    // Without this an earlier wide frame's layers would stay mirrored. The scene, if there is one,
    // is told the same.
    QvWideFrameLayersSet(0, 0, 0, 0);
    return s ? QvSceneSetWideExt(s, 0, 0, 0) : 0;
  }
  const QvWram* w = f->wram ? f->wram : fs->state->wram ? fs->state->wram : QvWramGet();
  int32_t ext = (QvWramRead8(w, 0x7E1D36) | QvWramRead8(w, 0x7E1D35)) & (kQvWideBg2 | kQvWideBg3);
  // Only the extension set loses its covered layers; the mirrored set is picked separately and
  // keeps them.
  if (!f->battle) ext &= ~QvWideCoveredLayers(fs, ext);
  int32_t mirrored = QvWideExtLayersPick(w);
  // The world column where a centred 256-column span of the frame begins: cameraX - margin is the
  // frame's left column, and half the surplus width is added. At width 400 with camera 0 and
  // margin 0 it is 72. With a centred margin it equals the camera, and the mirror then leaves the
  // view's own columns unchanged.
  int32_t origin = (p->width - 256) / 2 + p->cameraX - p->margin;
  QvWideFrameLayersSet(ext, mirrored, origin, p->cameraX);
  QvWideFrameSceneSet(s);
  return QvSceneSetWideExt(s, mirrored, p->cameraX, origin);
}

int32_t QvWideMirrorX(int32_t layer, int32_t x) {
  if (!(layer & g_frame.mirrored)) return x;
  // Columns repeat every 512: 256 forward, then 256 reversed. With origin and camera both 300, x =
  // 555 stays 555, x = 556 gives e = 256, folds to 255 and samples 555 again, and x = 299 gives e
  // = 511, folds to 0 and samples 300.
  int32_t e = Wrap(int64_t(x) - g_frame.origin, 512);
  return (e < 256 ? e : 511 - e) + g_frame.cameraX;
}

// ---- Layer pixels ----------------------------------------------------------

static void CanvasRgb(const QvSceneLayerSet* set, int32_t pass, int64_t x, int64_t y, uint8_t rgb[3]) {
  // Has no check for a missing canvas or a zero size, so Covers must have returned true for the
  // same pass and point.
  int32_t w = set->width[pass], h = set->height[pass];
  memcpy(rgb, set->canvas[pass] + 3 * (size_t(Wrap(y, h)) * size_t(w) + size_t(Wrap(x, w))), 3);
}

int32_t QvWideLayerPixel(const QvSceneLayerSet* set, int32_t layers, int32_t x, int32_t y, int32_t bg2_x,
                         int32_t bg2_y, int32_t bg3_x, int32_t bg3_y, uint8_t rgb[3]) {
  if (!set) {
    QvWideBackdropPixel(rgb);
    return 0;
  }
  for (const Canvas& c : kFrontToBack) {
    if (!(c.bit & layers & set->mainLayers)) continue;
    int32_t ox = c.bit == 2 ? bg2_x : bg3_x, oy = c.bit == 2 ? bg2_y : bg3_y;
    // The mirror works in world columns, so it comes before the layer's own offset; adding the
    // offset first would fold at the wrong column.
    int64_t cx = int64_t(QvWideMirrorX(c.bit, x)) + ox, cy = int64_t(y) + oy;
    size_t at = 0;
    if (!CoveredAt(set, c.pass, cx, cy, &at)) continue;
    memcpy(rgb, set->canvas[c.pass] + 3 * at, 3);
    return c.bit;
  }
  memcpy(rgb, set->backdropRgb, 3);
  return 0;
}

// One screen's pixel over BG3: 0 none, else the layer bit it shows.
static int32_t ScreenPixel(const QvSceneLayerSet* set, int32_t screen, int64_t cx, int64_t cy, const uint8_t in[3],
                           uint8_t out[3]) {
  if ((screen & 4) && Covers(set, kQvPassBg3High, cx, cy)) {
    CanvasRgb(set, kQvPassBg3High, cx, cy, out);
    return 4;
  }
  // The incoming pixel stands for BG1 and BG2 together and sits between BG3's high and low passes.
  // A screen showing both reports bit 1, and that is the bit the colour maths test sees.
  if (screen & 3) {
    memcpy(out, in, 3);
    return screen & 1 ? 1 : 2;
  }
  if ((screen & 4) && Covers(set, kQvPassBg3Low, cx, cy)) {
    CanvasRgb(set, kQvPassBg3Low, cx, cy, out);
    return 4;
  }
  return 0;
}

void QvWideBg3Blend(const QvSceneLayerSet* set, int32_t x, int32_t y, int32_t bg3_x, int32_t bg3_y, uint8_t rgb[3]) {
  if (!set || !rgb) return;
  int64_t ox = bg3_x;
  const QvScene* s = g_frame.scene;
  if (s && s->bg3ShiftCount > 0) {
    int64_t k = int64_t(y) - s->bg3ShiftFirst;
    int32_t n = s->bg3ShiftCount < kQvSceneBg3ShiftLines ? s->bg3ShiftCount : kQvSceneBg3ShiftLines;
    if (k >= 0 && k < n) ox += s->bg3Shifts[k];
  }
  int64_t cx = int64_t(QvWideMirrorX(kQvWideBg3, x)) + ox, cy = int64_t(y) + bg3_y;
  uint8_t main_rgb[3], sub_rgb[3];
  // Both screens are resolved into separate buffers before combining, because rgb is the input of
  // each and also the output.
  int32_t main = ScreenPixel(set, set->mainLayers, cx, cy, rgb, main_rgb);
  int32_t sub = ScreenPixel(set, set->subLayers, cx, cy, rgb, sub_rgb);
  QvWideScreensCombine(set, main, main_rgb, sub, sub_rgb, rgb);
}

void QvWideScreensCombine(const QvSceneLayerSet* set, int32_t main, const uint8_t main_rgb[3], int32_t sub,
                          const uint8_t sub_rgb[3], uint8_t rgb[3]) {
  // A sub screen pixel with no main pixel is shown without maths. When neither screen has one, rgb
  // keeps its incoming colour.
  if (!main) {
    if (sub) memcpy(rgb, sub_rgb, 3);
    return;
  }
  if (sub && (main & set->mathsLayers)) {
    for (int i = 0; i < 3; i++) rgb[i] = QvColourMaths(main_rgb[i], sub_rgb[i], set->subtract != 0, set->half != 0);
    return;
  }
  memcpy(rgb, main_rgb, 3);
}

void QvWideBackdropPixel(uint8_t rgb[3]) {
  if (!rgb) return;
  if (g_frame.scene) memcpy(rgb, g_frame.scene->palette, 3);
  else memset(rgb, 0, 3);
}

// ---- Extension picture -----------------------------------------------------

struct ExtCache {
  // Set once a build has been attempted, whatever the outcome. Together with ok at 0 it stops a
  // failing room from being rendered again on each call.
  int32_t tried;
  const QvScene* scene;
  int32_t location;
  int32_t ok;
  QvWideExtPicture pic;
};
static ExtCache g_ext{};

static void ExtFree() {
  free(g_ext.pic.front);
  free(g_ext.pic.frontMask);
  free(g_ext.pic.wrap);
  free(g_ext.pic.wrapMask);
  g_ext = ExtCache{};
}

static int ExtBuild(const QvFieldScene* fs) {
  QvWideRoom room;
  if (fs->location < 0 || fs->location >= kQvWideRooms || !QvWideRoomGet(fs->location, &room)) return 0;
  if (room.width <= 0 || room.height <= 0 || !room.cells) return 0;
  QvWideExtPicture& p = g_ext.pic;
  p.scene = fs->scene;
  p.location = fs->location;
  p.gridWidth = room.width;
  p.gridHeight = room.height;
  // The room's surplus cells are split evenly: a room 32 cells wide with a right bound of 256,
  // which is 16 cells, gives 8 on each side.
  p.side = (room.width - fs->boundsRight / 16) / 2;
  p.x0 = fs->boundsLeft;
  p.x1 = fs->boundsRight;
  size_t cells = size_t(room.width) * size_t(room.height) * kQvWideRoomLayers;
  uint16_t first = 0;
  p.uniform = 1;
  for (size_t i = 0; i < cells; i++) {
    uint16_t v = room.cells[i];
    if (!v) continue;
    if (!first) first = v;
    else if (v != first) p.uniform = 0;
  }
  size_t n = size_t(room.width) * 16 * size_t(room.height) * 16;
  p.front = static_cast<uint8_t*>(calloc(n, 3));
  p.frontMask = static_cast<uint8_t*>(calloc(n, 1));
  p.wrap = static_cast<uint8_t*>(calloc(n, 3));
  p.wrapMask = static_cast<uint8_t*>(calloc(n, 1));
  // Buffers that were allocated stay in g_ext.pic; QvWideExtGet frees them when this returns 0.
  if (!p.front || !p.frontMask || !p.wrap || !p.wrapMask) return 0;
  auto render = [&](int32_t bits, uint8_t* picture, uint8_t* mask) {
    return QvSceneWideRoomRender(fs->scene, room.cells, room.width, room.height, room.tables, room.item_count,
                                 room.item_ids, room.items, room.banks, room.palette, bits, picture, mask);
  };
  return render(kFrontLayers, p.front, p.frontMask) && render(kWrapLayers, p.wrap, p.wrapMask);
}

const QvWideExtPicture* QvWideExtGet(const QvFieldScene* fs) {
  if (!QvOptionsGet()->steam_margins) {
    if (g_ext.tried) ExtFree();
    return nullptr;
  }
  if (!fs || !fs->scene) return nullptr;
  // The returned pointer refers to the cache itself, so it holds only until a call that rebuilds
  // the picture or finds the option off. A change of bounds alone does not rebuild: the picture
  // keeps the x0 and x1 it was built with.
  if (g_ext.tried && g_ext.scene == fs->scene && g_ext.location == fs->location) return g_ext.ok ? &g_ext.pic : nullptr;
  ExtFree();
  g_ext.tried = 1;
  g_ext.scene = fs->scene;
  g_ext.location = fs->location;
  g_ext.ok = ExtBuild(fs);
  // Frees the buffers but keeps tried, scene and location. ExtFree would clear those too, and the
  // failed build would then be repeated.
  if (!g_ext.ok) {
    free(g_ext.pic.front);
    free(g_ext.pic.frontMask);
    free(g_ext.pic.wrap);
    free(g_ext.pic.wrapMask);
    g_ext.pic = QvWideExtPicture{};
  }
  return g_ext.ok ? &g_ext.pic : nullptr;
}

void QvWideExtBounds(const QvWideExtPicture* pic, int32_t* left, int32_t* right) {
  int32_t l = kQvWideNoLeft, r = kQvWideNoRight;
  if (pic) {
    // With x0 = 0, x1 = 256, side 8 and no shifts, the band is -128 .. 384, the 512 columns of a
    // 32-cell grid. Dx moves both edges, Dxl and Dxr one each.
    l = pic->x0 + Dxl() + Dx() - pic->side * 16;
    r = pic->x1 + pic->side * 16 + Dxr() + Dx();
  }
  if (left) *left = l;
  if (right) *right = r;
}

int QvWideExtInside(const QvWideExtPicture* pic, int32_t x) {
  if (!pic) return 0;
  int32_t l, r;
  QvWideExtBounds(pic, &l, &r);
  return l <= x && x < r;
}

void QvWideExtShifts(int32_t* dx, int32_t* dxl, int32_t* dxr, int32_t* dy) {
  if (dx) *dx = Dx();
  if (dxl) *dxl = Dxl();
  if (dxr) *dxr = Dxr();
  if (dy) *dy = Dy();
}

static void PaletteRgb(const QvWideExtPicture* pic, uint8_t index, uint8_t rgb[3]) {
  // The pictures hold colour indices, so reading the palette at each sample lets them follow its
  // changes without a rebuild.
  if (pic->scene && index < kQvSceneColours) memcpy(rgb, pic->scene->palette + 3 * size_t(index), 3);
  else memset(rgb, 0, 3);
}

int32_t QvWideExtSample(const QvWideExtPicture* pic, int32_t x, int32_t y, int32_t bg2_x, int32_t bg2_y,
                        int32_t wrap, uint8_t rgb[3]) {
  if (!pic || !rgb || !QvWideExtInside(pic, x)) return 0;
  int64_t W = int64_t(pic->gridWidth) * 16, H = int64_t(pic->gridHeight) * 16;
  // Shifts are subtracted because moving the picture right means reading further left in it. With
  // side 8 and no shifts, x = -128 reads column 0. Columns left of x0 take the left shift, and the
  // others, those inside the location included, the right one.
  int64_t px = int64_t(x) + pic->side * 16 - (x < pic->x0 ? Dxl() : Dxr()) - Dx();
  int64_t py = int64_t(y) - Dy();
  if (px >= 0 && px < W && py >= 0 && py < H) {
    size_t at = size_t(py) * size_t(W) + size_t(px);
    if (uint8_t v = pic->frontMask[at]) {
      PaletteRgb(pic, pic->front[3 * at], rgb);
      return v;
    }
  }
  if (wrap) {
    // The wrap picture moves with BG2. It repeats vertically every H rows, but a column outside
    // the grid gives nothing. The result is 8 instead of the mask value, which keeps it distinct
    // from the front picture's 1, 2 and 4.
    int64_t wx = px + bg2_x;
    if (wx >= 0 && wx < W && H > 0) {
      size_t at = size_t(Wrap(int64_t(bg2_y) + py, int32_t(H))) * size_t(W) + size_t(wx);
      if (pic->wrapMask[at]) {
        PaletteRgb(pic, pic->wrap[3 * at], rgb);
        return 8;
      }
    }
  }
  return 0;
}

int QvWideExtRange(const QvFieldScene* fs, int32_t* left, int32_t* right) {
  const QvWideExtPicture* pic = QvWideExtGet(fs);
  QvWideExtBounds(pic, left, right);
  return pic ? 1 : 0;
}

// ---- Side rules ------------------------------------------------------------

struct SideRule {
  uint16_t location;
  uint8_t flags;
};
// Flags 3 gives both sides their own fill, and 2 the right side only. Unlisted locations get 0.
// The array size has to grow with each added row, or the table will not compile.
static constexpr SideRule qvWideSideRules[42] = {
    {0x008, 3}, {0x014, 3}, {0x01C, 3}, {0x020, 3}, {0x053, 3}, {0x055, 3}, {0x06B, 3}, {0x071, 3}, {0x085, 3},
    {0x087, 3}, {0x0AC, 3}, {0x0B0, 3}, {0x0F4, 3}, {0x0F5, 3}, {0x0F6, 3}, {0x0F7, 3}, {0x104, 3}, {0x106, 3},
    {0x107, 3}, {0x109, 3}, {0x110, 3}, {0x133, 3}, {0x15D, 3}, {0x16B, 3}, {0x16F, 3}, {0x188, 3}, {0x189, 3},
    {0x18A, 3}, {0x18B, 3}, {0x1A6, 3}, {0x1AD, 3}, {0x1B0, 3}, {0x1BE, 3}, {0x1C1, 3}, {0x1C9, 3}, {0x1CB, 3},
    {0x1D2, 3}, {0x1D3, 3}, {0x1E1, 3}, {0x1EF, 3}, {0x0DD, 2}, {0x16D, 2},
};

int32_t QvWideSideRules(int32_t location) {
  for (const SideRule& r : qvWideSideRules)
    if (r.location == location) return r.flags;
  return 0;
}

void QvWideMarginsTestReset() {
  // Called instead of a plain reset because the cached picture owns four heap buffers.
  ExtFree();
  g_covered = CoveredCache{};
  g_frame = FrameLayers{};
  QvEnvForget(&g_dx);
  QvEnvForget(&g_dxl);
  QvEnvForget(&g_dxr);
  QvEnvForget(&g_dy);
}
