/*
 * Draws the field objects and the lead from their sprite sheets into the game frame.
 * QvFieldStencilDraw first rebuilds the frame's draw list from the object state and the work RAM;
 * QvFieldSpritesDraw then walks that list, putting back background pixels for stencil entries and
 * blitting sprites through QvFieldSpriteDraw. The run record carries the list, the target buffers,
 * the camera and the counters between the two. The debug switches and the class plane are static,
 * so drawing is meant for one thread.
 */
#include "render/field_sprites.h"

#include <cstdlib>
#include <cstring>

#include "base/note.h"
#include "data/asset_container.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/object_access.h"
#include "field/oam_build.h"
#include "field/sprite_host_anim.h"
#include "field/wram.h"
#include "render/field_draw.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/sheet_decoder.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "render/window_bakes.h"

static QvFieldSpritesDebug g_debug;
static int g_blocked;
// Per-pixel class plane of the decoded frame (one frame is drawn at a time).
static uint8_t g_classes[kQvSheetCanvas * kQvSheetCanvas];

// The lead's last traced priority, occlusion, window and visibility.
struct LeadSeen {
  // While valid is 0 nothing has been traced, so the first lead drawn with the trace on is
  // reported whatever its values.
  int32_t valid, prio, occl, win, vis;
};
static LeadSeen g_leadSeen;

// Reads a leading decimal number: "12ab" gives 12, while null, an empty string or "ab" gives the
// fallback.
static int32_t IntOr(const char* v, int32_t fallback) {
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = strtol(v, &end, 10);
  return end && end != v ? int32_t(n) : fallback;
}

const QvFieldSpritesDebug* QvFieldSpritesDebugRead() {
  if (g_debug.read) return &g_debug;
  // Read once at start-up: the drawing runs every frame.
  g_debug.stenDx = getenv("QV_STENDX");
  g_debug.stenDy = getenv("QV_STENDY");
  g_debug.stenViz = getenv("QV_STENVIZ");
  g_debug.pDbg = getenv("QV_PDBG");
  g_debug.actDbg = getenv("QV_ACTDBG");
  g_debug.drawDbg = getenv("QV_DRAWDBG");
  g_debug.noNpc = getenv("QV_NONPC");
  g_debug.hideObj = getenv("QV_HIDEOBJ");
  g_debug.stenDbg = getenv("QV_STENDBG");
  g_debug.drawList = getenv("QV_DRAWLIST");
  g_debug.drawListDbg = getenv("QV_DRAWLISTDBG");
  g_debug.dx = IntOr(g_debug.stenDx, 0);
  // The default of 1 matches the sprite blit, which places rows from kQvSheetOrigin - 1; with it
  // the stencil covers the same pixels as the drawn sprite.
  g_debug.dy = IntOr(g_debug.stenDy, 1);
  g_debug.hidden = IntOr(g_debug.hideObj, -1);
  g_debug.read = 1;
  return &g_debug;
}

// A switch is on for any text that is not empty, so "0" turns it on too.
int QvFieldSpritesDebugOn(const char* value) { return value && *value; }

// Bit 0x04 is tested first and wins: 0x0C gives 0, 0x08 gives 2, and a value with neither bit
// gives 1.
int32_t QvFieldPrioLayer(int32_t prio) {
  if (prio & 0x04) return 0;
  if (prio & 0x08) return 2;
  return 1;
}

// While set, QvFieldSpriteDraw returns 0 before it decodes anything. The background pixels of
// stencil entries do not pass through it and are still written.
void QvFieldSheetDrawBlock(int on) { g_blocked = on ? 1 : 0; }

// Takes five bits per channel, lowest bits first, and repeats the top three bits below them so
// that the full range is reached: 31 becomes 255, 16 becomes 132 and 0 stays 0.
static void Widen(uint16_t c, uint8_t* out) {
  for (int k = 0; k < 3; k++) {
    uint8_t c5 = uint8_t((c >> (5 * k)) & 31);
    out[k] = uint8_t((c5 << 3) | (c5 >> 2));
  }
}

// Decodes one sheet frame into canvas and palette, adjusts the palette and blits the result.
// Returns the blit's count, or 0 when an input is missing, drawing is blocked, the sheet cannot be
// decoded or its box is empty. Canvas and palette are scratch buffers that the call overwrites.
int32_t QvFieldSpriteDraw(const QvAssetContainer* assets, uint8_t* frame, uint8_t* canvas, uint8_t* palette,
                          int32_t sprite, int32_t frameNo, int32_t x, int32_t y, uint8_t* coverage,
                          int32_t bottomLayer, int32_t topLayer, int32_t cycleFirst, int32_t cycleLenMinus1,
                          int32_t cycleStep, int32_t overrideFirst, int32_t overrideCount, const uint16_t* overrides,
                          int occlusion, uint8_t* perPixel, const uint16_t* slotPalette, const QvSpriteView* view) {
  if (sprite < 0 || g_blocked || !assets || !frame || !canvas || !palette) return 0;
  uint32_t size = 0;
  const uint8_t* sheet = QvAssetFind(assets, kQvAssetSpriteSheet, uint32_t(sprite), &size);
  if (!sheet) return 0;
  int32_t box[4];
  // The plane is shared by all sprites, so it is cleared to keep the previous sprite's classes out
  // of this one.
  memset(g_classes, 0, sizeof g_classes);
  if (!QvRenderSheetDecodeFull(sheet, size, frameNo, canvas, palette, box, g_classes)) return 0;

  // A slot palette replaces all 16 colours, and the overrides and the colour cycle are then
  // skipped. Without one, the overrides go in first and the cycle rotates the result.
  if (slotPalette) {
    for (int k = 0; k < 16; k++) Widen(slotPalette[k], palette + 3 * k);
  } else {
    // Overrides outside the 16 colours are dropped: a first index of 14 with four colours writes
    // 14 and 15, then stops. A null list ends the loop at once.
    for (int32_t i = 0; overrides && i < overrideCount; i++) {
      int32_t k = overrideFirst + i;
      if (k > 15) break;
      if (k >= 0) Widen(overrides[i], palette + 3 * k);
    }
    // Checked before any sum, so values from a loaded state cannot overflow.
    if (cycleFirst >= 0 && cycleLenMinus1 >= 1 && cycleLenMinus1 <= 15 && cycleFirst <= 15 - cycleLenMinus1) {
      // Rotates n colours, each taking the one step places further on. With first 4, length minus
      // one 2 and step 1, colour 4 takes old 5, 5 takes old 6 and 6 takes old 4.
      const int32_t n = cycleLenMinus1 + 1;
      // The rotation reads from a copy, since colours written early in the loop are needed again
      // when it wraps round.
      uint8_t old[48];
      memcpy(old, palette, sizeof old);
      int32_t step = cycleStep % n;
      // A remainder keeps the sign of its dividend, so with n = 3 a step of -1 stays -1 and
      // becomes 2 here; a negative value would index before the cycle.
      if (step < 0) step += n;
      for (int32_t k = 0; k < n; k++)
        memcpy(palette + 3 * (cycleFirst + k), old + 3 * (cycleFirst + (k + step) % n), 3);
    }
  }
  QvSpriteBox b{box[kQvSheetBoxMinX], box[kQvSheetBoxMinY], box[kQvSheetBoxMaxX], box[kQvSheetBoxMaxY]};
  if (b.x1 < b.x0 || b.y1 < b.y0) return 0;
  // The offsets put canvas column kQvSheetOrigin at x and row kQvSheetOrigin - 1 at y, the frame
  // position passed in.
  return QvRenderSpriteBlit(frame, canvas, &b, palette, g_classes, bottomLayer, topLayer, x - kQvSheetOrigin,
                            y - (kQvSheetOrigin - 1), coverage, occlusion, perPixel, view);
}

// The state of the scene being drawn takes precedence over the run's own field state; null means
// that neither exists.
QvFieldState* QvFieldSpritesState(const QvFieldDraw* run) {
  if (!run) return nullptr;
  if (run->drawScene && run->drawScene->state) return run->drawScene->state;
  return run->field;
}

// Returns the sheet's two mode bits, or -1 when there is no sheet. Mode 3 keeps an object from
// becoming a stencil entry.
static int32_t SheetMode(const QvAssetContainer* assets, int32_t sprite) {
  if (!assets || sprite < 0) return -1;
  uint32_t size = 0;
  const uint8_t* sheet = QvAssetFind(assets, kQvAssetSpriteSheet, uint32_t(sprite), &size);
  return sheet && size > 0 ? sheet[kQvSheetModeAt] & 3 : -1;
}

// Clamps to the run's array size and the state's object count, so an index below the result fits
// both.
static int32_t ObjectCount(const QvFieldDraw* run, const QvFieldState* s) {
  int32_t n = run->drawObjects;
  if (n > kQvRunDrawObjects) n = kQvRunDrawObjects;
  if (s && n > s->objectCount) n = s->objectCount;
  return n < 0 ? 0 : n;
}

// The list keeps two places for the lead and the margin, so objects stop at 78.
static constexpr int32_t kObjectEntriesMax = kQvRunDrawListMax - 2;

// Rebuilds the draw list from the visible objects. The lead is left out here; the drawing pass
// knows it by an entry with object -1. The list is emptied before the early returns, so a frame
// without state or with objects switched off leaves nothing to draw.
void QvFieldStencilDraw(QvFieldDraw* run) {
  if (!run) return;
  const QvFieldSpritesDebug* dbg = QvFieldSpritesDebugRead();
  // A new list every frame: last frame's entries must not be drawn again.
  run->drawCount = 0;
  run->stencilCount = 0;
  if (QvFieldSpritesDebugOn(dbg->noNpc)) return;
  QvFieldState* s = QvFieldSpritesState(run);
  if (!s) return;
  int32_t count = ObjectCount(run, s);
  for (int32_t i = 0; i < count && run->drawCount < kObjectEntriesMax; i++) {
    // The hidden index defaults to -1, which matches no object. A frame of -1 means the object has
    // no picture to draw.
    if (i == dbg->hidden || i == run->leadObject || run->objFrame[i] == -1) continue;
    int visible = 0;
    int32_t sprite = 0, x = 0, y = 0;
    QvFieldObjDrawInfo(s, i, &visible, &sprite, &x, &y, nullptr);
    if (!visible) continue;
    // The per-object bytes lie two apart: object 5 reads its priority at 0x7E0F8A.
    uint32_t k = 2 * uint32_t(i);
    uint8_t prio = QvWramRead8(s->wram, 0x7E0F80 + k);
    uint8_t lo = QvWramRead8(s->wram, 0x7E0C00 + k) & 0x30, hi = QvWramRead8(s->wram, 0x7E0C01 + k) & 0x30;
    QvRunDrawEntry& e = run->drawList[run->drawCount++];
    e.object = i;
    e.sortKey = y;
    e.layer = QvFieldPrioLayer(prio);
    // An object is a stencil only when both attribute bytes have a priority below 2 and its sheet
    // mode is not 3. Bytes 0x10 and 0x00 qualify; a 0x20 in either one does not.
    e.stencil = !(lo >= 0x20 || hi >= 0x20 || SheetMode(run->assets, sprite) == 3);
    // Other objects stay in the list and are drawn as plain sprites; just the count and the trace
    // are skipped.
    if (!e.stencil) continue;
    if (QvFieldSpritesDebugOn(dbg->stenDbg))
      QvNote("[sten] obj%d spr=%d at(%d,%d) prio=%02X layer=%d\n", i, sprite, x, y, prio, e.layer);
    run->stencilCount++;
  }
}

// The slot palette of the game's current sprite palettes (colours 128-255 of
// the palette copy), used while the game's own routines keep them.
static const uint16_t* SlotPalette(const QvFieldState* s, int32_t n) {
  if (!QvFieldFrameLegsOn()) return nullptr;
  // Bits 1 to 3 of the byte choose one of eight palettes: 0x06 gives slot 3, which starts at
  // colour 128 + 48 = 176.
  int32_t slot = (QvWramRead8(s->wram, 0x7E0F81 + 2 * uint32_t(n)) >> 1) & 7;
  return QvCgramCopy() + 128 + 16 * slot;
}

// Gives the priorities, 0 to 3, of the two sprite parts from bits 4 and 5 of their attribute
// bytes: 0x2A gives 2. While the game's own routines run, the attributes last drawn replace the
// work RAM's when they are available.
static void Layers(const QvFieldState* s, int32_t n, int32_t* bottom, int32_t* top) {
  uint32_t k = 2 * uint32_t(n);
  int a = QvWramRead8(s->wram, 0x7E0C00 + k), b = QvWramRead8(s->wram, 0x7E0C01 + k);
  if (QvFieldFrameLegsOn()) {
    int da = 0, db = 0;
    if (QvFieldObjDrawnAttr(n, &da, &db)) a = da, b = db;
  }
  *bottom = (a >> 4) & 3;
  *top = (b >> 4) & 3;
}

static const uint8_t* Blob(const QvFieldDraw* run, int32_t sprite, uint32_t* len) {
  *len = 0;
  if (!run->assets || sprite < 0) return nullptr;
  return QvAssetFind(run->assets, kQvAssetSpriteAnim, uint32_t(sprite), len);
}

// Uses the object's decoded frame as a shape, without a palette. Wherever the canvas is not 0, the
// background picture is copied back into the frame, which uncovers what was there before other
// sprites were drawn.
static void StencilPixels(QvFieldDraw* run, const QvFieldState* s, int32_t n) {
  const QvFieldSpritesDebug* dbg = QvFieldSpritesDebugRead();
  int visible = 0;
  int32_t sprite = 0, ox = 0, oy = 0;
  QvFieldObjDrawInfo(s, n, &visible, &sprite, &ox, &oy, nullptr);
  if (sprite < 0 || !run->assets) return;
  uint32_t size = 0;
  const uint8_t* sheet = QvAssetFind(run->assets, kQvAssetSpriteSheet, uint32_t(sprite), &size);
  int32_t box[4];
  if (!sheet || !QvRenderSheetDecodeBox(sheet, size, run->objFrame[n], run->drawCanvas, nullptr, box)) return;
  QvMotionRecord* m = run->drawMotion;
  int32_t id = m ? QvMotionObjectPush(m, n, ox, oy) : 0;
  const QvFieldScene* fs = run->drawScene;
  const uint8_t* picture = fs ? fs->picture : nullptr;
  int32_t pw = fs ? fs->pictureWidth : 0, ph = fs ? fs->pictureHeight : 0;
  const QvWindowBake* wb = QvWindowBakeGet();
  // Both pictures are read with the same offset, so the window picture is used only when its size
  // equals the base picture's.
  bool windowPicture = wb->bgPicture && wb->bgPictureWidth == pw && wb->bgPictureHeight == ph;
  int32_t fw = run->drawFrameWidth, fh = run->drawFrameHeight;
  bool viz = QvFieldSpritesDebugOn(dbg->stenViz);
  for (int32_t row = box[kQvSheetBoxMinY]; row <= box[kQvSheetBoxMaxY]; row++) {
    for (int32_t col = box[kQvSheetBoxMinX]; col <= box[kQvSheetBoxMaxX]; col++) {
      if (!run->drawCanvas[size_t(row) * kQvSheetCanvas + size_t(col)]) continue;
      // Goes from canvas to frame position: with ox 180, camera 100 and no debug shift, the column
      // three right of the origin lands at 83. Pixels outside the frame are dropped next, before
      // any buffer is indexed.
      int32_t fx = ox + col - run->drawCameraX - kQvSheetOrigin + dbg->dx;
      int32_t fy = oy + row - run->drawCameraY - kQvSheetOrigin + dbg->dy;
      if (fx < 0 || fy < 0 || fx >= fw || fy >= fh) continue;
      // With occlusion on and no window picture to copy from, pixels inside the window are left as
      // they are and counted as hidden.
      if (run->occlusion && !wb->bgPicture && QvRenderWindowInside(fx, fy)) {
        run->stencilHidden++;
        continue;
      }
      run->stencilDrawn++;
      size_t fi = size_t(fy) * size_t(fw) + size_t(fx);
      uint8_t layerBits = 0;
      const uint8_t* src = nullptr;
      if (pw > 0 && ph > 0) {
        // The camera can reach past the picture's edge, so both coordinates are wrapped before
        // they form the offset. The layer plane is read at the same offset and must have the
        // picture's dimensions.
        size_t at = size_t(QvSceneWrap(run->drawCameraY + fy, ph)) * size_t(pw) +
                    size_t(QvSceneWrap(run->drawCameraX + fx, pw));
        if (windowPicture && QvRenderWindowInsidePicture(fx, fy, pw, ph))
          src = wb->bgPicture + 3 * at;
        else if (picture)
          src = picture + 3 * at;
        if (run->drawLayerPlane) layerBits = run->drawLayerPlane[at];
      }
      if (run->drawFrame) {
        static const uint8_t kMagenta[3] = {255, 0, 255};
        if (viz)
          memcpy(run->drawFrame + 3 * fi, kMagenta, 3);
        else if (src)
          memcpy(run->drawFrame + 3 * fi, src, 3);
      }
      // The pixel now belongs to the background, so the mark of a sprite drawn there earlier is
      // removed. This happens even when there was no source picture to copy.
      if (run->drawCoverage) run->drawCoverage[fi] = 0;
      if (m) {
        // The object's own motion id wins. When it is 0, the layer bits decide: bit 2 gives 5,
        // else bit 4 gives 6, else 2; with both bits set the result is 5.
        int32_t pid = id ? id : (layerBits & 2) ? 5 : (layerBits & 4) ? 6 : 2;
        // The id plane has the record's width and 224 rows, whatever the frame's size.
        if (fx < m->width && fy < kQvMotionLines) m->ids[size_t(fy) * size_t(m->width) + size_t(fx)] = uint8_t(pid);
        QvMotionPixelPush(m, fx, fy, id);
      }
    }
  }
}

static void ObjectEntry(QvFieldDraw* run, QvFieldState* s, const QvRunDrawEntry& e) {
  int32_t n = e.object;
  int visible = 0;
  int32_t sprite = 0, x = 0, y = 0;
  QvFieldObjDrawInfo(s, n, &visible, &sprite, &x, &y, nullptr);
  if (!visible) return;
  uint8_t prio = QvWramRead8(s->wram, 0x7E0F80 + 2 * uint32_t(n));
  int32_t bottom = 0, top = 0;
  Layers(s, n, &bottom, &top);
  int32_t cFirst = -1, cLenM1 = 0, cStep = 0;
  // A first colour of -1 fails the range test in QvFieldSpriteDraw, so no rotation takes place.
  if (!QvFieldObjPalCycle(s, n, &cFirst, &cLenM1, &cStep)) cFirst = -1;
  int32_t oFirst = 0;
  uint16_t colours[16];
  int32_t oCount = QvFieldObjPalColours(s, n, &oFirst, colours);
  // Occlusion applies to stencil entries and to objects whose state asks for it, and only while
  // the run has it on.
  int occl = run->occlusion && (e.stencil || s->objects[n].stencil);
  int32_t af = run->objFrame[n];
  int32_t drawn = QvFieldSpriteDraw(run->assets, run->drawFrame, run->drawCanvas, run->drawPalette, sprite, af,
                                    x - run->drawCameraX, y - run->drawCameraY, run->drawCoverage, bottom, top,
                                    cFirst, cLenM1, cStep, oFirst, oCount, colours, occl, run->drawMarks,
                                    SlotPalette(s, n), e.stencil ? nullptr : run->drawView);
  if (e.stencil) run->stencilEntryPixels += drawn;
  if (QvFieldSpritesDebugOn(QvFieldSpritesDebugRead()->drawDbg)) {
    uint32_t blobLen = 0;
    const uint8_t* blob = Blob(run, sprite, &blobLen);
    QvNote("[draw f%d] obj%d spr=%d af=%d at(%d,%d) foot(%d,%d) prio=%02X mode=%02X topF=%d botF=%d layer=%d "
           "solid=%d rot=%d/%d/%d blob=%d@%d\n",
           int(run->frame), n, sprite, af, x - run->drawCameraX, y - run->drawCameraY, x, y, prio,
           SheetMode(run->assets, sprite) & 0xFF, top, bottom, e.layer, s->objects[n].solid, cFirst, cLenM1, cStep,
           blob && blobLen ? blob[0] : 0, int(blobLen));
  }
}

// The lead drawn by the host: its animation from the lead object's state (or
// from the host's walk without a field state), its layers and position.
static void LeadEntry(QvFieldDraw* run, QvFieldState* s) {
  const QvFieldSpritesDebug* dbg = QvFieldSpritesDebugRead();
  int32_t lead = run->leadObject;
  // Guards each use of the lead index on the state and its arrays. Without a usable lead, the
  // host's sprite, walk flags and position stand in.
  bool haveLead = s && lead >= 0 && lead < s->objectCount && lead < kQvFieldObjectMax;
  int32_t sprite = run->leadSprite, facing = 1;
  int visible = 1;
  int32_t mode = kQvAnimModeNumber, anim = 0, counted = 0, loops = 0, startFrame = 0, key = 0;
  int moving = run->hostWalking || run->hostWalkingAlt;
  if (haveLead) {
    int32_t ox = 0, oy = 0;
    QvFieldObjDrawInfo(s, lead, &visible, &sprite, &ox, &oy, &facing);
    key = QvFieldObjAnimState(s, lead, &mode, &anim, &counted, &loops, &startFrame);
    // A move task counts as walking unless the lead is sliding, so a slide does not by itself
    // start the walk.
    if (s->moveTask[lead] && !s->slideActive[lead]) moving = 1;
  } else {
    const QvWram* w = s ? s->wram : QvWramGet();
    // With bit 0x04 set the animation is 27, or the last one chosen when the second byte is 0;
    // that is why leadLastAnim is stored below.
    if (QvWramRead8(w, 0x7E1D34) & 0x04) {
      anim = QvWramRead8(w, 0x7E1D2D) ? 27 : run->leadLastAnim;
    } else if (moving) {
      anim = run->hostRunning ? (run->hostRunVariant ? 23 : 6) : 1;
    } else {
      anim = run->hostIdle ? 33 : 0;
    }
    run->leadLastAnim = anim;
  }
  uint32_t blobLen = 0;
  const uint8_t* blob = Blob(run, sprite, &blobLen);
  int done = 0;
  int32_t step = QvFieldSpriteAnimStep(&run->leadAnim, blob, blobLen, mode, anim, counted, loops, startFrame, key,
                                       moving, run->hostRunning, facing, &done);
  int32_t af = step;
  // A lead of -1 would turn into a huge offset as an unsigned value, so it is taken as 0; the
  // accesses through k still require haveLead.
  uint32_t k = 2 * uint32_t(lead < 0 ? 0 : lead);
  // 0xFF stands for no frame from the game. Any other value replaces the animation step while the
  // game's own routines run.
  int32_t pfa = haveLead ? QvWramRead8(s->wram, 0x7E0F01 + k) : 0xFF;
  if (haveLead && QvFieldFrameLegsOn() && pfa != 0xFF) af = pfa;
  // During a hold, the first draw stores its frame and step. Later draws repeat that frame as long
  // as the step and the work RAM byte still agree with it; otherwise the current frame is stored
  // anew.
  if (run->frameHold) {
    if (run->holdFirstStep == step && pfa == run->heldFrame) {
      af = run->heldFrame;
    } else {
      run->heldFrame = af;
      run->holdFirstStep = step;
    }
  } else {
    // -1 marks that no hold is running, so the next one starts by storing its own frame.
    run->holdFirstStep = -1;
  }
  if (done && haveLead) QvFieldObjAnimStop(s, lead);
  if (haveLead && !run->frameHold) QvWramWrite8(s->wram, 0x7E0F01 + k, uint32_t(af) & 0xFF);

  int32_t bottom = 2, top = 2, x = 0, y = 0;
  uint8_t prio = 0;
  if (haveLead) {
    Layers(s, lead, &bottom, &top);
    prio = QvWramRead8(s->wram, 0x7E0F80 + k);
  }
  if (haveLead && s->leadFound) {
    // Positions are in sixteenths of a pixel: 2616 / 16 gives 163, the fraction dropped.
    x = QvWramRead16(s->wram, 0x7E1800 + k) / 16;
    y = QvWramRead16(s->wram, 0x7E1880 + k) / 16;
  } else {
    x = int32_t(run->leadX);
    y = int32_t(run->leadY);
  }
  // Without a field state there are no attribute bytes, so the collision flags under the lead
  // choose the priorities: 3 where a flag is set, 2 where not.
  if (!s) {
    int b7 = 0, b6 = 0;
    QvFieldCollFlagsAt(run->drawScene, x, y, &b7, &b6);
    bottom = b7 ? 3 : 2;
    top = b6 ? 3 : 2;
  }
  // The lead gets no colour cycle, overrides or occlusion. Its colours come from the slot palette
  // when there is one, else from its sheet.
  QvFieldSpriteDraw(run->assets, run->drawFrame, run->drawCanvas, run->drawPalette, sprite, af,
                    x - run->drawCameraX, y - run->drawCameraY, run->drawCoverage, bottom, top, -1, 0, 0, 0, 0,
                    nullptr, 0, run->drawMarks, haveLead ? SlotPalette(s, lead) : nullptr, run->drawView);
  run->leadLastFrame = af;

  if (QvFieldSpritesDebugOn(dbg->pDbg)) {
    QvNote("[p f%d] scr=%d am=%d ai=%d agen=%d pfa=%d af=%d ctlLocked=%d nSten=%d\n", int(run->frame), sprite, mode,
           anim, key, pfa, af, run->frameHold, run->stencilCount);
    QvNote("  player pos(%d,%d) footY=%d foottile=(%d,%d) tf=%d bf=%d\n", x, y, y, x / 16, y / 16, top, bottom);
  }
  if (QvFieldSpritesDebugOn(dbg->actDbg)) {
    int win = QvWindowBakeGet()->bgOn ? 1 : 0;
    // A line is written only when one of the four values differs from the last traced set, not on
    // each frame.
    LeadSeen now{1, prio, run->occlusion, win, visible};
    if (!g_leadSeen.valid || now.prio != g_leadSeen.prio || now.occl != g_leadSeen.occl ||
        now.win != g_leadSeen.win || now.vis != g_leadSeen.vis)
      QvNote("[pcprio f%d] $0F80=%02X occl=%d win=%d vis=%d\n", int(run->frame), prio, now.occl, win, visible);
    g_leadSeen = now;
  }
}

// Draws the entries in list order, so QvFieldStencilDraw must have built this frame's list first.
// The count is clamped to the array, and drawOff is tested again before each entry so that drawing
// can stop part way.
void QvFieldSpritesDraw(QvFieldDraw* run) {
  if (!run || run->drawOff) return;
  QvFieldState* s = QvFieldSpritesState(run);
  int32_t count = run->drawCount < 0 ? 0 : run->drawCount > kQvRunDrawListMax ? kQvRunDrawListMax : run->drawCount;
  for (int32_t l = 0; l < count && !run->drawOff; l++) {
    const QvRunDrawEntry e = run->drawList[l];
    if (e.object == -1) {
      LeadEntry(run, s);
      continue;
    }
    // Entries naming no object of the state are left out.
    if (!s || e.object < 0 || e.object >= s->objectCount || e.object >= kQvRunDrawObjects) continue;
    // A stencil entry first puts the background back over its shape. With occlusion off it ends
    // there; with occlusion on, ObjectEntry then draws the sprite over that background with the
    // occlusion flag set.
    if (e.stencil) {
      if (!run->stencilPixelsOff) StencilPixels(run, s, e.object);
      if (!run->occlusion) continue;
    }
    ObjectEntry(run, s, e);
  }
}

// Clearing the read flag makes the next use fetch the switches from the environment again.
void QvFieldSpritesTestReset() {
  memset(&g_debug, 0, sizeof g_debug);
  g_blocked = 0;
  g_leadSeen = LeadSeen{};
}
