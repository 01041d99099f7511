/*
 * Runs one frame's object pass over the shared run record: picks an animation frame for the field
 * objects, completes and sorts the draw list, draws objects standing in the side margins of a wide
 * picture, then hands the list to the sprite drawing. QvFieldObjectPass fixes that order. The
 * frame choice zeroes the stencil counters that the sort adjusts, and the margin step reads the
 * list after the sort has dropped entries from it. Animation records, margin flags and the pop
 * trace's memory live on between frames, so running a step twice also changes the next frame.
 * Object n indexes 64-entry tables and sits at byte offset 2n in the game's memory.
 */
#include "render/field_object_pass.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_objects.h"
#include "field/oam_build.h"
#include "field/object_access.h"
#include "field/sprite_host_anim.h"
#include "field/vm_requests.h"
#include "field/wram.h"
#include "render/field_draw.h"
#include "render/field_sprites.h"
#include "render/motion_record.h"
#include "render/render_plot.h"

static uint8_t Ram(const QvFieldState* s, uint32_t address) { return QvWramRead8(s->wram, address); }

// Clamps to 0-64, so that loops over the per-object tables stay inside them whatever drawObjects
// holds.
static int32_t Count(const QvFieldDraw* run) {
  int32_t n = run->drawObjects;
  return n < 0 ? 0 : n > kQvRunDrawObjects ? kQvRunDrawObjects : n;
}

static const uint8_t* Blob(const QvFieldDraw* run, int32_t sprite, uint32_t* len) {
  *len = 0;
  // A negative sprite must stop here, since the cast to unsigned would turn it into a huge asset
  // number.
  if (!run->assets || sprite < 0) return nullptr;
  return QvAssetFind(run->assets, kQvAssetSpriteAnim, uint32_t(sprite), len);
}

// One host animation step of object n on `rec` with the object's own
// animation words; a finished counted animation ends when `stop` is given.
// Without a blob the step's answer is 0 and *hasBlob (when given) is 0.
static int32_t HostStep(const QvFieldDraw* run, QvFieldState* s, int32_t n, QvFieldSpriteAnim* rec, bool stop,
                        int* hasBlob) {
  int visible = 0;
  int32_t sprite = 0, facing = 1;
  QvFieldObjDrawInfo(s, n, &visible, &sprite, nullptr, nullptr, &facing);
  int32_t mode = 0, anim = 0, counted = 0, loops = 0, frame = 0;
  int32_t key = QvFieldObjAnimState(s, n, &mode, &anim, &counted, &loops, &frame);
  uint32_t len = 0;
  const uint8_t* blob = Blob(run, sprite, &len);
  if (hasBlob) *hasBlob = blob != nullptr;
  int done = 0;
  int32_t f = QvFieldSpriteAnimStep(rec, blob, len, mode, anim, counted, loops, frame, key, s->moveTask[n] != 0, 0,
                                    facing, stop ? &done : nullptr);
  // With `stop` false the step gets a null pointer, done stays 0 and the object's own animation is
  // left running.
  if (done) QvFieldObjAnimStop(s, n);
  return f;
}

// The frame of the game's last upload while frame-legs runs; -2 asks for
// the host animation.
static int32_t UploadFrame(const QvFieldState* s, int32_t n) {
  // Per-object bytes lie two apart: object 5 has k = 10 and its size class at 0x7E120B.
  uint32_t k = 2 * uint32_t(n);
  int32_t sizeClass = Ram(s, 0x7E1201 + k) & 3;
  uint8_t pieces = Ram(s, 0x7E1B00 + k);
  // Size class 3 answers frame 0 before the valid bit is looked at.
  if (sizeClass == 3) return 0;
  if (!(pieces & 0x80)) return -1;  // the piece buffer is not valid yet
  int32_t f = Ram(s, 0x7E0F01 + k);
  int32_t last = QvFieldObjDrawnPrio(n);
  if (f != 0xFF) {
    // In the middle of a multi-pass upload the pieces still show the last
    // completed frame.
    int32_t passes = pieces & 0x7F;
    // The low seven bits count passes: class 1 is partway at 1, class 2 at 1 or 2. With pieces =
    // 0x81, class 1, f = 7 and last = 4 the answer is 4, unless the byte at 0x7E1780 + k is 3.
    bool partway = (sizeClass == 1 && passes == 1) || (sizeClass == 2 && (passes == 1 || passes == 2));
    if (last != 255 && Ram(s, 0x7E1780 + k) != 3 && partway) f = last;
    return f;
  }
  // The frame byte 0xFF names no frame, so the last drawn one is used; when that is 255 too, -2
  // sends the caller to HostStep.
  return last != 0xFF ? last : -2;
}

static QvEnvSwitch g_posAll{"QV_POSALL"};
static QvEnvSwitch g_widePop{"QV_WIDEPOP"};

void QvFieldObjectPassTestReset() {
  QvEnvForget(&g_posAll);
  QvEnvForget(&g_widePop);
}

// QV_POSALL: every object's place, script position and animation each frame.
static void PositionTrace(const QvFieldState* s, int32_t n, uint32_t frame) {
  if (!QvEnvSet(&g_posAll)) return;
  int visible = 0;
  int32_t x = 0, y = 0, mode = 0, anim = 0, a = 0, b = 0, f = 0;
  QvFieldObjDrawInfo(s, n, &visible, nullptr, &x, &y, nullptr);
  QvFieldObjAnimState(s, n, &mode, &anim, &a, &b, &f);
  QvNote("POS f%d obj%d at(%d,%d) tile(%d,%d) mode=%02X moving=%d ip=%04X anim=%d/%d\n", int(frame), int(n), int(x),
         int(y), int(x / 16), int(y / 16), unsigned(QvFieldObjMode(s, n) & 0xFF), int(QvFieldObjMoveTask(s, n)),
         unsigned(QvFieldObjScriptPos(s, n, nullptr)), int(mode), int(anim));
}

void QvFieldObjectFramesChoose(QvFieldDraw* run) {
  if (!run) return;
  // Done once per record only: the animation records must keep their progress from frame to frame.
  if (!run->drawAnimsReady) {
    for (int32_t n = 0; n < kQvRunDrawObjects; n++) {
      QvFieldSpriteAnimReset(&run->objAnim[n]);
      QvFieldSpriteAnimReset(&run->sideAnim[n]);
    }
    run->drawAnimsReady = 1;
  }
  QvFieldState* s = QvFieldSpritesState(run);
  run->drawObjects = s ? (s->objectCount < kQvRunDrawObjects ? s->objectCount : kQvRunDrawObjects) : 0;
  if (run->drawObjects < 0) run->drawObjects = 0;
  // Clears all 64 slots, not just the objects in use, so no frame of an earlier, longer object
  // list survives.
  for (int32_t n = 0; n < kQvRunDrawObjects; n++) run->objFrame[n] = -1;
  run->stencilCount = run->stencilDrawn = run->stencilHidden = run->stencilEntryPixels = 0;
  if (!s) return;
  run->leadObject = s->leadFound ? s->leadIndex : -1;
  bool legs = QvFieldFrameLegsOn() != 0;
  for (int32_t n = 0; n < run->drawObjects; n++) {
    PositionTrace(s, n, run->frame);
    // The lead takes the host animation in either mode; the other objects do so without
    // frame-legs, or when UploadFrame answers -2. An answer of -1 is kept as "no frame".
    int32_t f = legs && n != run->leadObject ? UploadFrame(s, n) : -2;
    if (f == -2) {
      f = HostStep(run, s, n, &run->objAnim[n], true, nullptr);
      // Without frame-legs the chosen frame goes back into the game's memory, into the same byte
      // UploadFrame reads when frame-legs runs. The lead's byte is left alone.
      if (!legs && n != run->leadObject) QvWramWrite8(s->wram, 0x7E0F01 + 2 * uint32_t(n), uint32_t(f) & 0xFF);
    }
    run->objFrame[n] = f;
  }
}

void QvFieldDrawListLeadAppend(QvFieldDraw* run) {
  if (!run) return;
  if (run->drawCount < 0) run->drawCount = 0;  // a bad count is an empty list, never an index before it
  if (run->drawCount >= kQvRunDrawListMax) return;
  QvFieldState* s = QvFieldSpritesState(run);
  int32_t lead = s && s->leadFound ? s->leadIndex : -1;
  bool inside = s && lead >= 0 && lead < s->objectCount && lead < kQvFieldObjectMax;
  // With a field state the host lead is listed only if its index is in range and it is either the
  // sole object or not shown. Without a field state it is always listed.
  if (s && !(inside && (s->objectCount < 2 || !QvFieldObjShown(s, lead)))) return;
  QvRunDrawEntry& e = run->drawList[run->drawCount++];
  e.object = -1;
  e.stencil = 0;
  e.layer = 1;
  if (s) {
    // The same position the lead's entry draws at.
    e.sortKey = QvWramRead16(s->wram, 0x7E1880 + 2 * uint32_t(lead)) / 16;
    // With fewer than two objects the priority byte is not consulted and layer 1 stands.
    if (s->objectCount >= 2) e.layer = QvFieldPrioLayer(Ram(s, 0x7E0F80 + 2 * uint32_t(lead)));
  } else {
    e.sortKey = int32_t(run->leadY);
  }
}

// The game's sort chains walked from list 63 down to 0: the k-th object met
// takes key -k. False when a chain is malformed (an odd node, an object met
// twice, or more than 64 nodes).
static bool ChainKeys(const QvFieldState* s, int32_t keys[kQvRunDrawObjects], bool met[kQvRunDrawObjects]) {
  // A node is an object's byte offset 2n, which is why odd values are malformed; bit 7 ends a
  // chain, so node / 2 stays below 64. If list 63 holds nodes 4 and 10, object 2 gets key 0 and
  // object 5 gets -1, and the ascending sort puts object 5 first. The caller must pass both arrays
  // zeroed and ignore the keys on false.
  int32_t k = 0;
  for (int32_t h = 126; h >= 0; h -= 2) {
    uint8_t node = Ram(s, 0x7E0E00 + uint32_t(h));
    int32_t length = 0;
    while (!(node & 0x80)) {
      if ((node & 1) || met[node / 2] || ++length > 64) return false;
      met[node / 2] = true;
      keys[node / 2] = -k++;
      node = Ram(s, 0x7E0E81 + node);
    }
  }
  return true;
}

void QvFieldDrawListOrder(QvFieldDraw* run, int32_t location) {
  if (!run) return;
  const QvFieldSpritesDebug* dbg = QvFieldSpritesDebugRead();
  QvFieldState* s = QvFieldSpritesState(run);
  int32_t count = run->drawCount < 0 ? 0 : run->drawCount > kQvRunDrawListMax ? kQvRunDrawListMax : run->drawCount;
  bool trace = QvFieldSpritesDebugOn(dbg->drawListDbg);
  // Otherwise the entries keep the sort keys they were listed with, and none is dropped. A
  // drawList setting starting with '0' forces that.
  if (QvFieldFrameLegsOn() && s && count >= 2 && !(dbg->drawList && dbg->drawList[0] == '0')) {
    int32_t keys[kQvRunDrawObjects] = {};
    bool met[kQvRunDrawObjects] = {};
    int32_t lead = s->leadFound ? s->leadIndex : -1;
    // A malformed chain may have filled some keys already; they are discarded and the listed keys
    // are used.
    if (!ChainKeys(s, keys, met)) {
      if (trace) QvNote("[drawlist] f%d loc=%03X the Y sort: $0E00's chain is malformed\n", int(run->frame), location);
    } else {
      int32_t kept = 0;
      for (int32_t l = 0; l < count; l++) {
        // Copied before writing, because the list is compacted in place; kept never passes l, so
        // no unread entry is overwritten.
        QvRunDrawEntry e = run->drawList[l];
        // The host lead's entry has no object number of its own and is looked up under the lead's
        // index. With no lead found it stays -1 and is dropped.
        int32_t n = e.object == -1 ? lead : e.object;
        if (n >= 0 && n < kQvRunDrawObjects && met[n]) {
          e.sortKey = keys[n];
          run->drawList[kept++] = e;
          continue;
        }
        // Keeps stencilCount equal to the stencil entries still listed.
        if (e.stencil) run->stencilCount--;
        if (trace) {
          uint32_t o = 2 * uint32_t(n < 0 ? 0 : n & 0x3F);
          QvNote("[drawlist] f%d loc=%03X obj%d (lead %d) is not in $0E00's list: not drawn ($0E01=%02X $0F00=%02X "
                 "$1100=%02X)\n",
                 int(run->frame), location, n, lead, Ram(s, 0x7E0E01 + o), Ram(s, 0x7E0F00 + o),
                 Ram(s, 0x7E1100 + o));
        }
      }
      count = run->drawCount = kept;
    }
  }
  // Stable: equal layers and keys keep the listing order.
  for (int32_t i = 1; i < count; i++) {
    QvRunDrawEntry e = run->drawList[i];
    int32_t j = i;
    // Layer decides first, then the key: (1, -3), (0, 5), (1, -7) become (0, 5), (1, -7), (1, -3).
    // The strict comparisons are what keep equal entries in place.
    while (j > 0 && (run->drawList[j - 1].layer > e.layer ||
                     (run->drawList[j - 1].layer == e.layer && run->drawList[j - 1].sortKey > e.sortKey))) {
      run->drawList[j] = run->drawList[j - 1];
      j--;
    }
    run->drawList[j] = e;
  }
}

void QvFieldMarginObjectsDraw(QvFieldDraw* run, int32_t width, int32_t margin) {
  QvFieldState* s = run ? QvFieldSpritesState(run) : nullptr;
  if (!s || width <= 256) return;
  bool listed[kQvRunDrawObjects] = {};
  for (int32_t l = 0; l < run->drawCount && l < kQvRunDrawListMax; l++) {
    const QvRunDrawEntry& e = run->drawList[l];
    // Stencil entries and the host lead (-1) do not count as the game having drawn the object.
    if (!e.stencil && e.object >= 0 && e.object < kQvRunDrawObjects) listed[e.object] = true;
  }
  QvPlotState* plot = QvRenderPlotState();
  for (int32_t n = 0; n < Count(run); n++) {
    int visible = 0;
    int32_t sprite = 0, x = 0, y = 0;
    QvFieldObjDrawInfo(s, n, &visible, &sprite, &x, &y, nullptr);
    int32_t sx = x - run->drawCameraX, sy = y - run->drawCameraY;
    bool side = run->sideDrawn[n] != 0;
    // The old flag is saved for the trace, then cleared, so each `continue` below leaves the
    // object marked as not drawn in a margin.
    run->sideLatch[n] = run->sideDrawn[n];
    run->sideDrawn[n] = 0;
    // True on either side of the 256 view columns, not just the left.
    bool leftView = sx < margin || sx > margin + 255;
    // A visible object stays with the margins only if they drew it last frame, the list lacks it
    // and it is still outside the view.
    if (visible && !(side && !listed[n] && leftView)) {
      // The game draws it in the view.
      QvFieldSpriteAnimReset(&run->sideAnim[n]);
      continue;
    }
    uint32_t k = 2 * uint32_t(n);
    uint8_t mode = Ram(s, 0x7E1100 + k), draw = Ram(s, 0x7E1A81 + k);
    if (mode == 7 || mode == 8 || (mode & 0x80) || draw == 0 || (draw & 0x80)) continue;
    // Starting takes a distance, continuing does not. With margin 48 the view is columns 48-303:
    // an object first appears here at sx <= 24 or sx >= 328, but one drawn last frame carries on
    // closer in, which avoids a gap at the view's edge.
    if (!(sx <= margin - 24 || sx >= margin + 280 || side)) continue;
    if (sx < -48 || sx >= width + 48 || sy < -16 || sy > 287) continue;
    int hasBlob = 0;
    // Uses its own record because objAnim may already have been stepped this frame, and passes
    // false so that a margin sprite never ends the game's counted animation.
    int32_t frame = HostStep(run, s, n, &run->sideAnim[n], false, &hasBlob);
    // Without an animation blob the frame chosen earlier this frame serves, or 0 if there was
    // none.
    if (!hasBlob) frame = run->objFrame[n] < 0 ? 0 : run->objFrame[n];
    int32_t id = run->drawMotion ? QvMotionObjectPush(run->drawMotion, n, x, y) : 0;
    int32_t cFirst = -1, cLenM1 = 0, cStep = 0;
    if (!QvFieldObjPalCycle(s, n, &cFirst, &cLenM1, &cStep)) cFirst = -1;
    int32_t oFirst = 0;
    uint16_t colours[16];
    int32_t oCount = QvFieldObjPalColours(s, n, &oFirst, colours);
    int32_t saved = plot->pixelId;
    // Pixels plotted from here carry this object's motion id (0 without a motion record); the
    // previous id is put back after the draw.
    plot->pixelId = id;
    // Above every layer: the margins hold no tiles that the game would put
    // in front of it.
    QvFieldSpriteDraw(run->assets, run->drawFrame, run->drawCanvas, run->drawPalette, sprite, frame, sx, sy,
                      run->drawCoverage, 3, 3, cFirst, cLenM1, cStep, oFirst, oCount, colours, 0, run->drawMarks,
                      nullptr, nullptr);
    plot->pixelId = saved;
    run->sideDrawn[n] = 1;
  }
}

// QV_WIDEPOP: objects that pop in or out more than 12 columns beside the
// 256-column view of a wide frame. Events only count on a steady picture
// (full brightness now and last frame, the same location, no frame skipped),
// where a pop is the margins' fault and not a fade or a load.
void QvFieldWidePopTrace(QvFieldDraw* run, int32_t width, int32_t margin, int32_t location) {
  QvFieldState* s = run ? QvFieldSpritesState(run) : nullptr;
  if (!s || width <= 256) return;
  long level = QvEnvLong(&g_widePop, 0);
  if (level == 0) return;
  int32_t script = QvFieldVmBrightness(s);
  // The darker of the two values counts, so a fade known to just one of them still makes the
  // picture unsteady.
  int32_t bright = script < run->drawBrightness ? script : run->drawBrightness;
  bool live = run->popHeld && bright > 14 && run->popBrightness > 14 && run->popLocation == location &&
              run->frame == run->popFrame + 1;
  bool sideOnly = level == 2 && run->frame % 60 == 0;
  int32_t count = Count(run);
  for (int32_t n = 0; n < kQvRunDrawObjects; n++) {
    // Unused slots are wiped, so an object that later takes one is not compared with its
    // predecessor.
    if (n >= count) {
      run->popDrawn[n] = run->popSide[n] = 0;
      continue;
    }
    int visible = 0;
    int32_t sprite = 0, x = 0, y = 0;
    QvFieldObjDrawInfo(s, n, &visible, &sprite, &x, &y, nullptr);
    int32_t sx = x - run->drawCameraX, sy = y - run->drawCameraY;
    bool side = run->sideDrawn[n] != 0;
    bool drawn = visible || side;
    bool wasDrawn = run->popDrawn[n] != 0, wasSide = run->popSide[n] != 0;
    int32_t fromX = run->popX[n], fromY = run->popY[n];
    // Not drawn now (a vanish): the side it left by.
    char letter = (drawn ? sx : run->popSx[n]) < margin ? 'L' : 'R';
    const char* event = nullptr;
    if (live) {
      bool onScreen = sx >= -3 && sx < width + 4 && sy >= 5 && sy <= 247;
      // With margin 48 this means sx below 36 or above 315.
      bool beside = sx < margin - 12 || sx > margin + 255 + 12;
      int32_t dx = x - fromX, dy = y - fromY;
      // Sum of both axes: from (100,40) to (110,48) is 18, above the limit of 16, so a jump if a
      // margin drew it in either frame.
      int32_t moved = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
      if (drawn && onScreen && beside && !wasDrawn) event = "appear";
      else if (drawn && onScreen && beside && moved > 16 && (side || wasSide)) event = "jump";
      else if (!drawn && wasSide) event = "vanish";
    }
    if (event) {
      uint32_t k = 2 * uint32_t(n);
      bool view = sx >= margin && sx <= margin + 255;
      printf("widepop: f%d loc=%03X obj%d %s %c at (%d,%d) from (%d,%d) spr=%02X ip=%04X | scr (%d,%d) view %d rom %d "
             "side %d latch %02X $1A81 %02X $1100 %02X\n",
             int(run->frame), unsigned(location), int(n), event, letter, int(x), int(y), int(fromX), int(fromY),
             unsigned(sprite), unsigned(QvFieldObjScriptPos(s, n, nullptr)), int(sx), int(sy), view ? 1 : 0,
             visible && !side ? 1 : 0, side ? 1 : 0, unsigned(run->sideLatch[n]), Ram(s, 0x7E1A81 + k),
             Ram(s, 0x7E1100 + k));
    }
    if (sideOnly && side)
      printf("widepop: f%d loc=%03X obj%d side-only %c at (%d,%d) live=%d\n", int(run->frame), unsigned(location),
             int(n), letter, int(x), int(y), live ? 1 : 0);
    // Stored even on unsteady frames, so the next comparison is with the frame directly before it.
    run->popDrawn[n] = drawn ? 1 : 0;
    run->popSide[n] = side ? 1 : 0;
    run->popX[n] = x;
    run->popY[n] = y;
    run->popSx[n] = sx;
  }
  run->popHeld = 1;
  run->popFrame = run->frame;
  run->popLocation = location;
  run->popBrightness = bright;
}

void QvFieldObjectPass(QvFieldDraw* run, int32_t width, int32_t margin, int battle, int32_t location) {
  if (!run) return;
  QvFieldObjectFramesChoose(run);
  QvFieldStencilDraw(run);
  QvFieldDrawListLeadAppend(run);
  QvFieldDrawListOrder(run, location);
  if (width > 256 && !battle) {
    // Needs the final list, and must precede the trace, which reads the margin flags set here.
    QvFieldMarginObjectsDraw(run, width, margin);
    QvFieldWidePopTrace(run, width, margin, location);
  }
  QvFieldSpritesDraw(run);
}
