// The battle's frame composed over the field picture. The field stays on
// screen and the battle is laid over it: the frame is lined up with the
// battle's camera, put through the game's mosaic, its BG1 and BG2 pictures
// are taken for the effect layer, it is flashed and widened into the
// battle's own wide canvas, the battle's objects are drawn with the field's
// foreground tiles put back over them, and the overlays, the effect layer
// and the message window go on top.
// It reads the published render snapshot (else the live context), the field's
// work RAM and the scene's bakes, and changes none of them: it writes only the
// frame and the work planes below, which the run driver reads after the call.
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvFieldScene;
struct QvMotionRecord;
struct QvWram;

inline constexpr int32_t kQvBattleComposeLines = 224;
inline constexpr int32_t kQvBattleComposeColumns = 256;
inline constexpr int32_t kQvBattleCanvasMaxWidth = 544;
// The battle's camera sits at most this many lines below the field's.
inline constexpr int32_t kQvBattleLineOffsetMax = 13;

// What the run driver hands the composition for one frame (its run record's
// words and the field picture's).
struct QvBattleComposeRun {
  int32_t cameraX, cameraY;  // the camera the field picture was drawn with
  int32_t lineOffset;        // N, 0-13: the battle's camera is N lines lower
  int32_t battleActive;
  int32_t transitionOnly;    // a transition asks only for the battle's picture rules
  int32_t frameWidth;        // the host's frame width (256-544)
  int32_t wideLineSearch;    // wide lines take the scroll of the nearest class-3 line
  // 224 rows of BG1 x, BG1 y, BG2 x, BG2 y offsets by picture line, and the
  // line classes beside them; null: all 0.
  const int16_t (*lineScroll)[4];
  const uint8_t* lineClass;
  QvBattleContext* ctx;      // the live battle context (may be null)
  const void* msgArg;        // the run's message-window argument
  int32_t brightness;        // 0-15: the brightness the field picture was drawn with
};

// The work planes and pictures of the last call (valid until the next).
struct QvBattleComposed {
  uint8_t objectPlane[kQvBattleComposeLines * kQvBattleComposeColumns];  // object priority 0-3, 0xFF none
  uint8_t maskPlane[kQvBattleComposeLines * kQvBattleComposeColumns];    // mask code 0-7, 0xFF none
  uint8_t lineSave[kQvBattleLineOffsetMax * kQvBattleComposeColumns * 3];
  uint8_t under[kQvBattleComposeLines * kQvBattleComposeColumns * 3];    // the field under the battle
  uint8_t effectLines[kQvBattleComposeLines * kQvBattleComposeColumns * 3];  // the frame after the line effects
  uint8_t mainIds[kQvBattleComposeLines * kQvBattleComposeColumns];      // BG1-scrolled main-screen layers
  uint8_t finalPicture[kQvBattleComposeLines * kQvBattleComposeColumns * 3];
  uint8_t hudLines[kQvBattleComposeLines];  // lines the message window and the HUD panel cover
  // The mosaic of the frame: per line the block size (1 none) and the row it
  // repeats (-1 the line above the picture), and the number of mosaic lines.
  uint8_t mosaicSizes[kQvBattleComposeLines];
  int16_t mosaicRows[kQvBattleComposeLines];
  int32_t mosaicLines;
  // The BG1 and BG2 pictures the effect layer blends against (4 bytes a
  // pixel: R, G, B and the kQvBfxLayer* flags), for the layers that show
  // only on the sub screen or beside a windowed partner.
  uint8_t layerPictures[2][kQvBattleComposeLines * kQvBattleComposeColumns * 4];
  // The wide canvas (width 257-544, else 0), its layer ids, its view margin,
  // a copy taken right after it was composed, each line's BG1 pair and
  // whether the line borrowed another line's scroll. With the view centred
  // the view's columns, which the frame covers when presented, take no line
  // effects.
  uint8_t canvas[kQvBattleComposeLines * kQvBattleCanvasMaxWidth * 3];
  uint8_t canvasSnap[kQvBattleComposeLines * kQvBattleCanvasMaxWidth * 3];
  uint8_t canvasIds[kQvBattleComposeLines * kQvBattleCanvasMaxWidth];
  int32_t canvasWidth, canvasMargin;
  int16_t lineBg1[kQvBattleComposeLines][2];
  uint8_t lineBorrowed[kQvBattleComposeLines];
  int32_t effectLinesRan;
  // The lines the built frame pass gave an effect (-1 when a slot stood in
  // for it): with none, the wide pass and the effect layer have nothing to do
  // and the effect-line picture is not taken.
  int32_t effectLinesShown;
  int32_t inFront, covered;  // the first foreground pass's counts
};

// The composition's planes (made on first use; null when memory runs out).
QvBattleComposed* QvBattleComposedGet();

// Families the composition calls that are built elsewhere, and the drawing
// a test puts in place of the built one. A null slot takes the built routine.
struct QvBattleComposeHooks {
  void* user;
  // The battle's objects in depth order (null: QvBattleDrawObjects).
  void (*drawObjects)(void* user, uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  // The clouds, the target bracket and the hands (null: QvBattleDrawClouds,
  // QvBattleDrawBracket, QvBattleDrawHands).
  void (*drawClouds)(void* user, uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  void (*drawBracket)(void* user, uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  void (*drawHands)(void* user, uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
  // The line effects over the frame, with the BG1 ids (null: QvBfxLinesRaster).
  void (*linesRaster)(void* user, uint8_t* frame, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                      QvBattleContext* ctx);
  // The effect layer over the frame, then its objects (null: QvBfxLayerComposite,
  // QvBfxObjectsDraw).
  void (*layerComposite)(void* user, uint8_t* frame, int32_t width, int32_t lines, const uint8_t* linesPicture,
                         const uint8_t* ids, const uint8_t* maskPlane);
  int64_t (*objectsDraw)(void* user, uint8_t* frame, int32_t width, int32_t lines, const uint8_t* maskPlane,
                         QvBattleContext* ctx);
  // The message window inside its lowered band (null: QvBattleDrawMsgBox).
  void (*drawMsgBox)(void* user, uint8_t* frame, QvBattleContext* ctx, const void* arg, const uint8_t* rom);
};
// Copies the slots (null clears them).
void QvBattleComposeHooksSet(const QvBattleComposeHooks* hooks);

// The white flash: each channel c becomes c + (255 - c) x level x 28 /
// (scale x 100), at most 255 (no change for level 0 or less; scale 0 or less
// reads as 15). The frame is width x lines RGB.
void QvBattleFlash(uint8_t* frame, int32_t width, int32_t lines, int32_t level, int32_t scale);

// The battle over the field into the 256 x 224 frame. columns x rows bound
// the foreground passes (the picture's width and height).
void QvBattleHostCompose(const QvBattleComposeRun* run, QvFieldScene* fs, uint8_t* frame, int32_t columns,
                         int32_t rows);

// The presented wide frame of a battle: the canvas (its width b) with the
// 256-column frame at the view margin. The frame and the canvas already carry
// the battle's brightness (0-15); with the view off centre, the final
// picture's pixels put in at the view margin are scaled by it, and the
// frame's own overlays go in at the centred margin. Lines 211-223 are
// cleared with blankBottom. The width written (0 when there is no canvas or
// out is null).
int32_t QvBattleWideFrame(uint8_t* out, const uint8_t* frame, int32_t brightness, int32_t blankBottom);

// Test-only: forgets the hooks, the notes, the planes and the switches.
void QvBattleComposeTestReset();
