#include "run/field_picture_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_module.h"
#include "battle/effect_layers.h"
#include "battle_draw/battle_compose.h"
#include "battle_draw/battle_video_upkeep.h"
#include "battle_draw/hud_panel.h"
#include "battle_draw/line_raster.h"
#include "field/dialogue_window.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/host_requests.h"
#include "field/run_ahead.h"
#include "field/wram.h"
#include "host/frame_sink.h"
#include "host/options.h"
#include "host/video_geometry.h"
#include "render/band_shift.h"
#include "render/field_picture.h"
#include "render/frame_hooks.h"
#include "render/render_plot.h"
#include "render/text_box.h"
#include "render/text_box_step.h"
#include "render/text_font.h"
#include "render/vram_image.h"
#include "render/wipe_mask.h"
#include "run/debug_shots.h"
#include "run/debug_switches.h"
#include "run/field_frame.h"
#include "run/frame_dumps.h"
#include "run/frame_loop.h"
#include "run/not_ported.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

// What the picture's steps need of the frame being composed.
struct PictureContext {
  QvRun* run;
  QvFrameLoop* loop;
  QvTextBoxPage page;
  // What the picture handed to its sink.
  const uint8_t* out;
  int32_t outWidth;
  int32_t outMotion;
  int32_t outReady;
};

static QvFieldPicture* g_picture = nullptr;
static QvRunFieldPictureHooks g_hooks{};
static PictureContext g_ctx{};
static int32_t g_heldBefore = 0;   // the load hold of the frame before
static int32_t g_visits = 0;       // locations the picture has shown
static int32_t g_lastLocation = -1;
static int32_t g_ranAhead = 0;  // the picture ran the run-ahead in this compose

void QvRunFieldPictureHooksSet(const QvRunFieldPictureHooks* hooks) {
  g_hooks = hooks ? *hooks : QvRunFieldPictureHooks{};
}

// The characters of a line shown from `start` up to its end (codes 10-12)
// or the page's end; code 2 does not count.
static int32_t LineChars(const uint8_t* text, int32_t start, int32_t end) {
  int32_t n = 0;
  for (int32_t i = start; i < end; i++) {
    const uint8_t b = text[i];
    if (b >= 10 && b <= 12) break;
    if (b != 2) n++;
  }
  return n;
}

// The characters typed so far on the box's page, or -1 when the whole page
// shows: the typing record must be the one of this page, and the window
// printing (state 6 at $0129).
static int32_t TypedOnPage(const QvRunTextBox* tb, const QvFieldState* field, const QvRunFieldFrameState* ff) {
  if (!ff || !field || !ff->dialogueOpen || ff->dialoguePageStart != tb->pageStart) return -1;
  if (ff->dialogueTable != tb->preparedTable || ff->dialogueIndex != tb->preparedIndex) return -1;
  const QvWram* w = QvFieldWram(field);
  if (!w || QvWramRead8(w, 0x7E0129) != 6) return -1;
  return ff->dialogue.typed < 0 ? 0 : ff->dialogue.typed;
}

int QvRunTextBoxPageFrom(const QvRunTextBox* tb, const QvFieldState* field, QvTextBoxPage* page,
                         const QvRunFieldFrameState* typing) {
  if (!tb || !page) return 0;
  *page = QvTextBoxPage{};
  page->cursor = -1;
  page->firstOption = -1;
  for (int32_t k = 0; k < kQvTextBoxPageLines; k++) page->lines.start[k] = -1;
  const bool choiceBox = tb->drawChoice && (tb->drawOpen || tb->closing);
  if (!tb->drawOpen && !tb->closing) return 0;
  page->text = tb->text;
  page->length = tb->text ? tb->length : 0;
  int32_t end = tb->pageEnd < page->length ? tb->pageEnd : page->length;
  // The typewriter: the page's lines in order share what has been typed.
  int32_t typed = choiceBox ? -1 : TypedOnPage(tb, field, typing);
  for (int32_t k = 0; k < kQvTextBoxPageLines && page->text; k++) {
    const int32_t line = tb->pageFirst + k;
    if (line < 0 || line > tb->pageLast || line >= tb->lineCount || line >= kQvRunTextLinesMax) break;
    const int32_t start = tb->lineStarts[line];
    if (start < 0 || start >= end) break;
    page->lines.start[k] = start;
    // A line the layout wrapped has no code 10: it ends where the next begins.
    int32_t lineEnd = end;
    if (line + 1 < tb->lineCount && line + 1 < kQvRunTextLinesMax) {
      const int32_t next = tb->lineStarts[line + 1];
      if (next > start && next < lineEnd) lineEnd = next;
    }
    int32_t chars = LineChars(page->text, start, lineEnd);
    if (typed >= 0) {
      if (chars > typed) chars = typed;
      typed -= chars;
    }
    page->lines.visible[k] = chars;
  }
  if (!choiceBox) return 1;
  page->choice = 1;
  page->paged = 1;
  // The hand only on the last segment, on the line the game's cursor names.
  int32_t first = 0, last = 0;
  const bool lastSegment = tb->segment >= tb->segmentCount - 1;
  if (field && lastSegment && QvFieldDialogueChoiceRange(field, &first, &last)) {
    page->firstOption = first;
    const int8_t cursorLine = int8_t(QvWramRead8(QvFieldWram(field), 0x7E0163));
    if (cursorLine >= 0) page->cursor = int32_t(cursorLine) - first;
  }
  return 1;
}

void QvRunFieldPictureInputs(QvRun* run, const QvFrameLoop* loop, QvFieldPictureFrame* f) {
  if (!f) return;
  *f = QvFieldPictureFrame{};
  if (!run) return;
  f->fs = &run->scene;
  f->wram = nullptr;  // the field state's image, else the program's
  f->frame = run->frame;
  f->overworld = run->overworld;
  f->battle = loop && loop->battle ? 1 : 0;
  f->battleTest = run->cl.battleTest;
  const int32_t fadeHold = loop && loop->menuFadeHold;
  f->menu = run->menu.state != 0 && !fadeHold ? 1 : 0;
  f->sequence = loop && loop->stage > 0 ? 1 : 0;
  f->transitionState = run->transition;
  f->transitionBrightness = run->brightness;
  f->pendingLoad = run->loadRequest || run->pending.kind != 0 ? 1 : 0;
  f->interactive = QvHostInteractive();
  f->showPriority = run->cl.showPriority;
  f->run = run;
  // The menu's fade: 15 - the counter while the field fades out for the
  // menu, the counter while it fades in. The picture reads zero as "no
  // fade", so a counter of 0 is handed as the other fade's end: full
  // brightness at the fade-out's start, black at the fade-in's.
  const int32_t counter = run->menu.fade;
  if (run->menu.state == 1) {
    if (counter > 0) f->fadeOut = counter;
    else f->fadeIn = 15;
  } else if (run->menu.state == 3) {
    if (counter > 0) f->fadeIn = counter;
    else f->fadeOut = 15;
  }
}

// The load hold of the tile service: black frames, or a fade-out at
// brightness 0 with a load pending (the loop's load latch is set then too),
// else the latch.
static int32_t LoadHold(QvRun* run, QvFrameLoop* loop) {
  if (run->transition == 3) return 1;
  if (run->transition == 1 && run->brightness == 0 && (run->loadRequest || run->pending.kind != 0)) {
    if (loop) loop->pictureLoadLatch = 1;
    return 1;
  }
  return loop ? loop->pictureLoadLatch : 0;
}

// The dialogue box at the view's top line: $0126 moves it only for 1 (line
// 8) and 2 (line 131); the text gets the frame's palette and the reveal
// limit of $0127 (below 40, else none) for the drawing only.
static void TextBoxDraw(void* user, QvFieldPicture* p, const QvFieldPictureFrame*, uint8_t* frame) {
  PictureContext* c = static_cast<PictureContext*>(user);
  QvRunTextBox* tb = &c->run->textBox;
  QvWram* w = QvFieldWram(c->run->field);
  if (w) {
    tb->revealLimit = QvWramRead8(w, 0x7E0127);
    const uint8_t side = QvWramRead8(w, 0x7E0126);
    if (side == 1) tb->top = kQvRunBoxTopHigh;
    else if (side == 2) tb->top = kQvRunBoxTopLow;
  }
  if (tb->top != kQvRunBoxTopHigh && tb->top != kQvRunBoxTopLow) tb->top = p->textBoxTop;
  const int32_t top = tb->top;
  p->textBoxTop = top;

  QvTextDrawState* st = QvTextDrawStateGet();
  st->openHalf = w && tb->revealLimit < 40 ? tb->revealLimit : kQvTextOpenFull;
  st->boxMode = 1;
  st->paletteCopy = w ? QvCgramCopy() : nullptr;
  QvTextBoxMotionMarginSet(p->margin);
  // The window fixes its own rows of the motion record (where the band
  // shift puts them), so the plot does not write them.
  QvPlotState* plot = QvRenderPlotState();
  QvMotionRecord* motion = plot->motion;
  plot->motion = nullptr;
  const QvTextBoxPage* page = &c->page;
  const int32_t shift = QvRenderBandLower(frame, top, kQvTextBoxLines);
  if (page->choice) {
    QvTextBoxDraw(frame, &st->font, page->text, page->length, &page->lines, page->cursor, 1,
                  top < 9 ? 1 : 0, page->firstOption);
  } else {
    QvTextBoxWindowDraw(frame, top, kQvTextBoxLines);
    QvTextBoxLinesDraw(frame, &st->font, page->text, page->length, &page->lines, top);
  }
  QvRenderBandRestore(frame, shift);
  plot->motion = motion;
  st->boxMode = 0;
  st->paletteCopy = nullptr;
  st->openHalf = kQvTextOpenFull;
}

// The headless run's note of a location whose lead the field did not find
// (once per location), then the wipe over the frame.
static void WipeMask(void* user, QvWram* w, uint8_t* frame) {
  PictureContext* c = static_cast<PictureContext*>(user);
  QvRun* run = c->run;
  const QvFieldState* st = run->scene.state;
  if (run->cl.headless && st && !QvFieldLeadFound(st) && run->trans.noLeadLocation != run->scene.location) {
    run->trans.noLeadLocation = run->scene.location;
    long lit = 0;
    for (int32_t i = 0; i < 256 * kQvFrameLines; i++)
      if (frame[3 * i] | frame[3 * i + 1] | frame[3 * i + 2]) lit++;
    QvNote("nopc: visit %d scene %d ($0197 = 80 sentinel) draws no player, %ld non-black px\n", g_visits,
           run->scene.location, lit);
  }
  QvFieldWipeMask(frame, 256, kQvFrameLines, w);
}

static void Shots(void* user, const uint8_t* frame, int32_t width, int32_t height, uint32_t, int32_t,
                  const char*) {
  PictureContext* c = static_cast<PictureContext*>(user);
  QvRun* run = c->run;
  if (g_hooks.shots) {
    g_hooks.shots(g_hooks.user, run, frame, width, height);
    return;
  }
  const int32_t number = int32_t(run->frame);
  if (QvDebugFieldShot(frame, width, height, number, g_picture ? g_picture->cameraX : 0,
                       g_picture ? g_picture->cameraY : 0))
    QvFrameLoopEndAfterFrame(run, 0);
  const int32_t returnedAt = run->battle.returned ? run->battle.returnFrame : -1;
  if (QvDebugReturnProbe(run->scene.state, number, returnedAt, frame, width, height)) QvFrameLoopEndAfterFrame(run, 0);
}

// The battle's HUD panel in its band over the composed battle: the HUD the
// battle step kept while the picture is held, else the context's own.
static void BattleHudPanel(QvRun* run, QvFieldScene* fs, uint8_t* frame) {
  QvBattleContext* ctx = &run->battle.context;
  const QvWram* w = fs && fs->state ? QvFieldWram(fs->state) : ctx->wram;
  if (!w) return;
  const QvBattleHudSnap* snap =
      run->battle.host.hudFrozenValid ? &run->battle.host.hudFrozen : QvBattleHudSnapGet(ctx);
  const int32_t shift = QvRenderBandLower(frame, QvBattleHudPanelTop(w), kQvBattleHudPanelLines);
  QvBattleDrawHudPanel(frame, w, snap);
  QvRenderBandRestore(frame, shift);
}

// The battle composed over the finished field frame with the picture's
// camera, battle line offset and line tables, then the battle's brightness
// over the frame and its wide canvas.
static void BattleCompose(QvRun* run, QvFrameLoop* loop, QvFieldScene* fs, uint8_t* frame, int32_t width,
                          int32_t lines) {
  const QvFieldPicture* p = g_picture;
  QvBattleComposeRun in{};
  in.cameraX = p ? p->cameraX : 0;
  in.cameraY = p ? p->cameraY : 0;
  in.battleActive = loop && loop->battle ? 1 : 0;
  in.transitionOnly = in.battleActive ? 0 : 1;
  in.lineOffset = p && in.battleActive ? p->bottomShift : 0;
  in.frameWidth = QvHostFrameWidth();
  in.lineScroll = p ? p->lineOffsets : nullptr;
  in.lineClass = p ? p->lineKinds : nullptr;
  in.ctx = &run->battle.context;
  in.brightness = p ? p->brightness : 15;
  QvBfxBandLinesSet(p ? p->bandLines : nullptr);
  QvBattleHostCompose(&in, fs, frame, width, lines);
  if (!in.battleActive) return;
  BattleHudPanel(run, fs, frame);
  const int32_t k = run->brightness < 0 ? 0 : run->brightness & 15;
  if (k >= 15) return;
  QvBattleComposed* c = QvBattleComposedGet();
  auto scale = [k](uint8_t* px, size_t n) {
    for (size_t i = 0; i < n; i++) px[i] = uint8_t(px[i] * k / 15);
  };
  scale(frame, 256 * size_t(kQvFrameLines) * 3);
  if (c && c->canvasWidth > 256) scale(c->canvas, size_t(c->canvasWidth) * kQvFrameLines * 3);
}

// Reads the frame's context itself: the battle table's user belongs to the
// slots that the battle family may have filled.
static void BattleOverField(void*, QvFieldScene* fs, uint8_t* frame, int32_t width, int32_t lines) {
  if (g_hooks.battleOverField) g_hooks.battleOverField(g_hooks.user, g_ctx.run, g_ctx.loop, frame, width, lines);
  else if (g_ctx.run) BattleCompose(g_ctx.run, g_ctx.loop, fs, frame, width, lines);
}

// The battle's video upkeep in the tile service's place while a battle runs.
static int BattleTileService(void*, QvScene* scene, uint32_t frame) {
  QvRun* run = g_ctx.run;
  if (!run) return 0;
  QvBattleContext* ctx = &run->battle.context;
  QvWram* w = ctx->wram ? ctx->wram : QvFieldWram(run->field);
  const QvBattleUpkeepFrame u{scene, w, ctx, frame};
  return QvBattleHostTileAnim(&u);
}

// The battle's two scroll channels by line, for the picture's line offsets.
static void BattleHdmaLines(void*, const QvWram* w, int32_t lines, int16_t (*offsets)[4], uint8_t* kinds) {
  QvBfxHdmaLines(w, lines, offsets, kinds);
}

static void BattleLineStateSwap(void*, int flag) {
  if (g_ctx.run) QvBfxLineStateSwap(&g_ctx.run->battle.context, flag);
}

// The picture's frame goes here, not to the window: the finish presents it.
static void Capture(void* user, const uint8_t* pixels, int32_t width, int motion_valid) {
  PictureContext* c = static_cast<PictureContext*>(user);
  c->out = pixels;
  c->outWidth = width;
  c->outMotion = motion_valid ? 1 : 0;
  c->outReady = pixels ? 1 : 0;
}

// Whether pictures between game frames are drawn is the real sink's answer.
static int BetweenOn(void* user) {
  PictureContext* c = static_cast<PictureContext*>(user);
  return QvFrameSinkBetweenOn(c->run ? c->run->frameSink : nullptr);
}

// The menu's return to the field once its fade-in is past 14: the menu
// closes and the script resumes.
static void MenuReturn(QvRun* run, QvFrameLoop* loop) {
  if (run->menu.state != 3 || !loop || run->menu.fade <= 14) return;
  if (g_hooks.menuReturn) g_hooks.menuReturn(g_hooks.user, run, loop);
  else QvRunMenuClose(run, loop);
}

int QvRunFadeInSuspension(QvRun* run, const QvFrameLoop* loop) {
  QvFieldState* st = run ? run->scene.state : nullptr;
  if (!st || !loop || !loop->inputFrozen || run->transition != 2 || !loop->fadeInFromGame) return -1;
  const QvWram* w = QvFieldWram(st);
  const bool held = QvFieldSceneRequest(st) < 0 && QvFieldOpFFSpecial(st) < 0 && loop->stage <= 0 &&
                    (!w || QvWramRead8(w, 0x7E0119) < 15);
  QvFieldSuspendSet(st, held ? 1 : 0);
  return held ? 1 : 0;
}

// The picture's run-ahead: a prediction only of a tick taken in this frame;
// otherwise the one held is dropped.
static void RunAhead(void* user, QvFieldPicture*, const QvFieldPictureFrame*) {
  PictureContext* c = static_cast<PictureContext*>(user);
  QvFieldRunAhead(QvRunFieldTicked() ? c->run->scene.state : nullptr);
  g_ranAhead = 1;
}

// After the run-ahead the field's suspension is the transition's frozen
// input again, and the tick of this frame has been used.
static void RunAheadEnd(QvRun* run, const QvFrameLoop* loop) {
  if (!g_ranAhead) QvFieldRunAhead(nullptr);
  QvFieldState* st = run->scene.state;
  if (st) QvFieldSuspendSet(st, loop && loop->inputFrozen ? 1 : 0);
  QvRunFieldTickedClear();
}

// QV_DUMPMAP_AT: the map dump of the chosen frame.
static QvEnvSwitch g_swDumpMap{"QV_DUMPMAP_AT"};
static void DumpMap(QvRun* run) {
  if (!QvEnvSet(&g_swDumpMap)) return;
  if (g_hooks.dumpMap) g_hooks.dumpMap(g_hooks.user, run);
  else QvRunMapDumpAt(run);
}

// QV_CAMINFO: the frame's camera after the first-line correction and the
// bottom fill (before the wide margin is taken off), then the scroll words
// it came from.
static void CamInfo(const QvRun* run, const QvFieldPicture* p) {
  if (!QvRunDebugEnvGet()->camInfo) return;
  const QvFieldScene* fs = &run->scene;
  const int32_t camX = p->cameraX + (p->width > 256 ? p->margin : 0);
  QvNote("CAMINFO W=%d H=%d mask[%d,%d]x[%d,%d] camx=%d camy=%d\n", fs->pictureWidth, fs->pictureHeight,
         fs->boundsLeft, fs->boundsRight, fs->boundsTop, fs->boundsBottom, camX, p->cameraY);
  const QvWram* w = fs->state ? QvFieldWram(fs->state) : nullptr;
  if (!w) return;
  QvNote("CAMINFO f%d $1D0A=%04X $1D0E=%04X $1D93=%02X $1D96=%02X $1D87=%04X $1D89=%04X $1D8B=%04X $1D8D=%04X "
         "$1D8F=%04X $1D91=%04X $1D35=%02X $1D36=%02X\n",
         int32_t(run->frame), QvWramRead16(w, 0x7E1D0A), QvWramRead16(w, 0x7E1D0E), QvWramRead8(w, 0x7E1D93),
         QvWramRead8(w, 0x7E1D96), QvWramRead16(w, 0x7E1D87), QvWramRead16(w, 0x7E1D89), QvWramRead16(w, 0x7E1D8B),
         QvWramRead16(w, 0x7E1D8D), QvWramRead16(w, 0x7E1D8F), QvWramRead16(w, 0x7E1D91), QvWramRead8(w, 0x7E1D35),
         QvWramRead8(w, 0x7E1D36));
}

// The bottom-line fill of this field frame: in an interactive run with
// fill_bottom_lines on, off the overworld and unless the game keeps its
// bottom lines itself ($010F bit 7), the dialogue box and the battle HUD
// bands move down into the filled lines, by less the lines the presenter's
// crop hides. The band lines are marked with the battle's work RAM only
// during a battle.
void QvRunBottomFill(const QvFieldPictureFrame* f, QvFieldPicture* p) {
  if (!f) return;
  const QvFieldState* st = f->fs ? f->fs->state : nullptr;
  const QvWram* w = f->wram ? f->wram : st ? QvFieldWram(st) : nullptr;
  QvTextDrawState* ts = QvTextDrawStateGet();
  const bool kept = st && w && (QvWramRead8(w, 0x7E010F) & 0x80);
  ts->fillBottom = f->interactive && QvOptionsGet()->fill_bottom_lines && !f->overworld && !kept ? 1 : 0;
  ts->cropHidden = QvVideoOverscanBottom();
  if (!p) return;
  const QvWram* battle = f->battle ? (w ? w : QvWramGet()) : nullptr;
  QvRenderBandLines(battle, p->bandLines);
}

int QvRunFieldPicture(QvRun* run, QvFrameLoop* loop) {
  if (!run) return 0;
  if (!g_picture) {
    g_picture = static_cast<QvFieldPicture*>(calloc(1, sizeof(QvFieldPicture)));
    if (!g_picture) return 0;
    if (!QvFieldPictureInit(g_picture)) {
      free(g_picture);
      g_picture = nullptr;
      return 0;
    }
  }
  g_ctx.run = run;
  g_ctx.loop = loop;
  g_ctx.out = nullptr;
  g_ctx.outWidth = 0;
  g_ctx.outMotion = 0;
  g_ctx.outReady = 0;

  QvFieldPictureFrame f{};
  QvRunFieldPictureInputs(run, loop, &f);
  const int32_t held = LoadHold(run, loop);
  f.fieldHeld = held;
  f.fieldHeldBefore = g_heldBefore;
  g_heldBefore = held;
  f.dialogueShown = QvRunTextBoxPageFrom(&run->textBox, run->field, &g_ctx.page, &run->fieldFrame);
  f.dialogue = f.dialogueShown ? &g_ctx.page : nullptr;
  if (run->scene.location != g_lastLocation) {
    g_lastLocation = run->scene.location;
    g_visits++;
  }
  QvFrameSink sink{&g_ctx, Capture, BetweenOn};
  f.sink = &sink;

  QvRunFadeInSuspension(run, loop);
  f.suspended = run->scene.state ? run->scene.state->suspended : 0;
  QvRunBottomFill(&f, g_picture);
  g_ranAhead = 0;

  QvFieldPictureSteps steps{};
  steps.user = &g_ctx;
  steps.runAhead = RunAhead;
  steps.textBoxDraw = TextBoxDraw;
  steps.wipeMask = WipeMask;
  // The shot hooks come here, before the bottom lines; the sequence pictures
  // and the debug shots are the frame's finish (the renderer's own sequence
  // hooks stay empty in a run).
  steps.debugShots = Shots;
  QvFieldPictureStepsSet(&steps);

  // A battle whose presentation has not filled the picture's battle slots is
  // drawn (and its video kept up) through the driver's own slots for this
  // compose only.
  const QvBattleFrameHooks saved = *QvBattleFrameHooksGet();
  const bool borrow = f.battle && (!saved.compose || !saved.tileService || !saved.hdmaLines || !saved.lineStateSwap);
  if (borrow) {
    QvBattleFrameHooks h = saved;  // the other slots keep their user
    if (!h.compose) h.compose = BattleOverField;
    if (!h.tileService) h.tileService = BattleTileService;
    if (!h.hdmaLines) h.hdmaLines = BattleHdmaLines;
    if (!h.lineStateSwap) h.lineStateSwap = BattleLineStateSwap;
    QvBattleFrameHooksSet(&h);
  }
  const int made = QvFieldPictureCompose(g_picture, &f);
  if (borrow) QvBattleFrameHooksSet(&saved);
  RunAheadEnd(run, loop);
  if (made) {
    DumpMap(run);
    CamInfo(run, g_picture);
  }
  MenuReturn(run, loop);
  return made;
}

int QvRunFieldPictureOut(const uint8_t** pixels, int32_t* width, int* motionValid) {
  const int ready = g_picture && g_ctx.outReady;
  if (pixels) *pixels = ready ? g_ctx.out : nullptr;
  if (width) *width = ready ? g_ctx.outWidth : 0;
  if (motionValid) *motionValid = ready ? g_ctx.outMotion : 0;
  return ready ? 1 : 0;
}

QvFieldPicture* QvRunFieldPictureGet() { return g_picture; }

void QvRunFieldPictureFree() {
  if (g_picture) {
    QvFieldPictureFree(g_picture);
    free(g_picture);
    g_picture = nullptr;
  }
  QvFieldPictureStepsSet(nullptr);
  g_ctx = PictureContext{};
}

void QvRunFieldPictureTestReset() {
  QvRunFieldPictureFree();
  QvBattleComposeTestReset();
  QvRunFieldPictureHooksSet(nullptr);
  g_heldBefore = 0;
  g_ranAhead = 0;
  QvEnvForget(&g_swDumpMap);
  g_visits = 0;
  g_lastLocation = -1;
}
