#include "battle_draw/battle_compose.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_context.h"
#include "battle/battle_module.h"
#include "battle/effect_layers.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/effect_layer.h"
#include "battle_draw/hud_panel.h"
#include "battle_draw/line_raster.h"
#include "battle_draw/object_depth.h"
#include "battle_draw/shadows_popups.h"
#include "battle_draw/sprite_line_limit.h"
#include "data/rom_image.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/wram.h"
#include "render/band_shift.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "render/wide_margins.h"
#include "render/window_bakes.h"

namespace {

constexpr int32_t kLines = kQvBattleComposeLines;
constexpr int32_t kCols = kQvBattleComposeColumns;
constexpr size_t kRow = size_t(kCols) * 3;
constexpr size_t kFrameBytes = size_t(kLines) * kRow;

QvBattleComposed* g_planes = nullptr;
QvBattleComposeHooks g_hooks{};
// The snapshot's copy of the context the drawing reads (too large for the stack).
QvBattleContext* g_snap = nullptr;
uint8_t g_coverage[kLines * kCols];

QvEnvSwitch g_swNoFg{"QV_NOFG"};
QvEnvSwitch g_swPrio{"QV_BATTLE_PRIOTRACE"};
QvEnvSwitch g_swObjMath{"QV_BATTLE_OBJMATHTRACE"};

// Row r of the scroll table serves picture line min(r + N, 223).
const int16_t* ScrollRow(const QvBattleComposeRun* run, int32_t line) {
  static const int16_t kNone[4] = {0, 0, 0, 0};
  if (!run->lineScroll) return kNone;
  const int32_t at = line < 0 ? 0 : line > kLines - 1 ? kLines - 1 : line;
  return run->lineScroll[at];
}

// The table row a wide line takes: the line itself, or with the search on the
// nearest line of class 3, the first step toward the screen's centre.
int32_t WideRow(const QvBattleComposeRun* run, int32_t line) {
  if (!run->wideLineSearch || !run->lineClass || run->lineClass[line] == 3) return line;
  const int32_t toward = line < kLines / 2 ? 1 : -1;
  for (int32_t step = 1; step <= kLines; step++) {
    const int32_t a = line + toward * step, b = line - toward * step;
    if (a >= 0 && a < kLines && run->lineClass[a] == 3) return a;
    if (b >= 0 && b < kLines && run->lineClass[b] == 3) return b;
  }
  return line;
}

// Step 6's sampling of one world pixel by rule 1: the scene inside the wide
// scroll bounds, the extension layers, the backdrop or black outside them.
struct WideSampler {
  const QvFieldScene* fs;
  const QvWideExtPicture* ext;
  QvSceneLayerSet set;
  int32_t extLayers;
  int32_t left, right;
  const uint8_t* mainPlane;  // of the scene picture's size, or null
  int32_t bg2x, bg2y, bg3x, bg3y;

  int32_t Rule1(int32_t x, int32_t y, uint8_t rgb[3]) const {
    const bool inside = left <= kQvWideNoLeft || (x >= left && x < right);
    if (inside) {
      const int32_t px = QvSceneWrap(x, fs->pictureWidth), py = QvSceneWrap(y, fs->pictureHeight);
      const size_t at = size_t(py) * size_t(fs->pictureWidth) + size_t(px);
      memcpy(rgb, fs->picture + 3 * at, 3);
      return mainPlane ? mainPlane[at] : 0;
    }
    if (extLayers) return QvWideLayerPixel(&set, extLayers, x, y, bg2x, bg2y, bg3x, bg3y, rgb);
    if (ext) QvWideBackdropPixel(rgb);
    else rgb[0] = rgb[1] = rgb[2] = 0;
    return 0;
  }

  int32_t Sample(int32_t x, int32_t y, uint8_t rgb[3]) const {
    const bool inScene = x >= fs->boundsLeft && x < fs->boundsRight;
    if (!ext || inScene || (ext->uniform && left <= kQvWideNoLeft)) return Rule1(x, y, rgb);
    if (extLayers & kQvWideBg2) {
      const int32_t id = QvWideLayerPixel(&set, kQvWideBg2, x, y, bg2x, bg2y, bg3x, bg3y, rgb);
      if (id) return id;
    }
    const int32_t mask = QvWideExtSample(ext, x, y, bg2x, bg2y, (extLayers & kQvWideBg2) ? 0 : 1, rgb);
    if (!mask) return Rule1(x, y, rgb);
    if (extLayers & kQvWideBg3) QvWideBg3Blend(&set, x, y, bg3x, bg3y, rgb);
    if (!mainPlane) return mask == 8 ? 2 : 1;
    const int32_t nx = x < fs->boundsLeft ? fs->boundsLeft : fs->boundsRight - 1;
    const int32_t px = QvSceneWrap(nx, fs->pictureWidth), py = QvSceneWrap(y, fs->pictureHeight);
    return mainPlane[size_t(py) * size_t(fs->pictureWidth) + size_t(px)];
  }
};

// Step 6: the battle's own canvas of W columns, in picture lines.
void WideCanvas(const QvBattleComposeRun* run, const QvFieldScene* fs, QvBattleComposed* c, int32_t width,
                int32_t flashLevel, int32_t flashScale, const QvWram* w) {
  WideSampler ws{};
  ws.fs = fs;
  QvWideScrollBounds(fs, width, &ws.left, &ws.right);
  const int32_t m = QvWideMargin(fs, width, run->cameraX);
  ws.ext = QvWideExtGet(fs);
  QvScene* s = fs->scene;
  if (ws.left > kQvWideNoLeft && s && QvSceneLayerSetGet(s, &ws.set)) ws.extLayers = QvWideExtLayers();
  if (s) {
    QvSceneLayerOffsets(s, &ws.bg2x, &ws.bg2y, &ws.bg3x, &ws.bg3y);
    QvWideFrameSceneSet(s);
    int32_t mw = 0, mh = 0;
    const uint8_t* plane = QvSceneMainPlane(s, &mw, &mh);
    if (plane && mw == fs->pictureWidth && mh == fs->pictureHeight) ws.mainPlane = plane;
  }
  c->canvasWidth = width;
  c->canvasMargin = m;
  const bool noLimit = ws.left <= kQvWideNoLeft;
  const bool uniformNoLimit = ws.ext && ws.ext->uniform && noLimit;
  for (int32_t line = 0; line < kLines; line++) {
    const int32_t r = WideRow(run, line);
    const int16_t* row = run->lineScroll ? run->lineScroll[r] : nullptr;
    const int32_t bx = row ? row[0] : 0, by = row ? row[1] : 0;
    c->lineBg1[line][0] = int16_t(bx);
    c->lineBg1[line][1] = int16_t(by);
    c->lineBorrowed[line] = r != line ? 1 : 0;
    const int32_t y = run->cameraY + line + by;
    uint8_t* out = c->canvas + 3 * size_t(line) * size_t(width);
    uint8_t* ids = c->canvasIds + size_t(line) * size_t(width);
    const int32_t x0 = run->cameraX - m + bx;
    const int32_t py = QvSceneWrap(y, fs->pictureHeight);
    const uint8_t* pictureRow = fs->picture + 3 * size_t(py) * size_t(fs->pictureWidth);
    const uint8_t* planeRow = ws.mainPlane ? ws.mainPlane + size_t(py) * size_t(fs->pictureWidth) : nullptr;
    for (int32_t k = 0; k < width;) {
      const int32_t x = x0 + k;
      // A stretch the scene picture gives by rule 1 is copied a run of the
      // picture's row at a time; everything else is sampled pixel by pixel.
      const bool inside = noLimit || (x >= ws.left && x < ws.right);
      const bool rule1 = !ws.ext || uniformNoLimit || (x >= fs->boundsLeft && x < fs->boundsRight);
      if (!inside && !ws.ext && !ws.extLayers) {
        // Black up to the bounds, or to the end past them.
        const int64_t end = x < ws.left ? std::min<int64_t>(width, int64_t(ws.left) - x0) : width;
        memset(out + 3 * k, 0, 3 * size_t(end - k));
        memset(ids + k, 0, size_t(end - k));
        k = int32_t(end);
        continue;
      }
      if (!inside || !rule1) {
        ids[k] = uint8_t(ws.Sample(x, y, out + 3 * k));
        k++;
        continue;
      }
      int64_t end = width;
      if (!noLimit) end = std::min<int64_t>(end, int64_t(ws.right) - x0);
      if (ws.ext && !uniformNoLimit) end = std::min<int64_t>(end, int64_t(fs->boundsRight) - x0);
      for (int32_t px = QvSceneWrap(x, fs->pictureWidth); k < end; px = 0) {
        const int32_t count = int32_t(std::min<int64_t>(end - k, fs->pictureWidth - px));
        memcpy(out + 3 * k, pictureRow + 3 * px, 3 * size_t(count));
        if (planeRow) memcpy(ids + k, planeRow + px, size_t(count));
        else memset(ids + k, 0, size_t(count));
        k += count;
      }
    }
  }
  // The mosaic's blocks line up with the view's column 0.
  if (!run->transitionOnly && c->mosaicLines > 0)
    QvBattleMosaicApply(c->canvas, width, m, c->mosaicSizes, c->mosaicRows, nullptr, c->canvasSnap);
  // A centred view's columns are the frame's in the presented wide frame:
  // the line effects run only on the columns beside it.
  if (!run->transitionOnly && c->effectLinesRan && c->effectLinesShown != 0) {
    if (m == (width - kCols) / 2) QvBfxLinesRasterAltSides(c->canvas, width, kLines, c->canvasIds, w, run->ctx, m);
    else QvBfxLinesRasterAlt(c->canvas, width, kLines, c->canvasIds, w, run->ctx, m);
  }
  if (!run->transitionOnly) QvBattleFlash(c->canvas, width, kLines, flashLevel, flashScale);
  memcpy(c->canvasSnap, c->canvas, size_t(width) * kLines * 3);
}

// Whether a covered battle pixel keeps its colour: inside the field's BG
// window (on the picture's line), where the line effects uncovered the
// masked layer, or where the field's colour maths blended it.
bool Protected(int32_t x, int32_t y, size_t at, bool effectLines) {
  if (QvRenderWindowInside(x, y)) return true;
  if (effectLines) {
    const QvBfxPlanes* fx = QvBfxPlanesGet();
    if (fx && fx->cover[at]) return true;
  }
  const QvSpritePlanes* sp = QvRenderSpritePlanes();
  return sp && sp->on && sp->width == kCols && sp->blended[at];
}

// The scene pixels under a frame line through its BG1 scroll: the scene row,
// the scene column of the line's column 0 and the mosaic block size (1 none;
// on a mosaic line each block repeats its first column's pixel).
struct SceneLine {
  size_t row;
  int32_t x0, block, width;
  size_t At(int32_t x) const { return row + size_t(QvSceneWrap(x0 + (block > 1 ? x - x % block : x), width)); }
};
SceneLine ScenePosLine(const QvBattleComposeRun* run, const QvFieldScene* fs, const QvBattleComposed* c, int32_t n,
                       int32_t camY, int32_t y) {
  const int16_t* row = ScrollRow(run, y + n);
  int32_t sy = y, block = 1;
  if (c->mosaicLines > 0 && c->mosaicSizes[y] > 1) {
    block = c->mosaicSizes[y];
    sy = c->mosaicRows[y];
  }
  const int32_t py = QvSceneWrap(camY + row[1] + sy, fs->pictureHeight);
  return SceneLine{size_t(py) * size_t(fs->pictureWidth), run->cameraX + row[0], block, fs->pictureWidth};
}

// Whether the eight object-plane bytes from p hold no object (0xFF each).
bool NoObjects8(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v == ~uint64_t(0);
}

// Steps 15-17: the field's foreground tiles back over the battle's objects.
void Foreground(const QvBattleComposeRun* run, const QvFieldScene* fs, uint8_t* frame, int32_t columns,
                int32_t rows, int32_t n, int32_t camY, QvBattleComposed* c, const QvWram* s) {
  c->inFront = c->covered = 0;
  if (QvEnvOn(&g_swNoFg) || !fs || !fs->picture || fs->pictureWidth <= 0 || fs->pictureHeight <= 0) return;
  const int32_t cols = columns < kCols ? columns : kCols;
  const int32_t lines = rows < kLines ? rows : kLines;
  auto restore = [&](size_t at) {
    memcpy(frame + 3 * at, c->under + 3 * at, 3);
    c->maskPlane[at] = 0xFF;
  };
  if (const uint8_t* fg = fs->pictureAux) {
    for (int32_t i = 0; i < lines; i++) {
      const uint8_t* objects = c->objectPlane + size_t(i) * kCols;
      const SceneLine sl = ScenePosLine(run, fs, c, n, camY, i);
      for (int32_t j = 0; j < cols; j++) {
        if (!(j & 7) && j + 8 <= cols && NoObjects8(objects + j)) {
          j += 7;
          continue;
        }
        const size_t at = size_t(i) * kCols + size_t(j);
        if (objects[j] == 0xFF || !fg[sl.At(j)]) continue;
        if (objects[j] == 3) {
          c->inFront++;
          continue;
        }
        c->covered++;
        if (!Protected(j, i + n, at, c->effectLinesRan)) restore(at);
      }
    }
  }
  QvScene* sc = fs->scene;
  int32_t mw = 0, mh = 0;
  const uint8_t* mainPlane = sc ? QvSceneMainPlane(sc, &mw, &mh) : nullptr;
  if (mainPlane && mw == fs->pictureWidth && mh == fs->pictureHeight) {
    const uint8_t* mainp = nullptr;
    const uint8_t* subp = nullptr;
    const QvSpritePlanes* sp = QvRenderSpritePlanes();
    const bool maths = sp && sp->on;
    const bool levels = maths && QvScenePriorityPlanes(sc, &mainp, &subp) && subp;
    for (int32_t i = 0; i < lines; i++) {
      uint8_t* objects = c->objectPlane + size_t(i) * kCols;
      const SceneLine sl = ScenePosLine(run, fs, c, n, camY, i);
      for (int32_t j = 0; j < cols; j++) {
        if (!(j & 7) && j + 8 <= cols && NoObjects8(objects + j)) {
          j += 7;
          continue;
        }
        const size_t at = size_t(i) * kCols + size_t(j);
        const uint8_t pri = objects[j];
        if (pri >= 2) continue;  // 0xFF: no object
        const size_t pos = sl.At(j);
        const bool coveredHere = levels ? subp[pos] > pri : (mainPlane[pos] & 3) != 0;  // BG1 or BG2
        if (!coveredHere || Protected(j, i + n, at, c->effectLinesRan)) continue;
        restore(at);
        objects[j] = 0xFF;
      }
    }
  }
  if (QvEnvOn(&g_swPrio) && (c->inFront > 0 || c->covered > 0))
    QvNote("battleprio f%d $A5E3=%02X cells over priority tiles: %d in front (OBJ 3), %d covered\n",
           run->ctx ? run->ctx->frame : 0, s ? QvWramRead8(s, 0x7EA5E3) : 0, c->inFront, c->covered);
}

// Step 2: the game's mosaic over the frame, blocks aligned to column 0; the
// line above the picture (the source of row -1) is the field's line just
// above the battle's view. Then the pre-maths colours and the tile
// priorities the sprites blend against are sampled again through the blocks.
void Mosaic(const QvBattleComposeRun* run, const QvFieldScene* fs, uint8_t* frame, int32_t n, int32_t camY,
            QvBattleComposed* c) {
  const bool scene = fs && fs->picture && fs->pictureWidth > 0 && fs->pictureHeight > 0;
  uint8_t above[kRow];
  if (n > 0) {
    memcpy(above, c->lineSave + size_t(n - 1) * kRow, kRow);
  } else if (scene) {
    const int16_t* row = ScrollRow(run, n);
    const int32_t b = run->brightness;
    const uint8_t* from =
        fs->picture + 3 * size_t(QvSceneWrap(camY + row[1] - 1, fs->pictureHeight)) * size_t(fs->pictureWidth);
    for (int32_t k = 0; k < kCols; k++) {
      const uint8_t* px = from + 3 * size_t(QvSceneWrap(run->cameraX + row[0] + k, fs->pictureWidth));
      for (int32_t ch = 0; ch < 3; ch++) above[3 * k + ch] = b >= 15 ? px[ch] : b <= 0 ? 0 : uint8_t(px[ch] * b / 15);
    }
  } else {
    memcpy(above, frame, kRow);
  }
  // The field under the battle is taken after this step: its plane is free.
  QvBattleMosaicApply(frame, kCols, 0, c->mosaicSizes, c->mosaicRows, above, c->under);

  QvSpritePlanes* sp = QvRenderSpritePlanes();
  QvScene* sc = fs ? fs->scene : nullptr;
  if (!sp || !sp->on || sp->width != kCols || !sc || !scene) return;
  int32_t layers = 0, subtract = 0, half = 0, withPlanes = 0;
  const uint8_t* premath = QvSceneMathPicture(sc, &layers, &subtract, &half, &withPlanes);
  int32_t mw = 0, mh = 0;
  const uint8_t* mainPlane = QvSceneMainPlane(sc, &mw, &mh);
  const uint8_t* mainp = nullptr;
  const uint8_t* subp = nullptr;
  const bool levels = QvScenePriorityPlanes(sc, &mainp, &subp) && mainp && subp;
  if (!premath || !mainPlane || mw != fs->pictureWidth || mh != fs->pictureHeight || (withPlanes && !levels)) return;
  for (int32_t line = 0; line < kLines; line++) {
    const int32_t m = c->mosaicSizes[line];
    if (m <= 1) continue;
    const size_t at0 = size_t(line) * kCols;
    memset(sp->mainPriority + at0, 0, kCols);
    memset(sp->subPriority + at0, 0, kCols);
    const int16_t* row = ScrollRow(run, line + n);
    const size_t y = size_t(QvSceneWrap(c->mosaicRows[line] + row[1] + camY, mh));
    for (int32_t k = 0; k < kCols; k++) {
      const size_t src = y * size_t(mw) + size_t(QvSceneWrap(run->cameraX - k % m + row[0] + k, mw));
      if (!(mainPlane[src] & layers)) continue;
      const size_t at = at0 + size_t(k);
      if (withPlanes) {
        if (!mainp[src]) continue;
        sp->mainPriority[at] = mainp[src];
        sp->subPriority[at] = subp[src];
      } else {
        sp->mainPriority[at] = 4;
        sp->subPriority[at] = 0;
      }
      memcpy(sp->colour + 3 * at, premath + 3 * src, 3);
    }
  }
}

// Step 3: the pictures of BG1 and BG2 where a layer shows only on the sub
// screen, or beside a partner that a window cuts, each composed alone and
// laid out like the frame through its own line scroll; registered with the
// effect layer (none for the others).
void LayerPictures(const QvBattleComposeRun* run, const QvFieldScene* fs, int32_t n, int32_t camY,
                   QvBattleComposed* c) {
  QvScene* sc = fs ? fs->scene : nullptr;
  if (!sc || !fs->picture || fs->pictureWidth <= 0 || fs->pictureHeight <= 0) return;
  int32_t tm = 0, ts = 0, maths = 0;
  if (!QvSceneLayerSets(sc, &tm, &ts, &maths)) return;
  int32_t sel = ~tm & ts & 3;
  if (sel == 3) sel = 0;
  if ((tm & 3) == 3 && run->ctx) {
    const uint8_t w12 = run->ctx->shownWin[0];  // the battle's copy of $2123
    const bool bg1 = (w12 & 0x0A) != 0, bg2 = (w12 & 0xA0) != 0;
    if (bg1 != bg2) sel |= bg1 ? 2 : 1;
  }
  const int32_t pw = fs->pictureWidth, ph = fs->pictureHeight;
  int32_t mw = 0, mh = 0;
  const uint8_t* mainPlane = QvSceneMainPlane(sc, &mw, &mh);
  if (!mainPlane || mw != pw || mh != ph) return;
  for (int32_t layer = 1; layer <= 2; layer++) {
    if (!(sel & layer)) continue;
    int32_t lw = 0, lh = 0;
    uint8_t* priority = nullptr;
    uint8_t* drew = nullptr;
    uint8_t* pic = QvSceneComposeOnly(sc, layer, &lw, &lh, &priority, &drew);
    if (pic && priority && drew && lw == pw && lh == ph) {
      uint8_t* out = c->layerPictures[layer - 1];
      const uint8_t isBg1 = layer == 1 ? kQvBfxLayerIsBg1 : 0;
      const uint8_t* const aux = fs->pictureAux;
      for (int32_t line = 0; line < kLines; line++) {
        const int16_t* row = ScrollRow(run, line + n);
        const int32_t dx = layer == 1 ? row[0] : row[2], dy = layer == 1 ? row[1] : row[3];
        const size_t y = size_t(QvSceneWrap(dy + line + camY, ph)) * size_t(pw);
        const size_t yb = size_t(QvSceneWrap(row[1] + line + camY, ph)) * size_t(pw);
        // The line's rows through pointers of their own: the byte writes
        // below cannot be taken to change them.
        const uint8_t* __restrict picRow = pic + 3 * y;
        const uint8_t* __restrict drewRow = drew + y;
        const uint8_t* __restrict priorityRow = priority + y;
        const uint8_t* __restrict mainRow = mainPlane + yb;
        const uint8_t* __restrict auxRow = aux ? aux + yb : nullptr;
        uint8_t* __restrict px = out + 4 * size_t(line) * kCols;
        // The columns wrap once the picture's width is reached.
        int32_t x = QvSceneWrap(run->cameraX + dx, pw), xb = QvSceneWrap(run->cameraX + row[0], pw);
        // Each pixel goes out as one word: R, G, B and the flags; a span
        // of columns at a time up to where either column wraps.
        for (int32_t k = 0; k < kCols;) {
          const int32_t span = std::min({kCols - k, pw - x, pw - xb});
          const uint8_t* rgb = picRow + 3 * x;
          for (int32_t i = 0; i < span; i++, rgb += 3, px += 4) {
            const uint32_t flags = (drewRow[x + i] ? kQvBfxLayerDrew : 0) |
                                   (priorityRow[x + i] ? kQvBfxLayerPriority : 0) |
                                   ((mainRow[xb + i] & 3) ? kQvBfxLayerMainBg : 0) |
                                   (auxRow && auxRow[xb + i] ? kQvBfxLayerForeground : 0) | isBg1;
            const uint32_t word = uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16 | flags << 24;
            memcpy(px, &word, 4);
          }
          k += span;
          x += span;
          xb += span;
          if (x == pw) x = 0;
          if (xb == pw) xb = 0;
        }
      }
      QvBfxFrameBufferSet(layer, out);
    }
    free(pic);
    free(priority);
    free(drew);
  }
}

// Step 12: the battle tilemap of $2D00-$38FF into both video-memory images
// at word $1800, once per battle.
void RevealUpload(const QvWram* s) {
  QvBattleHostSaved* saved = QvBattleHostSavedGet();
  if (!saved || saved->revealUploaded || !s) return;
  saved->revealUploaded = 1;
  QvVramImage* live = QvVramImageGet();
  for (uint32_t i = 0; i < 1536; i++) {
    const uint16_t word = QvWramRead16(s, 0x7E2D00 + 2 * i);
    const uint32_t at = 0x1800 + i;
    saved->vram[2 * at] = uint8_t(word);
    saved->vram[2 * at + 1] = uint8_t(word >> 8);
    if (live) live->words[at] = word;
  }
  QvRenderTileMark(0x1800, 1536, 1);
}

// A slot a test set, else the built routine.
void Draw(void (*slot)(void*, uint8_t*, const QvWram*, const QvBattleContext*),
          void (*built)(uint8_t*, const QvWram*, const QvBattleContext*), uint8_t* frame, const QvWram* w,
          const QvBattleContext* ctx) {
  if (slot) slot(g_hooks.user, frame, w, ctx);
  else built(frame, w, ctx);
}

}  // namespace

QvBattleComposed* QvBattleComposedGet() {
  if (!g_planes) g_planes = static_cast<QvBattleComposed*>(calloc(1, sizeof(QvBattleComposed)));
  return g_planes;
}

void QvBattleComposeHooksSet(const QvBattleComposeHooks* hooks) {
  g_hooks = hooks ? *hooks : QvBattleComposeHooks{};
}

void QvBattleFlash(uint8_t* frame, int32_t width, int32_t lines, int32_t level, int32_t scale) {
  if (!frame || width <= 0 || lines <= 0 || level <= 0) return;
  if (scale <= 0) scale = 15;
  const size_t n = size_t(width) * size_t(lines) * 3;
  const int64_t num = int64_t(level) * 28, den = int64_t(scale) * 100;
  if (num >= den) {  // every channel reaches white
    memset(frame, 255, n);
    return;
  }
  // The brightened value of each channel value, once for the frame; where a
  // 16-bit fraction gives every value exactly, the frame is brightened with
  // it (a loop the compiler widens), else through the table.
  uint8_t table[256];
  const uint32_t fraction = uint32_t(((num << 16) + den - 1) / den);
  bool exact = fraction < 65536;
  for (int32_t v = 0; v < 256; v++) {
    table[v] = uint8_t(v + (255 - v) * num / den);
    exact = exact && table[v] == uint8_t(v + ((uint32_t(255 - v) * fraction) >> 16));
  }
  if (!exact) {
    for (size_t i = 0; i < n; i++) frame[i] = table[frame[i]];
    return;
  }
  const uint16_t f16 = uint16_t(fraction);
  auto brighten = [f16](uint8_t c) {
    const uint16_t v = c;
    return uint8_t(v + uint16_t((uint32_t(uint16_t(255 - v)) * f16) >> 16));
  };
  // Blocks of a fixed length, which the compiler widens.
  constexpr size_t kBlock = 64;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    uint8_t* b = frame + i;
    for (size_t k = 0; k < kBlock; k++) b[k] = brighten(b[k]);
  }
  for (; i < n; i++) frame[i] = brighten(frame[i]);
}

void QvBattleHostCompose(const QvBattleComposeRun* run, QvFieldScene* fs, uint8_t* frame, int32_t columns,
                         int32_t rows) {
  QvBattleComposed* c = QvBattleComposedGet();
  if (!run || !frame || !c) return;
  if (!g_snap) g_snap = static_cast<QvBattleContext*>(calloc(1, sizeof(QvBattleContext)));
  QvBattleContext* ctx = run->ctx;
  const bool active = run->battleActive != 0;
  const bool full = !run->transitionOnly;
  QvFieldState* st = fs ? fs->state : nullptr;
  const QvWram* s = st ? QvFieldWram(st) : ctx ? ctx->wram : nullptr;
  const bool scene = fs && fs->picture && fs->pictureWidth > 0 && fs->pictureHeight > 0;
  QvPlotState* plot = QvRenderPlotState();

  // 1. Line offset: the frame moves up N lines to the battle's camera.
  const int32_t n = run->lineOffset < 0 ? 0 : run->lineOffset > kQvBattleLineOffsetMax ? kQvBattleLineOffsetMax
                                                                                       : run->lineOffset;
  if (n > 0) {
    memcpy(c->lineSave, frame, size_t(n) * kRow);
    memmove(frame, frame + size_t(n) * kRow, size_t(kLines - n) * kRow);
  }
  const int32_t camY = run->cameraY + n;

  // 2. The mosaic.
  c->mosaicLines = full ? QvBfxPixelIndexSetup(s, kLines, c->mosaicSizes, c->mosaicRows) : 0;
  if (!full) {
    memset(c->mosaicSizes, 1, sizeof c->mosaicSizes);
    for (int32_t line = 0; line < kLines; line++) c->mosaicRows[line] = int16_t(line);
  }
  if (c->mosaicLines > 0) Mosaic(run, fs, frame, n, camY, c);

  // 3. The layer pictures of the effect layer, and none of last frame's.
  // Only the line effects read them and the ids below: a frame none of whose
  // lines the built frame pass gives an effect takes neither.
  const bool effects = full && (g_hooks.linesRaster || QvBfxLinesEffectCount(s, ctx, kLines) > 0);
  QvBfxFrameBufferSet(1, nullptr);
  QvBfxFrameBufferSet(2, nullptr);
  QvBfxMaskSet(nullptr);
  if (effects) LayerPictures(run, fs, n, camY, c);

  // 4. The BG1 main-plane ids and the line effects.
  c->effectLinesRan = 0;
  c->effectLinesShown = 0;
  if (full && fs && fs->scene) {
    int32_t mw = 0, mh = 0;
    const uint8_t* mainPlane = QvSceneMainPlane(fs->scene, &mw, &mh);
    if (mainPlane && mw > 0 && mh > 0) {
      const bool wrap = scene && mw == fs->pictureWidth && mh == fs->pictureHeight;
      for (int32_t line = 0; line < kLines && effects; line++) {
        const int16_t* row = ScrollRow(run, line + n);
        uint8_t* ids = c->mainIds + size_t(line) * kCols;
        const int32_t y = row[1] + line + camY, x0 = run->cameraX + row[0];
        if (wrap) {
          const uint8_t* plane = mainPlane + size_t(QvSceneWrap(y, mh)) * size_t(mw);
          for (int32_t k = 0, px = QvSceneWrap(x0, mw); k < kCols; px = 0) {
            const int32_t count = std::min(kCols - k, mw - px);
            memcpy(ids + k, plane + px, size_t(count));
            k += count;
          }
          continue;
        }
        for (int32_t k = 0; k < kCols; k++) {
          const int32_t x = x0 + k;
          ids[k] = x >= 0 && x < mw && y >= 0 && y < mh ? mainPlane[size_t(y) * size_t(mw) + size_t(x)] : 0;
        }
      }
      if (g_hooks.linesRaster) {
        g_hooks.linesRaster(g_hooks.user, frame, kCols, kLines, c->mainIds, s, ctx);
        c->effectLinesShown = -1;
      } else {
        c->effectLinesShown = QvBfxLinesRaster(frame, kCols, kLines, c->mainIds, s, ctx);
      }
      // Only the effect layer reads the picture the line effects left.
      if (c->effectLinesShown != 0 || g_hooks.layerComposite) memcpy(c->effectLines, frame, kFrameBytes);
      c->effectLinesRan = 1;
    }
  }

  // 5. The white flash.
  const int32_t flashLevel = ctx ? ctx->whiteFlashLevel : 0, flashScale = ctx ? ctx->whiteFlashScale : 0;
  if (full) QvBattleFlash(frame, kCols, kLines, flashLevel, flashScale);

  // 6. The battle's wide canvas.
  const int32_t width = active ? run->frameWidth : kCols;
  c->canvasWidth = c->canvasMargin = 0;
  memset(c->lineBorrowed, 0, sizeof c->lineBorrowed);
  if (width > kCols && width <= kQvBattleCanvasMaxWidth && scene) WideCanvas(run, fs, c, width, flashLevel, flashScale, s);

  // 7. The plot planes: every battle sprite records its priority and mask code.
  memset(c->objectPlane, 0xFF, sizeof c->objectPlane);
  memset(c->maskPlane, 0xFF, sizeof c->maskPlane);
  plot->priorityMap = c->objectPlane;
  plot->mathMask = c->maskPlane;
  plot->priority = -1;
  plot->palette = -1;

  // 9. The snapshot the drawing reads; the field under the battle.
  const QvBattleContext* drawCtx = ctx;
  const QvWram* drawWram = s;
  if (active && ctx && g_snap) {
    const uint8_t* snapWram = nullptr;
    if (QvBattleSnapRead(ctx, g_snap, &snapWram) && snapWram) {
      drawCtx = g_snap;
      drawWram = g_snap->wram;
    }
  }
  memcpy(c->under, frame, kFrameBytes);

  // 10-13. The intro's sprites, the reveal upload, the battle's objects.
  QvBattleHostSaved* saved = QvBattleHostSavedGet();
  const bool images = saved && saved->imagesValid;
  const int32_t clock = drawCtx ? drawCtx->frame : 0;
  const bool intro = active && images && ctx && clock < QvBattleIntroFrames(ctx);
  if (active && images && ctx && clock >= QvBattleIntroRevealFrame(ctx) - 1) RevealUpload(s);
  if (active) {
    if (intro && QvRenderOamEnabled() && st && width == kCols) {
      static uint16_t vram[32768];
      static uint16_t palette[256];
      memcpy(vram, saved->vram, sizeof vram);
      memcpy(palette, ctx->palette, sizeof palette);
      memset(g_coverage, 0, sizeof g_coverage);
      QvRenderOamInstall(saved->oam, vram, palette, 1);
      QvRenderOam(st, frame, g_coverage, 0, -1, 0, nullptr, nullptr);
      QvRenderOamInstallClear();
    } else {
      QvBattleDrawObjectsFrameSet(intro ? s : nullptr, run->transitionOnly);
      // 11. The line limit's record pass: every sprite is noted, nothing
      // plotted; the real pass then drops the slivers the console drops.
      if (width == kCols) {
        uint8_t* const objectPlane = plot->priorityMap;
        uint8_t* const maskPlane = plot->mathMask;
        QvMotionRecord* const motion = plot->motion;
        plot->priorityMap = nullptr;
        plot->mathMask = nullptr;
        plot->motion = nullptr;
        QvRenderSpriteLineModeSet(1);
        Draw(g_hooks.drawObjects, QvBattleDrawObjects, frame, drawWram, drawCtx);
        if (full) {
          Draw(g_hooks.drawClouds, QvBattleDrawClouds, frame, s, ctx);
          Draw(g_hooks.drawBracket, QvBattleDrawBracket, frame, s, ctx);
          Draw(g_hooks.drawHands, QvBattleDrawHands, frame, s, ctx);
        }
        plot->priority = -1;
        plot->palette = -1;
        plot->priorityMap = objectPlane;
        plot->mathMask = maskPlane;
        plot->motion = motion;
        QvRenderSpriteLineMasks();
        QvRenderSpriteLineModeSet(2);
      }
      Draw(g_hooks.drawObjects, QvBattleDrawObjects, frame, drawWram, drawCtx);
      QvBattleDrawObjectsFrameSet(nullptr, 0);
    }
  }

  // 15-17. The field's foreground over the objects.
  Foreground(run, fs, frame, columns, rows, n, camY, c, s);

  // 18. The overlays, with the live context.
  if (full && active) {
    Draw(g_hooks.drawClouds, QvBattleDrawClouds, frame, s, ctx);
    Draw(g_hooks.drawBracket, QvBattleDrawBracket, frame, s, ctx);
    Draw(g_hooks.drawHands, QvBattleDrawHands, frame, s, ctx);
  }
  plot->priorityMap = nullptr;
  plot->priority = -1;
  QvRenderSpriteLineModeSet(0);
  QvBfxMaskSet(c->objectPlane);

  // 19. The effect layer. Without an effect line the built layer finds no
  // pixel mode and no line entry: it is not run.
  if (c->effectLinesRan) {
    const bool none = c->effectLinesShown == 0;
    if (g_hooks.layerComposite)
      g_hooks.layerComposite(g_hooks.user, frame, kCols, kLines, c->effectLines, c->mainIds, c->maskPlane);
    else if (!none) QvBfxLayerComposite(frame, kCols, kLines, c->effectLines, c->mainIds, c->maskPlane);
    const int64_t changed = g_hooks.objectsDraw ? g_hooks.objectsDraw(g_hooks.user, frame, kCols, kLines, c->maskPlane, ctx)
                            : none              ? 0
                                                : QvBfxObjectsDraw(frame, kCols, kLines, c->maskPlane, ctx);
    if (changed > 0 && QvEnvOn(&g_swObjMath)) QvNote("battleobjmath f%d %ld px\n", ctx ? ctx->frame : 0, long(changed));
  }

  // 20. The line offset undone.
  plot->palette = -1;
  plot->mathMask = nullptr;
  if (n > 0) {
    memmove(frame + size_t(n) * kRow, frame, size_t(kLines - n) * kRow);
    memcpy(frame, c->lineSave, size_t(n) * kRow);
  }

  // 21. The final picture, then the message window in its band.
  memcpy(c->finalPicture, frame, kFrameBytes);
  memset(c->hudLines, 0, sizeof c->hudLines);
  if (full && active) {
    const int32_t top = s && (QvWramRead8(s, 0x7ECA22) & 1) ? 8 : 184;
    const int32_t shift = QvRenderBandLower(frame, top, 24);
    int32_t len = 0;
    const uint8_t* rom = QvRomImageGet(&len);
    if (g_hooks.drawMsgBox) g_hooks.drawMsgBox(g_hooks.user, frame, ctx, run->msgArg, rom);
    else QvBattleDrawMsgBox(frame, ctx, run->msgArg, rom);
    QvRenderBandRestore(frame, shift);
  }
}

int32_t QvBattleWideFrame(uint8_t* out, const uint8_t* frame, int32_t brightness, int32_t blankBottom) {
  const QvBattleComposed* c = g_planes;
  if (!out || !frame || !c) return 0;
  const int32_t b = c->canvasWidth;
  if (b <= kCols || b > kQvBattleCanvasMaxWidth) return 0;
  const int32_t k = brightness < 0 ? 0 : brightness > 15 ? 15 : brightness;
  auto scale = [k](uint8_t v) { return uint8_t(k >= 15 ? v : v * k / 15); };
  const int32_t view = c->canvasMargin, centre = (b - kCols) / 2;
  for (int32_t y = 0; y < kLines; y++) {
    uint8_t* row = out + 3 * size_t(y) * size_t(b);
    // The canvas took the battle's brightness with the frame.
    memcpy(row, c->canvas + 3 * size_t(y) * size_t(b), 3 * size_t(b));
    const uint8_t* line = frame + size_t(y) * kRow;
    if (view == centre) {
      memcpy(row + 3 * view, line, kRow);
      continue;
    }
    const uint8_t* fin = c->finalPicture + size_t(y) * kRow;
    const uint8_t* plain = c->under + size_t(y) * kRow;
    const uint8_t* snap = c->canvasSnap + 3 * size_t(y) * size_t(b);
    for (int32_t i = 0; i < kCols; i++) {
      const uint8_t* from = fin + 3 * i;
      if (c->lineBorrowed[y] && !memcmp(fin + 3 * i, plain + 3 * i, 3)) from = snap + 3 * (view + i);
      for (int32_t ch = 0; ch < 3; ch++) row[3 * (view + i) + ch] = scale(from[ch]);
    }
    for (int32_t i = 0; i < kCols; i++) {
      const uint8_t* px = line + 3 * i;
      const uint8_t* f = fin + 3 * i;
      const bool differs = px[0] != scale(f[0]) || px[1] != scale(f[1]) || px[2] != scale(f[2]);
      if (c->hudLines[y] || differs) memcpy(row + 3 * (centre + i), px, 3);
    }
  }
  if (blankBottom) memset(out + 3 * size_t(211) * size_t(b), 0, 3 * size_t(13) * size_t(b));
  return b;
}

void QvBattleComposeTestReset() {
  QvBattleComposeHooksSet(nullptr);
  if (g_planes) memset(g_planes, 0, sizeof *g_planes);
  for (QvEnvSwitch* sw : {&g_swNoFg, &g_swPrio, &g_swObjMath}) QvEnvForget(sw);
}
