#include "render/field_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/hdma_expand.h"
#include "field/wram.h"
#include "host/options.h"
#include "host/presenter.h"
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
#include "run/run_record.h"

static QvFieldPictureSteps g_steps{};
static QvEnvSwitch g_xfer_trace{"QV_XFERTRACE"};
static QvEnvSwitch g_caption_trace{"QV_CAPTIONTRACE"};
static QvEnvSwitch g_nofg{"QV_NOFG"};
static QvEnvSwitch g_nativecheck{"QV_NATIVECHECK"};
static QvEnvSwitch g_tbside{"QV_TBSIDE"};
static int g_said_caption_maths = 0;
static uint32_t g_said = 0;
static int32_t g_last_tbside = -1;

static constexpr size_t kWidePixels = size_t(kQvFrameMaxWidth) * kQvFrameLines;
static constexpr uint32_t kBank7F = 0x10000;

void QvFieldPictureStepsSet(const QvFieldPictureSteps* steps) {
  g_steps = steps ? *steps : QvFieldPictureSteps{};
  g_said = 0;
}

// The steps whose routines are not installed say so once and take their
// fallback.
enum : uint32_t {
  kSaidRunAhead = 1,
};

static void Said(uint32_t which, const char* text) {
  if (g_said & which) return;
  g_said |= which;
  QvNote("%s", text);
}

static uint8_t Byte(const QvWram* w, uint32_t offset) { return w->bytes[offset & 0x1FFFF]; }
static uint16_t Word(const QvWram* w, uint32_t offset) {
  return uint16_t(Byte(w, offset) | (Byte(w, offset + 1) << 8));
}

int QvFieldPictureInit(QvFieldPicture* p) {
  if (!p) return 0;
  memset(p, 0, sizeof *p);
  p->game_frame = static_cast<uint8_t*>(calloc(256 * kQvFrameLines, 3));
  p->wide_canvas = static_cast<uint8_t*>(calloc(kWidePixels, 3));
  p->presented = static_cast<uint8_t*>(calloc(kWidePixels, 3));
  p->coverage = static_cast<uint8_t*>(calloc(kWidePixels, 1));
  p->spare = static_cast<uint8_t*>(calloc(kWidePixels, 1));
  p->math_mask = static_cast<uint8_t*>(calloc(kWidePixels, 1));
  p->previous = static_cast<uint8_t*>(calloc(kWidePixels, 3));
  if (!p->game_frame || !p->wide_canvas || !p->presented || !p->coverage || !p->spare || !p->math_mask ||
      !p->previous) {
    QvFieldPictureFree(p);
    return 0;
  }
  p->width = 256;
  p->text_box_top = 131;
  p->brightness = 15;
  return 1;
}

void QvFieldPictureFree(QvFieldPicture* p) {
  if (!p) return;
  free(p->game_frame);
  free(p->wide_canvas);
  free(p->presented);
  free(p->coverage);
  free(p->spare);
  free(p->math_mask);
  free(p->previous);
  memset(p, 0, sizeof *p);
}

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
static void ObjectPass(QvRun* run, QvFieldPicture* p, QvFieldScene* fs, uint8_t* target, const uint8_t* layer_plane,
                       const QvSpriteView* view, bool battle, int32_t location) {
  run->drawScene = fs;
  run->drawFrame = target;
  run->drawFrameWidth = p->width;
  run->drawFrameHeight = kQvFrameLines;
  run->drawCoverage = p->coverage;
  run->drawLayerPlane = layer_plane;
  run->drawMotion = p->motion;
  run->drawView = view;
  run->drawCameraX = p->camera_x;
  run->drawCameraY = p->camera_y;
  QvFieldObjectPass(run, p->width, p->margin, battle, location);
  run->drawView = nullptr;  // this frame's, gone when the picture returns
}

// Step 17: the lines on which sprites are switched off.
static void ObjectOffLines(QvFieldPicture* p, const QvWram* w, int fill_view) {
  uint8_t* off = QvRenderObjectOffLines();
  memset(off, 0, kQvFrameLines);
  static uint8_t layers[kQvFrameLines][8], maths[kQvFrameLines][8];
  uint8_t hdma = Byte(w, 0x0128);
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
    off[y] = !(main & 0x10) && !((sub & 0x10) && sub_screen && (m & 0x27)) ? 1 : 0;
  }
  if (fill_view) {
    int32_t top = p->text_box_top;
    int32_t shift = g_steps.band_shift ? g_steps.band_shift(g_steps.user) : QvRenderBandShift(top, kQvTextBoxLines);
    if (shift > 0 && top >= 0 && top < kQvFrameLines) {
      for (int32_t y = kQvFrameLines - 1; y >= top; y--) off[y] = y - shift >= top ? off[y - shift] : off[top > 0 ? top - 1 : 0];
    }
  }
}

// The id of a base-picture pixel from the scene's layer plane: BG2 and BG3
// get their own ids, everything else the given one.
static uint8_t LayerId(const uint8_t* layer_plane, size_t at, uint8_t plain, uint8_t bg2, uint8_t bg3) {
  if (!layer_plane) return plain;
  uint8_t v = layer_plane[at];
  return v & 4 ? bg3 : v & 2 ? bg2 : plain;
}

static void Present(const QvFieldPictureFrame* f, const uint8_t* pixels, int32_t width, int motion_valid) {
  QvVideoFramePresent(f->presenter, pixels, width, motion_valid);
}

int QvFieldPictureCompose(QvFieldPicture* p, const QvFieldPictureFrame* f) {
  if (!p || !f || !p->game_frame) return 0;
  QvFieldScene* fs = f->fs;
  QvFieldState* st = fs ? fs->state : nullptr;
  QvScene* s = fs ? fs->scene : nullptr;
  QvWram* w = f->wram ? f->wram : st && st->wram ? st->wram : QvWramGet();
  if (!w) return 0;
  const QvBattleFrameHooks* battle_hooks = QvBattleFrameHooksGet();
  const QvOptions* options = QvOptionsGet();
  bool battle = f->battle != 0;
  bool staging = f->battle_staging != 0;
  p->field_active = st && s && !battle && !f->overworld && !f->menu;
  bool active = p->field_active;
  bool fill_view = f->interactive && options->fill_bottom_lines;
  QvRenderFrameSet(f->frame);
  QvRenderVramWramSet(w);
  QvRenderWindowFillView(fill_view);

  // 1. Map and tile sync.
  if (st && s) {
    int changed = QvRenderLayerMapsSync(s, w) > 0;
    changed |= QvRenderTileCopyApply(fs, w, f->frame, 1);
    if (changed || f->rebake) p->bakes += QvFieldPictureBake(fs);
  }
  // 2. Run-ahead.
  if (active && !f->battle_staging) {
    if (g_steps.run_ahead) g_steps.run_ahead(g_steps.user, p, f);
    else Said(kSaidRunAhead, "[render] run-ahead NOT PORTED: the layer registers are this tick's\n");
  }
  // 3. Scroll sync.
  p->scroll_changed = 0;
  if (st && s) {
    int changed = g_steps.scroll_sync ? g_steps.scroll_sync(g_steps.user, p, f) : QvRenderScrollSync(nullptr, p, f);
    p->scroll_changed = changed ? 1 : 0;
  }
  p->rebake = p->scroll_changed;
  // 4. Palette.
  if (!f->fade_black_frame) {
    uint16_t* cgram = QvCgramCopy();
    memcpy(p->previous_cgram, cgram, sizeof p->previous_cgram);
    if (active && QvFieldHoldCodeTest(Byte(w, 0x0146))) {
      if (QvEnvOn(&g_xfer_trace)) printf("nmi: f%u $46=%02X tilemap -- no CGRAM\n", f->frame, Byte(w, 0x0146));
    } else {
      for (int i = 0; i < kQvCgramColours; i++) cgram[i] = Word(w, 0x2200 + 2 * uint32_t(i));
    }
  }
  // 5. Tile service.
  if (active) {
    QvTileTickFrame t{s, w, f->frame, f->transition_state, f->field_held, f->field_held_before,
                      f->parity_flip, f->suspended, f->transition_brightness, f->pending_load};
    p->rebake |= QvRenderTileAnimTick(&t);
  } else if (battle && s && battle_hooks->tile_service) {
    p->rebake |= battle_hooks->tile_service(battle_hooks->user, s, f->frame) ? 1 : 0;
  }
  // 6. Scene registers.
  if (active) {
    p->rebake |= QvSceneSetScreenRegs(s, 0, 0, 0, 0, 0);
    p->rebake |= QvSceneSetEffect(s, QvFieldColorMathGet(w, nullptr, nullptr, nullptr));
    p->rebake |= QvSceneSetDesignation(s, Byte(w, kBank7F + 0x1520), Byte(w, kBank7F + 0x1521));
    if (Byte(w, 0x0146) == 4) QvRenderCaptionFlagClear();
  }
  if (s) p->rebake |= QvSceneSetLayerMask(s, QvRenderCaptionFlag() && !battle ? 4 : 0);
  // 7. Camera: the BG1 pixel position, less the layer-parity correction.
  int32_t cx = Byte(w, 0x1D0A) * 8 + (Byte(w, 0x1D93) & 7);
  int32_t cy = Byte(w, 0x1D0E) * 8 + (Byte(w, 0x1D96) & 7);
  // The motion engine is handed the scroll itself: no parity correction and
  // not the first-line shift below.
  p->view_camera_x = cx;
  p->view_camera_y = cy;
  p->parity_dx = p->parity_dy = 0;
  if (!(Byte(w, 0x0153) & 0x80) && !battle) {
    uint32_t n = Byte(w, 0x0153) & 1;
    p->parity_dx = int16_t(Word(w, 0x1D87) - Word(w, kBank7F + 0x1508 + 4 * n));
    p->parity_dy = int16_t(Word(w, 0x1D89) - Word(w, kBank7F + 0x150A + 4 * n));
    cx -= p->parity_dx;
    cy -= p->parity_dy;
  }
  cy += 1;
  // 8. Bottom fill.
  p->bottom_shift = 0;
  if (fill_view && st && !staging) {
    int32_t below = fs->boundsBottom - cy;
    if (below >= 211 && below <= 223 && fs->boundsBottom - 224 >= fs->boundsTop) {
      p->bottom_shift = cy - (fs->boundsBottom - 224);
      cy = fs->boundsBottom - 224;
    }
  }
  p->camera_x = cx;
  p->camera_y = cy;
  // 9. Frame width and margin.
  if (battle || f->battle_test) {
    p->width = 256;
    p->margin = p->centre = 0;
  } else {
    p->width = QvHostFrameWidth();
    p->centre = p->margin = (p->width - 256) / 2;
    if (p->width > 256 && st) {
      int32_t m = g_steps.wide_margin ? g_steps.wide_margin(g_steps.user, fs, p->width, p->camera_x)
                                      : QvWideMarginStep(nullptr, fs, p->width, p->camera_x);
      p->margin = m < 0 ? 0 : m > p->width - 256 ? p->width - 256 : m;
    }
  }
  bool wide = p->width > 256;
  // 10. Wide layers.
  if (s) {
    int changed = 0;
    if (wide && st)
      changed = g_steps.wide_layers ? g_steps.wide_layers(g_steps.user, p, f) : QvWideLayersStep(nullptr, p, f);
    else
      changed = QvSceneSetWideExt(s, 0, 0, 0);
    p->rebake |= changed ? 1 : 0;
  }
  // 11. Ring feed.
  int ring = g_steps.ring_update ? g_steps.ring_update(g_steps.user, p, f) : QvWideRingUpdate(nullptr, p, f);
  p->rebake |= ring ? 1 : 0;
  // 12. Re-bake.
  p->rebake |= QvRenderForcedRebakeTake();
  if (p->rebake && s) p->bakes += QvFieldPictureBake(fs);

  // 13. Target.
  uint8_t* target = wide ? p->wide_canvas : p->game_frame;
  int32_t width = p->width;
  if (wide) p->camera_x -= p->margin;
  QvPlotState* plot = QvRenderPlotState();
  QvRenderPlotReset();
  plot->frame_width = width;
  plot->margin = p->margin;

  // 14. Motion record and per-line offsets.
  QvMotionFlip();
  QvMotionRecord* m = QvMotionCurrent();
  p->motion = m;
  QvMotionBegin(m, width);
  m->scene_id = Word(w, 0x0100);
  m->camera_x = p->camera_x;
  m->camera_y = p->camera_y;
  const uint8_t* base = fs ? fs->picture : nullptr;
  int32_t pw = fs ? fs->pictureWidth : 0, ph = fs ? fs->pictureHeight : 0;
  if (!base || pw <= 0 || ph <= 0) base = nullptr;
  m->picture = base;
  m->picture_width = base ? pw : 0;
  m->picture_height = base ? ph : 0;
  m->picture_camera_x = p->camera_x;
  m->picture_camera_y = p->camera_y;
  if (st && !battle) QvMotionAttach(m, w, p->view_camera_x, p->view_camera_y);
  if (s) {
    int32_t o[4];
    QvSceneLayerOffsets(s, &o[0], &o[1], &o[2], &o[3]);
    m->bg2_x = o[0];
    m->bg2_y = o[1];
    m->bg3_x = o[2];
    m->bg3_y = o[3];
  }
  int32_t mpw = 0, mph = 0;
  const uint8_t* main_plane = s ? QvSceneMainPlane(s, &mpw, &mph) : nullptr;
  if (main_plane && (mpw != pw || mph != ph)) main_plane = nullptr;
  const uint8_t* layer_plane = s && main_plane ? QvSceneLayerPlane(s) : nullptr;
  // The base picture's column and row under each frame column and line.
  int32_t cols[kQvFrameMaxWidth], rows[kQvFrameLines];
  for (int32_t x = 0; x < width; x++) cols[x] = base ? QvSceneWrap(p->camera_x + x, pw) : 0;
  for (int32_t y = 0; y < kQvFrameLines; y++) rows[y] = base ? QvSceneWrap(p->camera_y + y, ph) : 0;
  memset(target, 0, size_t(width) * kQvFrameLines * 3);
  memset(p->coverage, 0, kWidePixels);
  memset(p->spare, 0, kWidePixels);
  memset(p->line_offsets, 0, sizeof p->line_offsets);
  memset(p->line_kinds, 0, sizeof p->line_kinds);
  if (battle && battle_hooks->hdma_lines) {
    battle_hooks->hdma_lines(battle_hooks->user, w, kQvFrameLines, p->line_offsets, p->line_kinds);
    if (p->bottom_shift > 0) {
      for (int32_t y = kQvFrameLines - 1; y >= 0; y--) {
        int32_t from = y - p->bottom_shift < 0 ? 0 : y - p->bottom_shift;
        memcpy(p->line_offsets[y], p->line_offsets[from], sizeof p->line_offsets[y]);
        p->line_kinds[y] = p->line_kinds[from];
      }
    }
  }
  plot->motion = m;
  p->windows_index ^= 1;
  QvFrameWindows* fw = &p->windows[p->windows_index];
  memset(fw, 0, sizeof *fw);

  // 15. Base picture.
  if (base) {
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      int32_t py = QvSceneWrap(p->line_offsets[y][1] + p->camera_y + y, ph);
      const uint8_t* row = base + 3 * size_t(py) * size_t(pw);
      uint8_t* out = target + 3 * size_t(y) * size_t(width);
      int32_t px = QvSceneWrap(p->line_offsets[y][0] + p->camera_x, pw);
      for (int32_t x = 0; x < width; x++) {
        memcpy(out + 3 * x, row + 3 * px, 3);
        if (++px == pw) px = 0;
      }
    }
  }

  // The base picture's row under line y and its columns, where step 15 took
  // the line's pixels: at the line's BG1 offsets (non-zero only in a battle).
  // The sprite planes and the foreground read it there; the ids, the caption
  // mask, the window-picture steps and the colour maths read it without them.
  int32_t line_cols[kQvFrameMaxWidth];
  auto line_at = [&](int32_t y, const int32_t** row_cols) {
    int32_t dx = p->line_offsets[y][0], dy = p->line_offsets[y][1];
    *row_cols = cols;
    if (dx) {
      int32_t px = QvSceneWrap(dx + p->camera_x, pw);
      for (int32_t x = 0; x < width; x++) {
        line_cols[x] = px;
        if (++px == pw) px = 0;
      }
      *row_cols = line_cols;
    }
    return dy ? QvSceneWrap(dy + p->camera_y + y, ph) : rows[y];
  };

  // 16. Sprite planes.
  QvSpritePlanes* sp = QvRenderSpritePlanes();
  int32_t with_planes = 0;
  if (sp) {
    sp->on = 0;
    sp->blended_hit = 0;
    int32_t layers = 0, subtract = 0, half = 0;
    const uint8_t* premath = s ? QvSceneMathPicture(s, &layers, &subtract, &half, &with_planes) : nullptr;
    const uint8_t* mainp = nullptr;
    const uint8_t* subp = nullptr;
    bool levels = s && QvScenePriorityPlanes(s, &mainp, &subp);
    if (premath && base && main_plane && (!with_planes || levels)) {
      int32_t threshold = 3;
      if (battle && battle_hooks->planes_threshold) threshold = battle_hooks->planes_threshold(battle_hooks->user);
      sp->width = width;
      sp->subtract = subtract;
      sp->half = half;
      for (int32_t y = 0; y < kQvFrameLines; y++) {
        const int32_t* row_cols;
        int32_t py = line_at(y, &row_cols);
        for (int32_t x = 0; x < width; x++) {
          size_t at = size_t(y) * size_t(width) + size_t(x);
          size_t src = size_t(py) * size_t(pw) + size_t(row_cols[x]);
          sp->blended[at] = 0;
          if (!(main_plane[src] & layers)) {
            sp->main_priority[at] = sp->sub_priority[at] = 0;
            continue;
          }
          if (with_planes) {
            sp->main_priority[at] = mainp[src] >= threshold ? mainp[src] : 0;
            sp->sub_priority[at] = subp[src];
          } else {
            sp->main_priority[at] = 4;
            sp->sub_priority[at] = 0;
          }
          memcpy(sp->colour + 3 * at, premath + 3 * src, 3);
        }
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
      for (int32_t x = 0; x < width && x < m->width; x++) {
        size_t src = size_t(py) * size_t(pw) + size_t(cols[x]);
        ids[x] = LayerId(layer_plane, src, 2, 5, 6);
      }
    }
  }

  // 19. Caption plane, low.
  p->caption_on = 0;
  int32_t sx = 0, sy = 0;
  if (QvRenderCaptionFlag() && st && !battle) {
    uint8_t tm = Byte(w, kBank7F + 0x1520), ts = Byte(w, kBank7F + 0x1521);
    if (tm & 0x04) {
      p->caption_on = 1;
      int32_t ox = 0, oy = 0;
      if (g_steps.bg3_offsets) g_steps.bg3_offsets(g_steps.user, f, &ox, &oy);
      else if (s) QvSceneLayerOffsets(s, nullptr, nullptr, &ox, &oy);
      // The scroll of the frame's column 0, as the other layers are kept.
      sx = ox + p->camera_x;
      sy = oy + p->camera_y;
      p->caption_x = m->caption_x = sx;
      p->caption_y = m->caption_y = sy;
      int32_t d = QvFieldColorMathGet(w, nullptr, nullptr, nullptr);
      if (QvEnvOn(&g_caption_trace)) {
        uint16_t c13 = QvCgramCopy()[13];
        printf("caption: f%u plane BG3SC %02X TM %02X scroll (%d,%d) cam (%d,%d) word@7000+0E*32+0B %04X cgram13 "
               "%02X%02X\n",
               f->frame, Byte(w, kBank7F + 0x14F2), tm, sx, sy, p->camera_x, p->camera_y,
               QvVramImageGet()->words[0x7000 + 0x0E * 32 + 0x0B], c13 >> 8, c13 & 0xFF);
      }
      if (((ts & 0x04) || (d & 0x04)) && !g_said_caption_maths) {
        g_said_caption_maths = 1;
        QvNote("caption plane: BG3 is on the sub screen or under colour math here (TS %X, math %X) -- drawn as a "
               "plain main-screen layer, the math is not modelled\n",
               ts, d);
      }
      for (int32_t y = 0; y < kQvFrameLines; y++) {
        const uint8_t* mask = main_plane ? main_plane + size_t(QvSceneWrap(y + p->camera_y, ph)) * size_t(pw) : nullptr;
        QvRenderBg3Line(target, y, y + sy, sx, 0, w, mask, mask ? pw : 0, p->camera_x);
      }
    }
  }

  // 20. Windows.
  QvRenderBgWindowBake(w);
  QvWindowBake* wb = QvWindowBakeGet();
  if (wb->bg_on && !battle && p->bottom_shift > 0)
    QvRenderWindowSpansShift(wb->bg_left, wb->bg_right, p->bottom_shift);
  if (g_steps.text_box_bg3) g_steps.text_box_bg3(g_steps.user, w);
  else QvFieldTextBoxBg3(w);
  QvRenderBgWindowPicture(target, s, pw, ph, p->camera_x, p->camera_y);
  QvRenderBg3WindowBake(w, width, kQvFrameLines);
  QvRenderBg3WindowPicture(target, s, pw, ph, p->camera_x, p->camera_y, kQvFrameLines);
  QvRenderColourWindowBake(w);
  if (wb->colour_on && !battle && p->bottom_shift > 0)
    QvRenderWindowSpansShift(wb->colour_left, wb->colour_right, p->bottom_shift);
  if (battle) wb->sprite_on = 0;
  bool maths = wb->colour_on || wb->sprite_on || wb->fixed_on;
  if (maths) {
    memset(p->math_mask, 255, kWidePixels);
    plot->math_mask = p->math_mask;
  }

  // 21. Sprites: the objects from their sheets, then the game's OAM.
  const uint8_t* mainp = nullptr;
  const uint8_t* subp = nullptr;
  // The scene's priority planes have its main plane's size; of another size
  // than the base picture they count as missing (the blit indexes them by
  // the base picture's width and height).
  if (main_plane) QvScenePriorityPlanes(s, &mainp, &subp);
  QvSpriteView view{base, pw, ph, p->camera_x, p->camera_y, width, kQvFrameLines,
                    sp && sp->on && !with_planes ? subp : mainp};
  if (g_steps.objects_draw) {
    if (st) g_steps.objects_draw(g_steps.user, p, f, target);
  } else if (f->run) {
    ObjectPass(f->run, p, fs, target, layer_plane, &view, battle, Word(w, 0x0100));
  }
  if (QvRenderOamEnabled() && st && !battle && !staging && QvFieldFrameLegsOn()) {
    if (g_steps.oam_build) g_steps.oam_build(g_steps.user, w);
    QvRenderOam(st, target, p->coverage, p->margin, p->bottom_shift - 1, wb->bg_on, &view, m);
  }

  // 22. Foreground, then the pixels that BG3's high tiles keep above every sprite.
  const uint8_t* fg = fs ? fs->pictureAux : nullptr;
  bool planes_on = sp && sp->on;
  auto restore = [&](int32_t x, int32_t y, size_t at, size_t src, bool from_window, uint8_t id) {
    const uint8_t* c = from_window ? wb->bg_picture + 3 * src : base + 3 * src;
    memcpy(target + 3 * at, c, 3);
    if (x < m->width) m->ids[size_t(y) * size_t(m->width) + size_t(x)] = id;
    if (maths) p->math_mask[at] = 255;
  };
  if (base && fg && !QvEnvOn(&g_nofg)) {
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      const int32_t* row_cols;
      int32_t py = line_at(y, &row_cols);
      for (int32_t x = 0; x < width; x++) {
        size_t at = size_t(y) * size_t(width) + size_t(x);
        size_t src = size_t(py) * size_t(pw) + size_t(row_cols[x]);
        bool from_window = wb->bg_foreground && QvRenderWindowInsidePicture(x, y, pw, ph);
        uint8_t v = from_window ? wb->bg_foreground[src] : fg[src];
        if (!v || p->coverage[at] || (planes_on && sp->blended[at])) continue;
        if (QvRenderWindowInsideBare(x, y)) continue;
        if (f->show_priority) {
          target[3 * at] = 255;
          target[3 * at + 1] = target[3 * at + 2] = 0;
          continue;
        }
        restore(x, y, at, src, from_window, LayerId(layer_plane, src, 3, 7, 6));
      }
    }
  }
  {
    const uint8_t* mainp = nullptr;
    const uint8_t* subp = nullptr;
    if (base && s && QvScenePriorityPlanes(s, &mainp, &subp) && mpw == pw && mph == ph) {
      for (int32_t y = 0; y < kQvFrameLines; y++) {
        const int32_t* row_cols;
        int32_t py = line_at(y, &row_cols);
        for (int32_t x = 0; x < width; x++) {
          size_t at = size_t(y) * size_t(width) + size_t(x);
          size_t src = size_t(py) * size_t(pw) + size_t(row_cols[x]);
          if (mainp[src] != 4 || (planes_on && sp->blended[at])) continue;
          if (wb->bg3_on && wb->bg3_mask[at]) continue;
          restore(x, y, at, src, false, LayerId(layer_plane, src, 2, 5, 6));
        }
      }
    }
  }

  // 23. Caption plane, high.
  if (p->caption_on)
    for (int32_t y = 0; y < kQvFrameLines; y++) QvRenderBg3Line(target, y, y + sy, sx, 1, w, nullptr, 0, 0);

  // 24. BG3 window picture over what the window uncovers.
  if (wb->bg3_on && wb->bg3_picture && !(Byte(w, kBank7F + 0x1520) & 0x10) && !(wb->designation & 0x20)) {
    for (int32_t y = 0; y < kQvFrameLines; y++) {
      int32_t py = rows[y];
      for (int32_t x = 0; x < width; x++) {
        size_t at = size_t(y) * size_t(width) + size_t(x);
        if (!wb->bg3_mask[at]) continue;
        size_t src = size_t(py) * size_t(pw) + size_t(cols[x]);
        if (wb->bg3_plane && wb->bg3_plane[src]) continue;
        memcpy(target + 3 * at, wb->bg3_picture + 3 * src, 3);
        if (maths) p->math_mask[at] = 255;
      }
    }
  }

  // 25. Colour maths.
  if (maths) QvRenderColourMath(target, width, kQvFrameLines, p->math_mask, main_plane, pw, ph, p->camera_x,
                                p->camera_y, s);

  // 26. Wide compose: the view back into the game frame.
  if (wide) {
    if (g_steps.wide_compose) g_steps.wide_compose(g_steps.user, p, f);
    else QvWideComposeStep(nullptr, p, f);
    p->camera_x += p->margin;
  }
  plot->frame_width = 256;
  plot->margin = 0;

  // 27. Motion snapshot.
  bool valid = s && fs->picture && !battle && !staging;
  p->motion_valid = valid ? 1 : 0;
  m->valid = valid ? 1 : 0;
  if (valid) {
    bool lines = s->bg3_shift_count > 0;
    if (!lines && !(sp && sp->blended_hit) && !wb->fixed_on && !QvSceneRingActive(s, nullptr) &&
        (QvVideoBetweenOn(f->presenter) || QvEnvOn(&g_nativecheck))) {
      if (QvSceneLayerSetGet(s, &p->layer_set)) {
        p->layer_set.side_layers = p->layer_set.mirrored_layers = 0;
        p->layer_set.margin = p->margin;
        p->layer_set.limit_bits = p->layer_set.left_limit = p->layer_set.right_limit = 0;
        // A 256-column frame keeps the zeros: the stored sides are the last
        // wide frame's.
        if (wide) QvWideLayerSetFill(&p->layer_set);
        m->layer_set = &p->layer_set;
      }
      if (wb->bg_on || wb->colour_on || p->caption_on) {
        fw->margin = p->margin;
        fw->bg_on = wb->bg_on;
        if (wb->bg_on) {
          memcpy(fw->bg_left, wb->bg_left, sizeof fw->bg_left);
          memcpy(fw->bg_right, wb->bg_right, sizeof fw->bg_right);
        }
        fw->colour_on = wb->colour_on;
        if (wb->colour_on) {
          fw->designation = wb->designation;
          fw->half = wb->half;
          memcpy(fw->fixed, wb->fixed, 3);
          memcpy(fw->colour_left, wb->colour_left, sizeof fw->colour_left);
          memcpy(fw->colour_right, wb->colour_right, sizeof fw->colour_right);
        }
        fw->caption_on = p->caption_on;
        if (p->caption_on) QvRenderBg3CanvasBake(w, fw);
        m->frame_windows = fw;
      }
    }
    memcpy(p->previous, wide ? p->wide_canvas : p->game_frame, size_t(width) * kQvFrameLines * 3);
  }

  // 28. Text box.
  uint8_t side = Byte(w, 0x0126);
  if (side == 1) p->text_box_top = 8;
  else if (side == 2) p->text_box_top = 131;
  if (QvEnvOn(&g_tbside) && side != g_last_tbside)
    printf("tbside: f%u $0126=%02X drawn top=%d\n", f->frame, side, p->text_box_top);
  g_last_tbside = side;
  if (f->dialogue_shown) {
    if (g_steps.text_box_draw) {
      g_steps.text_box_draw(g_steps.user, p, f, p->game_frame);
    } else {
      QvTextBoxMotionMarginSet(p->margin);
      int32_t top = p->text_box_top;
      QvTextBoxFrameDraw(p->game_frame, w, f->dialogue, &top);
      p->text_box_top = top;
    }
  }
  // 29. Wipe mask.
  if (g_steps.wipe_mask) g_steps.wipe_mask(g_steps.user, w, p->game_frame);
  else QvFieldWipeMask(p->game_frame, 256, kQvFrameLines, w);

  // 30. Brightness.
  int32_t b;
  if (f->fade_out > 0) b = 15 - f->fade_out < 0 ? 0 : 15 - f->fade_out;
  else if (f->fade_in > 0) b = f->fade_in > 15 ? 15 : f->fade_in;
  else b = st && st->brightness < f->transition_brightness ? st->brightness : f->transition_brightness;
  b = b < 0 ? 0 : b > 15 ? 15 : b;
  p->brightness = b;
  auto scale = [](uint8_t* px, size_t n, int32_t bright) {
    if (bright >= 15) return;
    if (bright <= 0) {
      memset(px, 0, n);
      return;
    }
    for (size_t i = 0; i < n; i++) px[i] = uint8_t(px[i] * bright / 15);
  };
  if (!staging) scale(p->game_frame, 256 * kQvFrameLines * 3, b);
  // 31. Battle over the field. A staged battle's brightness was held for its
  // picture: it dims the composition too, with or without one.
  if ((battle || staging) && battle_hooks->compose)
    battle_hooks->compose(battle_hooks->user, fs, p->game_frame, 256, kQvFrameLines);
  if (staging) scale(p->game_frame, 256 * kQvFrameLines * 3, b);
  // 32. Bottom lines.
  p->blank_bottom = 0;
  if (!f->overworld && !f->sequence && !f->full_screen && !fill_view && !(Byte(w, 0x010F) & 0x80)) {
    memset(p->game_frame + 3 * 211 * 256, 0, 3 * 13 * 256);
    for (int32_t y = 211; y < kQvFrameLines; y++) {
      memset(m->ids + size_t(y) * size_t(m->width), 0, size_t(m->width));
      memset(m->kinds + size_t(y) * size_t(m->width), 0, size_t(m->width));
    }
    p->blank_bottom = 1;
  }
  // 33. Sequence pictures and the debug shots.
  const QvSequenceFrameHooks* seq = QvSequenceFrameHooksGet();
  if (seq->replace) seq->replace(seq->user, p->game_frame, 256);
  if (g_steps.debug_shots)
    g_steps.debug_shots(g_steps.user, p->game_frame, 256, kQvFrameLines, f->frame, Word(w, 0x0100), "field");

  // 34. Finish and present.
  const uint8_t* out = p->game_frame;
  if (wide) {
    if (g_steps.frame_finish) g_steps.frame_finish(g_steps.user, p, p->presented);
    else QvRenderFrameFinishStep(nullptr, p, p->presented);
    out = p->presented;
  }
  if (valid) QvMotionBrightnessCheck(m, p->previous, out, b);
  p->out = out;
  p->out_width = width;
  Present(f, out, width, p->motion_valid);
  QvRenderWindowPicturesRelease();
  QvRenderPlotReset();
  return 1;
}

void QvFieldPictureTestReset() {
  g_steps = {};
  g_said = 0;
  g_said_caption_maths = 0;
  g_last_tbside = -1;
  QvEnvForget(&g_xfer_trace);
  QvEnvForget(&g_caption_trace);
  QvEnvForget(&g_nofg);
  QvEnvForget(&g_nativecheck);
  QvEnvForget(&g_tbside);
}
