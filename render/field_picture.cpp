/*
 * Draws one field frame in software, from the game's work RAM to the pixels handed to the frame
 * sink. The scene's layers are baked into one base picture, which is baked again only when a sync
 * step reports a change. QvFieldPictureCompose then copies it into the frame at the camera and
 * lays sprites, foreground, caption, windows and colour maths over it, in numbered steps whose
 * order matters because later steps read masks and ids that earlier ones leave. A wide frame is
 * drawn in its own canvas, brought back to the 256-column game frame for the text box, wipe,
 * brightness and battle, and widened again at the end. QvFieldPictureInit must have succeeded
 * before the first compose, and the replaceable steps, the environment switches and the text box
 * trace value are shared by every picture.
 */
#include "render/field_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/hdma_expand.h"
#include "field/run_ahead.h"
#include "field/wram.h"
#include "host/options.h"
#include "host/frame_sink.h"
#include "render/field_draw.h"
#include "render/field_object_pass.h"
#include "render/frame_hooks.h"
#include "render/layer_window.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/band_shift.h"
#include "render/ring_feed.h"
#include "render/ring_layers.h"
#include "render/scene_compose.h"
#include "render/scroll_sync.h"
#include "render/sprite_renderer.h"
#include "render/text_box_lines.h"
#include "render/text_font.h"
#include "render/text_box_step.h"
#include "render/tile_service.h"
#include "render/vram_image.h"
#include "render/wide_compose.h"
#include "render/wide_margins.h"
#include "render/wipe_mask.h"

// A null entry lets the built-in step run, where there is one. The oamBuild and debugShots entries
// have none and are simply skipped.
static QvFieldPictureSteps g_steps{};
static QvEnvSwitch g_xfer_trace{"QV_XFERTRACE"};
static QvEnvSwitch g_caption_trace{"QV_CAPTIONTRACE"};
static QvEnvSwitch g_nofg{"QV_NOFG"};
static QvEnvSwitch g_nativecheck{"QV_NATIVECHECK"};
static QvEnvSwitch g_tbside{"QV_TBSIDE"};
static int g_said_caption_maths = 0;
// -1 lies outside a byte's range, so with QV_TBSIDE on the first frame after a reset prints a line
// whatever $0126 holds.
static int32_t g_last_tbside = -1;

// Room for the widest frame. The lines inside are packed at the frame's current width, not at the
// maximum, so a pixel's index is y * width + x.
static constexpr size_t kWidePixels = size_t(kQvFrameMaxWidth) * kQvFrameLines;
// Work RAM is one 128 KB block here, and bank $7F is its second half: $7F:1520 is kBank7F +
// 0x1520.
static constexpr uint32_t kBank7F = 0x10000;

// The table is copied, so the caller's struct may go afterwards, but its user pointer is kept as
// it is and must stay good. Null puts every built-in step back.
void QvFieldPictureStepsSet(const QvFieldPictureSteps* steps) {
  g_steps = steps ? *steps : QvFieldPictureSteps{};
}

// The mask wraps the offset at 128 KB. Word masks its two bytes separately, so a word at 0x1FFFF
// takes its high byte from offset 0.
static uint8_t Byte(const QvWram* w, uint32_t offset) { return w->bytes[offset & 0x1FFFF]; }
static uint16_t Word(const QvWram* w, uint32_t offset) {
  return uint16_t(Byte(w, offset) | (Byte(w, offset + 1) << 8));
}

// The record is cleared without freeing anything, so it must not hold buffers already. Returns 0
// with all of them released again if one allocation fails.
int QvFieldPictureInit(QvFieldPicture* p) {
  if (!p) return 0;
  memset(p, 0, sizeof *p);
  p->gameFrame = static_cast<uint8_t*>(calloc(256 * kQvFrameLines, 3));
  p->wideCanvas = static_cast<uint8_t*>(calloc(kWidePixels, 3));
  p->presented = static_cast<uint8_t*>(calloc(kWidePixels, 3));
  p->coverage = static_cast<uint8_t*>(calloc(kWidePixels, 1));
  p->spare = static_cast<uint8_t*>(calloc(kWidePixels, 1));
  p->mathMask = static_cast<uint8_t*>(calloc(kWidePixels, 1));
  p->previous = static_cast<uint8_t*>(calloc(kWidePixels, 3));
  // One test after all the allocations is enough: the record was zeroed first and free accepts
  // null, so a half-filled record can go straight to QvFieldPictureFree.
  if (!p->gameFrame || !p->wideCanvas || !p->presented || !p->coverage || !p->spare || !p->mathMask ||
      !p->previous) {
    QvFieldPictureFree(p);
    return 0;
  }
  // Values for the time before the first compose. 131 is also the top that step 28 gives the box
  // when $0126 is 2.
  p->width = 256;
  p->textBoxTop = 131;
  p->brightness = 15;
  return 1;
}

void QvFieldPictureFree(QvFieldPicture* p) {
  if (!p) return;
  free(p->gameFrame);
  free(p->wideCanvas);
  free(p->presented);
  free(p->coverage);
  free(p->spare);
  free(p->mathMask);
  free(p->previous);
  // Clearing the pointers makes a second call harmless and makes QvFieldPictureCompose return 0
  // until the picture is initialised again.
  memset(p, 0, sizeof *p);
}

// Bakes first and frees the old picture after, so a failed bake leaves the scene with the picture
// it had. A successful one invalidates every pointer to the old pixels. The result, 0 or 1, is
// added straight to the bake counter by the caller.
int QvFieldPictureBake(QvFieldScene* fs) {
  if (!fs || !fs->scene) return 0;
  int32_t w = 0, h = 0;
  uint8_t* fg = nullptr;
  uint8_t* picture = QvSceneBakeMain(fs->scene, &w, &h, &fg);
  if (!picture) {
    free(fg);
    return 0;
  }
  free(fs->picture);
  free(fs->pictureAux);
  fs->picture = picture;
  fs->pictureAux = fg;
  fs->pictureWidth = w;
  fs->pictureHeight = h;
  return 1;
}

// Step 21's objects: the run record is told where this frame is drawn.
static void ObjectPass(QvFieldDraw* run, QvFieldPicture* p, QvFieldScene* fs, uint8_t* target,
                       const uint8_t* layer_plane, const QvSpriteView* view, bool battle, int32_t location) {
  // The record borrows these pointers for the pass. In a wide frame the camera stored here already
  // has the margin taken off, so it belongs to frame column 0 and not to the view's first column.
  run->drawScene = fs;
  run->drawFrame = target;
  run->drawFrameWidth = p->width;
  run->drawFrameHeight = kQvFrameLines;
  run->drawCoverage = p->coverage;
  run->drawLayerPlane = layer_plane;
  run->drawMotion = p->motion;
  run->drawView = view;
  run->drawCameraX = p->cameraX;
  run->drawCameraY = p->cameraY;
  QvFieldObjectPass(run, p->width, p->margin, battle, location);
  run->drawView = nullptr;  // this frame's, gone when the picture returns
}

// Step 17: the lines on which sprites are switched off.
static void ObjectOffLines(QvFieldPicture* p, const QvWram* w, int fill_view) {
  // Fills the renderer's shared table with one byte a line: 1 where no sprite can show. Each line
  // uses its entry from the HDMA tables where it has one and the plain register values otherwise.
  uint8_t* off = QvRenderObjectOffLines();
  memset(off, 0, kQvFrameLines);
  static uint8_t layers[kQvFrameLines][8], maths[kQvFrameLines][8];
  uint8_t hdma = Byte(w, 0x0128);
  // The low nibble of $0153 chooses which of two table sets in bank $7F is expanded, for the
  // layers and for the maths alike.
  bool second = (Byte(w, 0x0153) & 0x0F) != 0;
  bool layer_table = false, maths_table = false;
  if (hdma & 0x10) {
    QvFieldHdmaExpand(w->bytes + kBank7F, second ? 0x1394 : 0x10DC, 4, layers, kQvFrameLines);
    layer_table = layers[0][6] != 0;
  }
  if (hdma & 0x40) {
    QvFieldHdmaExpand(w->bytes + kBank7F, second ? 0x1442 : 0x118A, 2, maths, kQvFrameLines);
    maths_table = maths[0][6] != 0;
  }
  uint8_t tm = Byte(w, kBank7F + 0x1520), ts = Byte(w, kBank7F + 0x1521);
  uint8_t d = uint8_t(QvFieldColorMathGet(w, nullptr, nullptr, nullptr));
  bool sub_screen = Byte(w, 0x0BDE) & 0x02;
  for (int32_t y = 0; y < kQvFrameLines; y++) {
    uint8_t main = layer_table && layers[y][6] ? layers[y][0] : tm;
    uint8_t sub = layer_table && layers[y][6] ? layers[y][1] : ts;
    uint8_t m = maths_table && maths[y][6] ? maths[y][0] : d;
    // A sprite shows through the main screen, or through the sub screen when that is enabled and
    // colour maths uses it. With main 0x07, sub 0x10, sub_screen set and m 0x21 the line stays on
    // (0x21 & 0x27 is not 0); with m 0x80 it is switched off.
    off[y] = !(main & 0x10) && !((sub & 0x10) && sub_screen && (m & 0x27)) ? 1 : 0;
  }
  if (fill_view) {
    // This is still the box position left by the frame before, since Compose updates it only in
    // step 28.
    int32_t top = p->textBoxTop;
    int32_t shift = g_steps.bandShift ? g_steps.bandShift(g_steps.user) : QvRenderBandShift(top, kQvTextBoxLines);
    if (shift > 0 && top >= 0 && top < kQvFrameLines) {
      for (int32_t y = kQvFrameLines - 1; y >= top; y--) off[y] = y - shift >= top ? off[y - shift] : off[top > 0 ? top - 1 : 0];
    }
  }
}

// The id of a base-picture pixel from the scene's layer plane: BG2 and BG3
// get their own ids, everything else the given one.
static uint8_t LayerId(const uint8_t* layer_plane, size_t at, uint8_t plain, uint8_t bg2, uint8_t bg3) {
  // Bit 2 is tested first, so a pixel marked for both BG3 and BG2, such as 6, counts as BG3.
  if (!layer_plane) return plain;
  uint8_t v = layer_plane[at];
  return v & 4 ? bg3 : v & 2 ? bg2 : plain;
}

// Calls run(x, px, n) for each stretch of a frame line whose picture columns
// run on without a wrap: frame columns x ... x + n - 1 over picture columns
// px ... px + n - 1, the first at picture column first.
template <typename Run>
static void ColumnRuns(int32_t first, int32_t picture_width, int32_t width, Run run) {
  // With first 500, a picture 512 wide and a frame of 256 the calls are run(0, 500, 12) and
  // run(12, 0, 244). The picture width must be above 0, or x would never advance; a width of 0
  // makes no call.
  for (int32_t x = 0, px = first; x < width; px = 0) {
    int32_t n = picture_width - px < width - x ? picture_width - px : width - x;
    run(x, px, n);
    x += n;
  }
}

// The first k in [k, n) with bytes[k] != 0, or n; 32 bytes a step over the
// zeros (where the processor has the vector instructions), then eight.
static int32_t NextNonZero(const uint8_t* bytes, int32_t k, int32_t n) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; k + 32 <= n; k += 32) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k + 16)));
    // Leaving the loop keeps k at the start of the block that has a set byte, and the finer loops
    // then find it. In 40 bytes with only byte 37 set, this loop passes 0 to 31, the next stops at
    // 32 and the last reaches 37.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0xFFFF) break;
  }
#endif
  // Blocks are taken only when they fit before n, so nothing past the stretch is read. memcpy
  // makes the load valid at any alignment.
  for (; k + 8 <= n; k += 8) {
    uint64_t v;
    memcpy(&v, bytes + k, 8);
    if (v) break;
  }
  while (k < n && !bytes[k]) k++;
  return k;
}

// The first k in [k, n) with bytes[k] == value, or n; as NextNonZero.
static int32_t NextEqual(const uint8_t* bytes, int32_t k, int32_t n, uint8_t value) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(char(value));
  for (; k + 32 <= n; k += 32) {
    const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k)), wanted);
    const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k + 16)), wanted);
    if (_mm_movemask_epi8(_mm_or_si128(a, b))) break;
  }
#endif
  // The usual test for a zero byte in a word. A borrow can also flag bytes above a real zero, but
  // never without one, so the result is used only as yes or no and the byte loop finds the place.
  const uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  const uint64_t pattern = ones * value;
  for (; k + 8 <= n; k += 8) {
    uint64_t v;
    memcpy(&v, bytes + k, 8);
    v ^= pattern;  // a zero byte where the value is
    if ((v - ones) & ~v & highs) break;
  }
  while (k < n && bytes[k] != value) k++;
  return k;
}

static void Present(const QvFieldPictureFrame* f, const uint8_t* pixels, int32_t width, int motion_valid) {
  QvFrameSinkPresent(f->sink, pixels, width, motion_valid);
}

// Returns 0 with nothing drawn or presented if the picture, its buffers, the frame or the work RAM
// is absent, else 1. A frame without a field scene is still composed, over black. There is no
// return between the first step and the last, which the paired calls below rely on.
int QvFieldPictureCompose(QvFieldPicture* p, const QvFieldPictureFrame* f) {
  if (!p || !f || !p->gameFrame) return 0;
  QvFieldScene* fs = f->fs;
  QvFieldState* st = fs ? fs->state : nullptr;
  QvScene* s = fs ? fs->scene : nullptr;
  // The frame's own work RAM comes first, then the field state's, then the program's.
  QvWram* w = f->wram ? f->wram : st && st->wram ? st->wram : QvWramGet();
  if (!w) return 0;
  const QvBattleFrameHooks* battle_hooks = QvBattleFrameHooksGet();
  const QvOptions* options = QvOptionsGet();
  bool battle = f->battle != 0;
  bool staging = f->battleStaging != 0;
  // Stricter than having a state and a scene: the map sync and the scroll sync also run behind a
  // menu or the overworld, while run-ahead, the tile tick, the register copy and the object-off
  // lines need this flag.
  p->fieldActive = st && s && !battle && !f->overworld && !f->menu;
  bool active = p->fieldActive;
  bool fill_view = f->interactive && options->fill_bottom_lines;
  QvRenderFrameSet(f->frame);
  QvRenderVramWramSet(w);
  QvRenderWindowFillView(fill_view);

  // 1. Map and tile sync.
  if (st && s) {
    int changed = QvRenderLayerMapsSync(s, w) > 0;
    // The |= calls the tile copy even when the maps have already changed; a || would skip it and
    // leave the tiles behind.
    changed |= QvRenderTileCopyApply(fs, w, f->frame, 1);
    // This bake is separate from the one in step 12, so the counter can rise by two in one frame.
    if (changed || f->rebake) p->bakes += QvFieldPictureBake(fs);
  }
  // 2. Run-ahead.
  if (active && !f->battleStaging) {
    if (g_steps.runAhead) g_steps.runAhead(g_steps.user, p, f);
    else QvFieldRunAhead(st);
  }
  // 3. Scroll sync.
  p->scrollChanged = 0;
  if (st && s) {
    int changed = g_steps.scrollSync ? g_steps.scrollSync(g_steps.user, p, f) : QvRenderScrollSync(nullptr, p, f);
    p->scrollChanged = changed ? 1 : 0;
  }
  // The flag starts again from the scroll result alone, because the changes of step 1 are baked
  // already. Each step down to 12 adds its own to it.
  p->rebake = p->scrollChanged;
  // 4. Palette.
  if (!f->fadeBlackFrame) {
    uint16_t* cgram = QvCgramCopy();
    // Taken before the new colours are loaded, so it holds the colours of the last load. On a
    // black fade frame neither copy is touched.
    memcpy(p->previousCgram, cgram, sizeof p->previousCgram);
    if (active && QvFieldHoldCodeTest(Byte(w, 0x0146))) {
      if (QvEnvOn(&g_xfer_trace)) printf("nmi: f%u $46=%02X tilemap -- no CGRAM\n", f->frame, Byte(w, 0x0146));
    } else {
      // Two bytes a colour from $2200 on: colour 13 is the word at $221A.
      for (int i = 0; i < kQvCgramColours; i++) cgram[i] = Word(w, 0x2200 + 2 * uint32_t(i));
    }
  }
  // 5. Tile service.
  if (active) {
    QvTileTickFrame t{s, w, f->frame, f->transitionState, f->fieldHeld, f->fieldHeldBefore,
                      f->parityFlip, f->suspended, f->transitionBrightness, f->pendingLoad};
    p->rebake |= QvRenderTileAnimTick(&t);
  } else if (battle && s && battle_hooks->tileService) {
    p->rebake |= battle_hooks->tileService(battle_hooks->user, s, f->frame) ? 1 : 0;
  }
  // 6. Scene registers.
  if (active) {
    // Each setter must run even if an earlier one reported a change, which |= ensures. The scene
    // then holds all of this frame's registers before the one bake in step 12.
    p->rebake |= QvSceneSetScreenRegs(s, 0, 0, 0, 0, 0);
    p->rebake |= QvSceneSetEffect(s, QvFieldColorMathGet(w, nullptr, nullptr, nullptr));
    p->rebake |= QvSceneSetDesignation(s, Byte(w, kBank7F + 0x1520), Byte(w, kBank7F + 0x1521));
    // Cleared before the layer mask below is worked out, so the mask follows in the same frame.
    if (Byte(w, 0x0146) == 4) QvRenderCaptionFlagClear();
  }
  // 4 is BG3's bit. While the caption flag is set outside a battle, BG3 goes through this mask,
  // and steps 19 and 23 draw it line by line instead.
  if (s) p->rebake |= QvSceneSetLayerMask(s, QvRenderCaptionFlag() && !battle ? 4 : 0);
  // 7. Camera: the BG1 pixel position, less the layer-parity correction.
  int32_t cx = Byte(w, 0x1D0A) * 8 + (Byte(w, 0x1D93) & 7);
  int32_t cy = Byte(w, 0x1D0E) * 8 + (Byte(w, 0x1D96) & 7);
  // The motion engine is handed the scroll itself: no parity correction and
  // not the first-line shift below.
  p->viewCameraX = cx;
  p->viewCameraY = cy;
  p->parityDx = p->parityDy = 0;
  if (!(Byte(w, 0x0153) & 0x80) && !battle) {
    uint32_t n = Byte(w, 0x0153) & 1;
    // The subtraction is cut to 16 signed bits, so a pair on either side of the wrap gives a small
    // step: 0x0002 less 0xFFFE is 4. Bit 0 of $0153 picks the pair at 0x1508 or the one at 0x150C.
    p->parityDx = int16_t(Word(w, 0x1D87) - Word(w, kBank7F + 0x1508 + 4 * n));
    p->parityDy = int16_t(Word(w, 0x1D89) - Word(w, kBank7F + 0x150A + 4 * n));
    cx -= p->parityDx;
    cy -= p->parityDy;
  }
  // The console's first visible line shows background line scroll + 1. Everything that uses
  // cameraY includes this; viewCameraY does not.
  cy += 1;
  // 8. Bottom fill.
  p->bottomShift = 0;
  if (fill_view && st && !staging) {
    // When the room ends within the frame's last 13 lines, the camera moves up until the room's
    // edge meets the frame's. With the bottom at 512 and cy 296, 216 lines are left: the shift is
    // 8 and cy becomes 288. The last condition keeps the camera from rising above the room's top.
    int32_t below = fs->boundsBottom - cy;
    if (below >= 211 && below <= 223 && fs->boundsBottom - 224 >= fs->boundsTop) {
      p->bottomShift = cy - (fs->boundsBottom - 224);
      cy = fs->boundsBottom - 224;
    }
  }
  p->cameraX = cx;
  p->cameraY = cy;
  // 9. Frame width and margin.
  if (battle || f->battleTest) {
    // Battles are always composed at 256 columns, so margin and centre are 0 and the wide steps
    // below are passed over.
    p->width = 256;
    p->margin = p->centre = 0;
  } else {
    p->width = QvHostFrameWidth();
    // The even split, 72 columns a side for a frame of 400. The margin may then be moved by the
    // step below, while centre keeps this value.
    p->centre = p->margin = (p->width - 256) / 2;
    if (p->width > 256 && st) {
      int32_t m = g_steps.wideMargin ? g_steps.wideMargin(g_steps.user, fs, p->width, p->cameraX)
                                      : QvWideMarginStep(nullptr, fs, p->width, p->cameraX);
      // Held to 0 ... width - 256, so that the whole 256-column view lies inside the frame.
      p->margin = m < 0 ? 0 : m > p->width - 256 ? p->width - 256 : m;
    }
  }
  bool wide = p->width > 256;
  // 10. Wide layers.
  if (s) {
    // A frame that is not wide clears the scene's wide extension, and that too can call for a
    // re-bake, for example just after the width changed.
    int changed = 0;
    if (wide && st)
      changed = g_steps.wideLayers ? g_steps.wideLayers(g_steps.user, p, f) : QvWideLayersStep(nullptr, p, f);
    else
      changed = QvSceneSetWideExt(s, 0, 0, 0);
    p->rebake |= changed ? 1 : 0;
  }
  // 11. Ring feed.
  int ring = g_steps.ringUpdate ? g_steps.ringUpdate(g_steps.user, p, f) : QvWideRingUpdate(nullptr, p, f);
  p->rebake |= ring ? 1 : 0;
  // 12. Re-bake.
  p->rebake |= QvRenderForcedRebakeTake();
  // The last bake of the frame. The base pointer is fetched only after it, because a bake frees
  // the old picture.
  if (p->rebake && s) p->bakes += QvFieldPictureBake(fs);

  // 13. Target.
  uint8_t* target = wide ? p->wideCanvas : p->gameFrame;
  int32_t width = p->width;
  // From here to step 26 cameraX is the picture column under frame column 0. With camera 300 and
  // margin 72 it is 228, and the view's first column, 72, still shows 300.
  if (wide) p->cameraX -= p->margin;
  QvPlotState* plot = QvRenderPlotState();
  QvRenderPlotReset();
  plot->frameWidth = width;
  plot->margin = p->margin;

  // 14. Motion record and per-line offsets.
  QvMotionFlip();
  QvMotionRecord* m = QvMotionCurrent();
  p->motion = m;
  QvMotionBegin(m, width);
  m->sceneId = Word(w, 0x0100);
  m->cameraX = p->cameraX;
  m->cameraY = p->cameraY;
  const uint8_t* base = fs ? fs->picture : nullptr;
  int32_t pw = fs ? fs->pictureWidth : 0, ph = fs ? fs->pictureHeight : 0;
  // A picture without a usable size counts as no picture. The wraps and column stretches below
  // divide the frame by pw and ph and need them above 0.
  if (!base || pw <= 0 || ph <= 0) base = nullptr;
  m->picture = base;
  m->pictureWidth = base ? pw : 0;
  m->pictureHeight = base ? ph : 0;
  m->pictureCameraX = p->cameraX;
  m->pictureCameraY = p->cameraY;
  if (st && !battle) QvMotionAttach(m, w, p->viewCameraX, p->viewCameraY);
  if (s) {
    int32_t o[4];
    QvSceneLayerOffsets(s, &o[0], &o[1], &o[2], &o[3]);
    m->bg2X = o[0];
    m->bg2Y = o[1];
    m->bg3X = o[2];
    m->bg3Y = o[3];
  }
  int32_t mpw = 0, mph = 0;
  const uint8_t* main_plane = s ? QvSceneMainPlane(s, &mpw, &mph) : nullptr;
  // The planes are indexed with the base picture's width and height, so planes of another size are
  // treated as missing.
  if (main_plane && (mpw != pw || mph != ph)) main_plane = nullptr;
  const uint8_t* layer_plane = s && main_plane ? QvSceneLayerPlane(s) : nullptr;
  // The base picture's column and row under each frame column and line.
  int32_t cols[kQvFrameMaxWidth], rows[kQvFrameLines];
  // Worked out once for the frame. The width must not exceed kQvFrameMaxWidth, the size of this
  // array and of line_cols.
  for (int32_t x = 0; x < width; x++) cols[x] = base ? QvSceneWrap(p->cameraX + x, pw) : 0;
  for (int32_t y = 0; y < kQvFrameLines; y++) rows[y] = base ? QvSceneWrap(p->cameraY + y, ph) : 0;
  // The base picture below covers every pixel of the frame; the coverage
  // is read at the frame's width only.
  if (!base) memset(target, 0, size_t(width) * kQvFrameLines * 3);
  memset(p->coverage, 0, size_t(width) * kQvFrameLines);
  memset(p->lineOffsets, 0, sizeof p->lineOffsets);
  memset(p->lineKinds, 0, sizeof p->lineKinds);
  // A battle that reloaded its line tables this frame is drawn with the
  // tables it had before the reload; the current ones go back after its
  // composition.
  if (battle && battle_hooks->lineStateSwap) battle_hooks->lineStateSwap(battle_hooks->user, 1);
  if (battle && battle_hooks->hdmaLines) {
    battle_hooks->hdmaLines(battle_hooks->user, w, kQvFrameLines, p->lineOffsets, p->lineKinds);
    if (p->bottomShift > 0) {
      for (int32_t y = kQvFrameLines - 1; y >= 0; y--) {
        int32_t from = y - p->bottomShift < 0 ? 0 : y - p->bottomShift;
        memcpy(p->lineOffsets[y], p->lineOffsets[from], sizeof p->lineOffsets[y]);
        p->lineKinds[y] = p->lineKinds[from];
      }
    }
  }
  plot->motion = m;
  // Two window sets take turns. The motion record keeps a pointer to its set, so last frame's must
  // survive while this one is filled.
  p->windowsIndex ^= 1;
  QvFrameWindows* fw = &p->windows[p->windowsIndex];
  memset(fw, 0, sizeof *fw);

  // 15. Base picture.
  if (base) {
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      // A line's offsets are added before the wrap, so negative ones or ones beyond the picture
      // still land inside it.
      int32_t py = QvSceneWrap(p->lineOffsets[y][1] + p->cameraY + y, ph);
      const uint8_t* row = base + 3 * size_t(py) * size_t(pw);
      uint8_t* out = target + 3 * size_t(y) * size_t(width);
      int32_t px = QvSceneWrap(p->lineOffsets[y][0] + p->cameraX, pw);
      // The row from px on, wrapping at the picture's right edge.
      for (int32_t x = 0; x < width;) {
        int32_t n = pw - px < width - x ? pw - px : width - x;
        memcpy(out + 3 * x, row + 3 * px, 3 * size_t(n));
        x += n;
        px = 0;
      }
    }
  }

  // The base picture's row under line y and its columns, where step 15 took
  // the line's pixels: at the line's BG1 offsets (non-zero only in a battle).
  // The sprite planes and the foreground read it there; the ids, the caption
  // mask, the window-picture steps and the colour maths read it without them.
  int32_t line_cols[kQvFrameMaxWidth];
  // Needs a base picture. The returned columns may point into line_cols, which the next call can
  // overwrite, so use them before asking for another line.
  auto line_at = [&](int32_t y, const int32_t** row_cols) {
    int32_t dx = p->lineOffsets[y][0], dy = p->lineOffsets[y][1];
    *row_cols = cols;
    if (dx) {
      int32_t px = QvSceneWrap(dx + p->cameraX, pw);
      for (int32_t x = 0; x < width; x++) {
        line_cols[x] = px;
        if (++px == pw) px = 0;
      }
      *row_cols = line_cols;
    }
    return dy ? QvSceneWrap(dy + p->cameraY + y, ph) : rows[y];
  };

  // 16. Sprite planes.
  QvSpritePlanes* sp = QvRenderSpritePlanes();
  int32_t with_planes = 0;
  if (sp) {
    // Switched off first, so that when a condition below fails, the planes of an earlier frame are
    // not used.
    sp->on = 0;
    sp->blendedHit = 0;
    int32_t layers = 0, subtract = 0, half = 0;
    const uint8_t* premath = s ? QvSceneMathPicture(s, &layers, &subtract, &half, &with_planes) : nullptr;
    const uint8_t* mainp = nullptr;
    const uint8_t* subp = nullptr;
    bool levels = s && QvScenePriorityPlanes(s, &mainp, &subp);
    // The priority planes are required only when the maths picture says it needs them; without
    // that, one fixed level does for every blended pixel.
    if (premath && base && main_plane && (!with_planes || levels)) {
      int32_t threshold = 3;
      if (battle && battle_hooks->planesThreshold) threshold = battle_hooks->planesThreshold(battle_hooks->user);
      sp->width = width;
      sp->subtract = subtract;
      sp->half = half;
      for (int32_t y = 0; y < kQvFrameLines; y++) {
        const int32_t* row_cols;
        int32_t py = line_at(y, &row_cols);
        const size_t row = size_t(py) * size_t(pw), line = size_t(y) * size_t(width);
        memset(sp->blended + line, 0, size_t(width));
        // Stretches of one picture row: the planes' bytes side by side.
        ColumnRuns(row_cols[0], pw, width, [&](int32_t x0, int32_t px0, int32_t n) {
          const size_t at0 = line + size_t(x0), src0 = row + size_t(px0);
          for (int32_t k = 0; k < n; k++) {
            const size_t at = at0 + size_t(k), src = src0 + size_t(k);
            if (!(main_plane[src] & layers)) {
              // Outside the blended layers both levels are 0 and the colour is left as it was, so
              // a reader has to look at the levels before the colour.
              sp->mainPriority[at] = sp->subPriority[at] = 0;
              continue;
            }
            if (with_planes) {
              // Main levels under the threshold become 0: with 3, a level of 2 is dropped while 3
              // and 4 stay. Sub-screen levels are kept as they are.
              sp->mainPriority[at] = mainp[src] >= threshold ? mainp[src] : 0;
              sp->subPriority[at] = subp[src];
            } else {
              sp->mainPriority[at] = 4;
              sp->subPriority[at] = 0;
            }
            memcpy(sp->colour + 3 * at, premath + 3 * src, 3);
          }
        });
      }
      sp->on = 1;
      plot->planes = sp;
    }
  }

  // 17. Object-off lines.
  if (active) ObjectOffLines(p, w, fill_view);
  else memset(QvRenderObjectOffLines(), 0, kQvFrameLines);

  // 18. Ids of the base picture.
  if (base) {
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      int32_t py = rows[y];
      uint8_t* ids = m->ids + size_t(y) * size_t(m->width);
      // The shorter of the two widths, because the record's lines have their own stride.
      int32_t n = width < m->width ? width : m->width;
      if (!layer_plane) {
        memset(ids, 2, size_t(n > 0 ? n : 0));
        continue;
      }
      // The columns run on from cols[0], wrapping at the picture's edge.
      const uint8_t* plane = layer_plane + size_t(py) * size_t(pw);
      // With nothing to cover the start column does not matter, and ColumnRuns makes no call.
      ColumnRuns(n > 0 ? cols[0] : 0, pw, n, [&](int32_t x0, int32_t px0, int32_t k_end) {
        const uint8_t* from = plane + px0;
        uint8_t* to = ids + x0;
        // BG3 (bit 2) 6, else BG2 (bit 1) 5, else 2, sixteen or eight bytes
        // a step: each byte's bits stay inside it.
        const uint64_t ones = 0x0101010101010101ULL;
        int32_t k = 0;
#if defined(__SSE2__)
        const __m128i ones16 = _mm_set1_epi8(1), twos16 = _mm_set1_epi8(2);
        for (; k + 16 <= k_end; k += 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
          // The 64-bit shift carries bits in from the neighbouring byte; masking with 1 drops
          // them. The same holds for the eight-byte loop.
          const __m128i bg3 = _mm_and_si128(_mm_srli_epi64(v, 2), ones16);
          const __m128i bg2 = _mm_andnot_si128(bg3, _mm_and_si128(_mm_srli_epi64(v, 1), ones16));
          const __m128i id = _mm_add_epi8(_mm_add_epi8(twos16, _mm_slli_epi64(bg3, 2)),
                                          _mm_add_epi8(bg2, _mm_slli_epi64(bg2, 1)));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), id);
        }
#endif
        for (; k + 8 <= k_end; k += 8) {
          uint64_t v;
          memcpy(&v, from + k, 8);
          const uint64_t bg3 = (v >> 2) & ones, bg2 = (v >> 1) & ones & ~bg3;
          // Traced for one byte: v = 6 gives bg3 1 and bg2 0, so 2 + 4 = 6; v = 2 gives bg2 1, so
          // 2 + 1 + 2 = 5; v = 1 leaves 2. No sum goes past 6, so nothing carries into the next
          // byte.
          const uint64_t id = 2 * ones + (bg3 << 2) + bg2 + (bg2 << 1);
          memcpy(to + k, &id, 8);
        }
        for (; k < k_end; k++) to[k] = from[k] & 4 ? 6 : from[k] & 2 ? 5 : 2;
      });
    }
  }

  // 19. Caption plane, low.
  p->captionOn = 0;
  // Declared out here because step 23 draws the high tiles with the same scroll.
  int32_t sx = 0, sy = 0;
  if (QvRenderCaptionFlag() && st && !battle) {
    uint8_t tm = Byte(w, kBank7F + 0x1520), ts = Byte(w, kBank7F + 0x1521);
    if (tm & 0x04) {
      p->captionOn = 1;
      int32_t ox = 0, oy = 0;
      if (g_steps.bg3Offsets) g_steps.bg3Offsets(g_steps.user, f, &ox, &oy);
      else if (s) QvSceneLayerOffsets(s, nullptr, nullptr, &ox, &oy);
      // The scroll of the frame's column 0, as the other layers are kept.
      sx = ox + p->cameraX;
      sy = oy + p->cameraY;
      p->captionX = m->captionX = sx;
      p->captionY = m->captionY = sy;
      int32_t d = QvFieldColorMathGet(w, nullptr, nullptr, nullptr);
      if (QvEnvOn(&g_caption_trace)) {
        uint16_t c13 = QvCgramCopy()[13];
        printf("caption: f%u plane BG3SC %02X TM %02X scroll (%d,%d) cam (%d,%d) word@7000+0E*32+0B %04X cgram13 "
               "%02X%02X\n",
               f->frame, Byte(w, kBank7F + 0x14F2), tm, sx, sy, p->cameraX, p->cameraY,
               QvVramImageGet()->words[0x7000 + 0x0E * 32 + 0x0B], c13 >> 8, c13 & 0xFF);
      }
      // Said once until the test reset, as the condition can hold for many frames in a row.
      if (((ts & 0x04) || (d & 0x04)) && !g_said_caption_maths) {
        g_said_caption_maths = 1;
        QvNote("caption plane: BG3 is on the sub screen or under colour math here (TS %X, math %X) -- drawn as a "
               "plain main-screen layer, the math is not modelled\n",
               ts, d);
      }
      for (int32_t y = 0; y < kQvFrameLines; y++) {
        // The mask is the main plane's row under this line. Without a main plane it is null with a
        // width of 0, the form step 23 passes too.
        const uint8_t* mask = main_plane ? main_plane + size_t(QvSceneWrap(y + p->cameraY, ph)) * size_t(pw) : nullptr;
        QvRenderBg3Line(target, y, y + sy, sx, 0, w, mask, mask ? pw : 0, p->cameraX);
      }
    }
  }

  // 20. Windows.
  QvRenderBgWindowBake(w);
  QvWindowBake* wb = QvWindowBakeGet();
  if (wb->bgOn && !battle && p->bottomShift > 0)
    QvRenderWindowSpansShift(wb->bgLeft, wb->bgRight, p->bottomShift);
  if (g_steps.textBoxBg3) g_steps.textBoxBg3(g_steps.user, w);
  else QvFieldTextBoxBg3(w);
  QvRenderBgWindowPicture(target, s, pw, ph, p->cameraX, p->cameraY);
  QvRenderBg3WindowBake(w, width, kQvFrameLines);
  QvRenderBg3WindowPicture(target, s, pw, ph, p->cameraX, p->cameraY, kQvFrameLines);
  QvRenderColourWindowBake(w);
  if (wb->colourOn && !battle && p->bottomShift > 0)
    QvRenderWindowSpansShift(wb->colourLeft, wb->colourRight, p->bottomShift);
  if (battle) wb->spriteOn = 0;
  // Fixed here for the rest of the frame: the restoring steps and step 25 use it, and mathMask is
  // prepared only when it is true.
  bool maths = wb->colourOn || wb->spriteOn || wb->fixedOn;
  if (maths) {
    // 255 is the value of a background pixel. The steps that put background back over a sprite
    // write it again, so the maths treats those pixels as background.
    memset(p->mathMask, 255, kWidePixels);
    plot->mathMask = p->mathMask;
  }

  // 21. Sprites: the objects from their sheets, then the game's OAM.
  const uint8_t* mainp = nullptr;
  const uint8_t* subp = nullptr;
  // The scene's priority planes have its main plane's size; of another size
  // than the base picture they count as missing (the blit indexes them by
  // the base picture's width and height).
  if (main_plane) QvScenePriorityPlanes(s, &mainp, &subp);
  // The sprites are tested against the main-screen levels, or against the sub-screen ones when the
  // sprite planes are on without needing priority planes. The view is a local, so nothing may keep
  // its address after this call.
  QvSpriteView view{base, pw, ph, p->cameraX, p->cameraY, width, kQvFrameLines,
                    sp && sp->on && !with_planes ? subp : mainp};
  // A hook takes the built-in pass's place altogether: without a field state it is not called, and
  // the built-in pass does not run either.
  if (g_steps.objectsDraw) {
    if (st) g_steps.objectsDraw(g_steps.user, p, f, target);
  } else if (f->run) {
    f->run->drawBrightness = f->transitionBrightness;
    ObjectPass(f->run, p, fs, target, layer_plane, &view, battle, Word(w, 0x0100));
  }
  if (QvRenderOamEnabled() && st && !battle && !staging && QvFieldFrameLegsOn()) {
    // Has to come before the OAM is drawn, as it prepares what is drawn from the work RAM.
    if (g_steps.oamBuild) g_steps.oamBuild(g_steps.user, w);
    QvRenderOam(st, target, p->coverage, p->margin, p->bottomShift - 1, wb->bgOn, &view, m);
  }

  // 22. Foreground, then the pixels that BG3's high tiles keep above every sprite.
  const uint8_t* fg = fs ? fs->pictureAux : nullptr;
  bool planes_on = sp && sp->on;
  // Puts a background pixel back over what was drawn, with its id and its maths mark, so that the
  // three agree. src indexes the base picture or the window's picture of the same size.
  auto restore = [&](int32_t x, int32_t y, size_t at, size_t src, bool from_window, uint8_t id) {
    const uint8_t* c = from_window ? wb->bgPicture + 3 * src : base + 3 * src;
    memcpy(target + 3 * at, c, 3);
    if (x < m->width) m->ids[size_t(y) * size_t(m->width) + size_t(x)] = id;
    if (maths) p->mathMask[at] = 255;
  };
  p->foregroundPixels = p->foregroundSkipped = 0;
  if (base && fg && !QvEnvOn(&g_nofg)) {
    // The window's span of each line, taken once a line: inside it the
    // window picture's foreground stands in (when it has the base picture's
    // size) or, without a window picture, nothing is restored.
    int32_t window_margin = plot->margin;
    bool window_picture = wb->bgPicture && wb->bgPictureWidth == pw && wb->bgPictureHeight == ph;
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      const int32_t* row_cols;
      int32_t py = line_at(y, &row_cols);
      // 1 and 0 make an empty span, so without a window every pixel counts as outside.
      int32_t lo = 1, hi = 0;
      if (wb->bgOn) {
        // The spans are in the columns of the 256-column view: a left edge of 40 with a margin of
        // 72 is frame column 112.
        lo = int32_t(wb->bgLeft[y]) + window_margin;
        hi = int32_t(wb->bgRight[y]) + window_margin;
      }
      const size_t row = size_t(py) * size_t(pw), line = size_t(y) * size_t(width);
      // Stretches of one picture row, cut where the window's span begins and
      // ends; only the foreground's set bytes are visited.
      ColumnRuns(row_cols[0], pw, width, [&](int32_t x0, int32_t px0, int32_t n) {
        // The stretch's pieces, cut at lo and at hi + 1: in each the pixels
        // are all inside the span or all outside.
        int32_t cuts[4] = {x0, x0 + n, x0 + n, x0 + n}, count = 1;
        const int32_t ends[2] = {lo, hi + 1};
        for (int32_t e = 0; e < 2; e++)
          if (ends[e] > x0 && ends[e] < x0 + n) cuts[count++] = ends[e];
        // An empty span can have hi + 1 to the left of lo, which would leave the cuts out of
        // order.
        if (count == 3 && cuts[2] < cuts[1]) {
          const int32_t t = cuts[1];
          cuts[1] = cuts[2];
          cuts[2] = t;
        }
        cuts[count] = x0 + n;
        for (int32_t c = 0; c < count; c++) {
          const int32_t a = cuts[c], b = cuts[c + 1];
          if (a >= b) continue;
          // Testing the first pixel is enough, as no piece crosses an edge of the span.
          const bool inside = lo <= a && a <= hi;
          const bool from_window = wb->bgForeground && inside && window_picture;
          const size_t src0 = row + size_t(px0 + (a - x0));
          const uint8_t* plane = (from_window ? wb->bgForeground : fg) + src0;
          for (int32_t k = NextNonZero(plane, 0, b - a); k < b - a; k = NextNonZero(plane, k + 1, b - a)) {
            const int32_t x = a + k;
            const size_t at = line + size_t(x), src = src0 + size_t(k);
            // A foreground pixel a priority-3 sprite already covers only counts.
            if (p->coverage[at]) {
              p->foregroundSkipped++;
              continue;
            }
            if ((planes_on && sp->blended[at]) || (inside && !wb->bgPicture)) continue;
            p->foregroundPixels++;
            if (f->showPriority) {
              // The marked pixels are only painted red; their ids and maths marks stay as they
              // were.
              target[3 * at] = 255;
              target[3 * at + 1] = target[3 * at + 2] = 0;
              continue;
            }
            restore(x, y, at, src, from_window, LayerId(layer_plane, src, 3, 7, 6));
          }
        }
      });
    }
  }
  {
    const uint8_t* mainp = nullptr;
    const uint8_t* subp = nullptr;
    // The planes are fetched again for this block with their own size check. Unlike the foreground
    // loop it ignores the coverage, which is what puts BG3's high tiles above every sprite.
    if (base && s && QvScenePriorityPlanes(s, &mainp, &subp) && mpw == pw && mph == ph) {
      for (int32_t y = 0; y < kQvFrameLines; y++) {
        const int32_t* row_cols;
        int32_t py = line_at(y, &row_cols);
        const size_t row = size_t(py) * size_t(pw), line = size_t(y) * size_t(width);
        // Only the BG3 high bytes of each stretch are visited.
        ColumnRuns(row_cols[0], pw, width, [&](int32_t x0, int32_t px0, int32_t n) {
          const uint8_t* levels = mainp + row + size_t(px0);
          // Level 4 marks BG3's high tiles. Blended pixels and those under the BG3 window's mask
          // are left alone.
          for (int32_t k = NextEqual(levels, 0, n, 4); k < n; k = NextEqual(levels, k + 1, n, 4)) {
            const int32_t x = x0 + k;
            const size_t at = line + size_t(x), src = row + size_t(px0 + k);
            if (planes_on && sp->blended[at]) continue;
            if (wb->bg3On && wb->bg3Mask[at]) continue;
            restore(x, y, at, src, false, LayerId(layer_plane, src, 2, 5, 6));
          }
        });
      }
    }
  }

  // 23. Caption plane, high.
  if (p->captionOn)
    for (int32_t y = 0; y < kQvFrameLines; y++) QvRenderBg3Line(target, y, y + sy, sx, 1, w, nullptr, 0, 0);

  // 24. BG3 window picture over what the window uncovers.
  if (wb->bg3On && wb->bg3Picture && !(Byte(w, kBank7F + 0x1520) & 0x10) && !(wb->designation & 0x20)) {
    // Reached only with the sprite bit (0x10) clear in the main-screen designation. Pixels whose
    // bg3Plane byte is set keep what they show.
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      int32_t py = rows[y];
      for (int32_t x = 0; x < width; x++) {
        size_t at = size_t(y) * size_t(width) + size_t(x);
        if (!wb->bg3Mask[at]) continue;
        size_t src = size_t(py) * size_t(pw) + size_t(cols[x]);
        if (wb->bg3Plane && wb->bg3Plane[src]) continue;
        memcpy(target + 3 * at, wb->bg3Picture + 3 * src, 3);
        if (maths) p->mathMask[at] = 255;
      }
    }
  }

  // 25. Colour maths.
  if (maths) QvRenderColourMath(target, width, kQvFrameLines, p->mathMask, main_plane, pw, ph, p->cameraX,
                                p->cameraY, s);

  // 26. Wide compose: the view back into the game frame.
  if (wide) {
    if (g_steps.wideCompose) g_steps.wideCompose(g_steps.user, p, f);
    else QvWideComposeStep(nullptr, p, f);
    // Back to the view's first column for whoever reads the picture after this. The motion record
    // keeps the column of the whole wide frame.
    p->cameraX += p->margin;
  }
  // The steps from here to the brightness work on the 256-column game frame, so the plot state
  // goes back to that size.
  plot->frameWidth = 256;
  plot->margin = 0;

  // 27. Motion snapshot.
  bool valid = s && fs->picture && !battle && !staging;
  p->motionValid = valid ? 1 : 0;
  m->valid = valid ? 1 : 0;
  if (valid) {
    bool lines = s->bg3ShiftCount > 0;
    // The layers are passed on only when plain scrolled layers can describe the frame: no per-line
    // BG3 shifts, no blended sprite hit, no fixed colour and no active ring. The work is also
    // skipped unless in-between frames or QV_NATIVECHECK want it.
    if (!lines && !(sp && sp->blendedHit) && !wb->fixedOn && !QvSceneRingActive(s, nullptr) &&
        (QvFrameSinkBetweenOn(f->sink) || QvEnvOn(&g_nativecheck))) {
      if (QvSceneLayerSetGet(s, &p->layerSet)) {
        p->layerSet.sideLayers = p->layerSet.mirroredLayers = 0;
        p->layerSet.margin = p->margin;
        p->layerSet.limitBits = p->layerSet.leftLimit = p->layerSet.rightLimit = 0;
        // A 256-column frame keeps the zeros: the stored sides are the last
        // wide frame's.
        if (wide) QvWideLayerSetFill(&p->layerSet);
        m->layerSet = &p->layerSet;
      }
      if (wb->bgOn || wb->colourOn || p->captionOn) {
        fw->margin = p->margin;
        fw->bgOn = wb->bgOn;
        if (wb->bgOn) {
          memcpy(fw->bgLeft, wb->bgLeft, sizeof fw->bgLeft);
          memcpy(fw->bgRight, wb->bgRight, sizeof fw->bgRight);
        }
        fw->colourOn = wb->colourOn;
        if (wb->colourOn) {
          fw->designation = wb->designation;
          fw->half = wb->half;
          memcpy(fw->fixed, wb->fixed, 3);
          memcpy(fw->colourLeft, wb->colourLeft, sizeof fw->colourLeft);
          memcpy(fw->colourRight, wb->colourRight, sizeof fw->colourRight);
        }
        fw->captionOn = p->captionOn;
        // The caption canvas is baked into this frame's window set, so the set has to be filled
        // before the record points to it.
        if (p->captionOn) QvRenderBg3CanvasBake(w, fw);
        m->frameWindows = fw;
      }
    }
    // Kept before the text box, the wipe and the brightness are applied. Step 34 compares it with
    // the finished frame at brightness b.
    memcpy(p->previous, wide ? p->wideCanvas : p->gameFrame, size_t(width) * kQvFrameLines * 3);
  }

  // 28. Text box.
  uint8_t side = Byte(w, 0x0126);
  // Any value of $0126 other than 1 or 2 leaves the box where it was.
  if (side == 1) p->textBoxTop = 8;
  else if (side == 2) p->textBoxTop = 131;
  if (QvEnvOn(&g_tbside) && side != g_last_tbside)
    printf("tbside: f%u $0126=%02X drawn top=%d\n", f->frame, side, p->textBoxTop);
  // Noted with the trace off as well, so that switching it on does not report an old change.
  g_last_tbside = side;
  if (f->dialogueShown) {
    if (g_steps.textBoxDraw) {
      g_steps.textBoxDraw(g_steps.user, p, f, p->gameFrame);
    } else {
      QvTextBoxMotionMarginSet(p->margin);
      // The top is passed by address and stored again, since the drawing may move it; step 17 of
      // the next frame works from the stored value.
      int32_t top = p->textBoxTop;
      QvTextBoxFrameDraw(p->gameFrame, w, f->dialogue, &top);
      p->textBoxTop = top;
    }
  }
  // 29. Wipe mask.
  if (g_steps.wipeMask) g_steps.wipeMask(g_steps.user, w, p->gameFrame);
  else QvFieldWipeMask(p->gameFrame, 256, kQvFrameLines, w);

  // 30. Brightness.
  int32_t b;
  // A running fade-out wins over a fade-in, and both win over the stored levels: fadeOut 4 gives
  // 11, fadeIn 4 gives 4. Without a fade the darker of the script's and the transition's
  // brightness counts.
  if (f->fadeOut > 0) b = 15 - f->fadeOut < 0 ? 0 : 15 - f->fadeOut;
  else if (f->fadeIn > 0) b = f->fadeIn > 15 ? 15 : f->fadeIn;
  else b = st && st->brightness < f->transitionBrightness ? st->brightness : f->transitionBrightness;
  b = b < 0 ? 0 : b > 15 ? 15 : b;
  p->brightness = b;
  auto scale = [](uint8_t* px, size_t n, int32_t bright) {
    if (bright >= 15) return;
    if (bright <= 0) {
      memset(px, 0, n);
      return;
    }
    // Rounds down: 200 at brightness 11 becomes 2200 / 15 = 146. 15 returns early and leaves the
    // pixels exact.
    for (size_t i = 0; i < n; i++) px[i] = uint8_t(px[i] * bright / 15);
  };
  // A staged battle is left at full brightness here and scaled after its composition, so that it
  // is not dimmed twice.
  if (!staging) scale(p->gameFrame, 256 * kQvFrameLines * 3, b);
  // 31. Battle over the field. A staged battle's brightness was held for its
  // picture: it dims the composition too, with or without one.
  if ((battle || staging) && battle_hooks->compose)
    battle_hooks->compose(battle_hooks->user, fs, p->gameFrame, 256, kQvFrameLines);
  if (battle && battle_hooks->lineStateSwap) battle_hooks->lineStateSwap(battle_hooks->user, 0);
  if (staging) scale(p->gameFrame, 256 * kQvFrameLines * 3, b);
  // The shot hooks see the frame with its battle, before the bottom lines go.
  if (g_steps.debugShots)
    g_steps.debugShots(g_steps.user, p->gameFrame, 256, kQvFrameLines, f->frame, Word(w, 0x0100), "field");
  // 32. Bottom lines.
  p->blankBottom = 0;
  if (!f->overworld && !f->sequence && !f->fullScreen && !fill_view && !(Byte(w, 0x010F) & 0x80)) {
    // The 13 lines from 211 on, while the loop below runs to kQvFrameLines; the two must cover the
    // same lines. Ids and kinds are cleared too, so the motion record does not describe pixels
    // that are gone.
    memset(p->gameFrame + 3 * 211 * 256, 0, 3 * 13 * 256);
    for (int32_t y = 211; y < kQvFrameLines; y++) {
      memset(m->ids + size_t(y) * size_t(m->width), 0, size_t(m->width));
      memset(m->kinds + size_t(y) * size_t(m->width), 0, size_t(m->width));
    }
    p->blankBottom = 1;
  }
  // 33. Sequence pictures.
  const QvSequenceFrameHooks* seq = QvSequenceFrameHooksGet();
  // Comes after the brightness, so a replacement picture is shown with the levels it brings.
  if (seq->replace) seq->replace(seq->user, p->gameFrame, 256);

  // 34. Finish and present.
  const uint8_t* out = p->gameFrame;
  if (wide) {
    if (g_steps.frameFinish) g_steps.frameFinish(g_steps.user, p, p->presented);
    else QvRenderFrameFinishStep(nullptr, p, p->presented);
    out = p->presented;
  }
  if (valid) QvMotionBrightnessCheck(m, p->previous, out, b);
  // Points into this picture's own buffers, so it holds only until the next compose or
  // QvFieldPictureFree.
  p->out = out;
  p->outWidth = width;
  Present(f, out, width, p->motionValid);
  // Waits until the frame is presented, as the window pictures are read by the steps above.
  QvRenderWindowPicturesRelease();
  QvRenderPlotReset();
  return 1;
}

// Touches only the state shared by all pictures; buffers, the text box position and the counters
// of a QvFieldPicture stay. The switches are read from the environment again at their next use.
void QvFieldPictureTestReset() {
  g_steps = {};
  g_said_caption_maths = 0;
  g_last_tbside = -1;
  QvEnvForget(&g_xfer_trace);
  QvEnvForget(&g_caption_trace);
  QvEnvForget(&g_nofg);
  QvEnvForget(&g_nativecheck);
  QvEnvForget(&g_tbside);
}
