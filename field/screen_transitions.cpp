/*
 * Shapes the visible field by writing window register shadows in work RAM and rebuilding a table
 * of window edges. QvFieldTransitionStep picks an effect by mode; the effects built here keep
 * their progress in work RAM, with $0139 cleared when one ends. The location-change iris runs
 * apart, on a process-wide state and the $1DFF countdown: QvFieldChangeIrisStart comes first, then
 * one QvFieldChangeIrisTick a frame until it returns 1. Each draw loads the shape and table
 * address into the direct page before it calls the table builder.
 */
#include "field/screen_transitions.h"

#include <initializer_list>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/layer_scroll.h"
#include "field/scripted_wipe.h"
#include "field/window_shapes.h"
#include "field/wram.h"

// The location-change iris state (0 idle, 1-6).
static int32_t qvFieldIrisState = 0;

int32_t QvFieldIrisStateGet() { return qvFieldIrisState; }
// Nothing is range-checked: a non-zero value counts as running, and one outside 1-5 makes the next
// step clear the state and report the end.
void QvFieldIrisStateSet(int32_t state) { qvFieldIrisState = state; }

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }
static void Poke(QvWram* w, uint32_t addr, uint32_t v) { QvWramWrite8(w, addr, v); }

static bool RunAhead() { return QvFieldEngineGet()->runAhead != 0; }

// The buffer of $0153 as the circle builder's table address DP $56/$58.
static void CircleTableAddress(QvWram* w) {
  QvDpWrite16(w, 0x56, Ram(w, 0x7E0153) ? 0x17C8 : 0x1AC8);
  QvDpWrite8(w, 0x58, 0x7F);
}

// Window 1 and the colour window off, the shape table out of use.
static void WindowsOff(QvWram* w) {
  Poke(w, 0x7F1522, 0);
  Poke(w, 0x7F1523, 0);
  Poke(w, 0x7E0BD9, 0);
  Poke(w, 0x7E0BDA, 0);
  Poke(w, 0x7E0BDB, 0);
  // Only bit $20 is dropped, because the scripted wipe keeps its own in-progress bit, $80, in the
  // same byte.
  Poke(w, 0x7E0128, Ram(w, 0x7E0128) & ~0x20u);
}

// Window 1 as the colour window on both screens: colour maths only inside
// it (the colour iris and the polygon wipe).
static void ColourWindowOn(QvWram* w) {
  Poke(w, 0x7F1522, 0x17);
  Poke(w, 0x7F1523, 0x17);
  Poke(w, 0x7E0BD9, 0);
  Poke(w, 0x7E0BDA, 0);
  Poke(w, 0x7E0BDB, 0x20);
  Poke(w, 0x7E0BDE, 0x12);
}

// The centre ($013A, $013B) and radius $013C into DP $50-$54.
static void IrisCircle(QvWram* w) {
  QvDpWrite8(w, 0x50, Ram(w, 0x7E013A));
  QvDpWrite8(w, 0x52, Ram(w, 0x7E013B));
  QvDpWrite8(w, 0x54, Ram(w, 0x7E013C));
  Poke(w, 0x7E0128, Ram(w, 0x7E0128) | 0x20u);
}

void QvFieldIrisDraw(QvWram* w) {
  if (!w) return;
  Poke(w, 0x7F1522, 0x17);
  Poke(w, 0x7F1523, 0x17);
  Poke(w, 0x7E0BD9, 0x22);
  Poke(w, 0x7E0BDA, 0);
  Poke(w, 0x7E0BDB, 0);
  IrisCircle(w);
  CircleTableAddress(w);
  QvFieldCircleTableBuild(w, 0);
}

void QvFieldColourIrisDraw(QvWram* w) {
  if (!w) return;
  ColourWindowOn(w);
  IrisCircle(w);
  CircleTableAddress(w);
  QvFieldCircleTableBuild(w, 1);
}

void QvFieldColourIrisEnd(QvWram* w) {
  if (!w) return;
  Poke(w, 0x7E0139, 0);
  WindowsOff(w);
  Poke(w, 0x7E0BDE, 2);
  Poke(w, 0x7E0121, 0xE0);
  Poke(w, 0x7E0122, 0xE0);
}

// The open/close pair shared by both irises: opening grows the radius up to
// $013D (the frame that reaches it ends the mode and draws one step short),
// closing shrinks it to 0 and then ends.
static void IrisPair(QvWram* w, uint8_t opening, uint8_t closing, void (*draw)(QvWram*), void (*end)(QvWram*)) {
  const uint8_t mode = Ram(w, 0x7E0139);
  if (mode == opening) {
    // With a target of 5, a stored radius of 4 draws 4 and becomes 5. The next frame finds 5,
    // clears the mode, steps back to draw 4 again and leaves 5 stored.
    if (Ram(w, 0x7E013C) >= Ram(w, 0x7E013D)) {
      Poke(w, 0x7E0139, 0);
      Poke(w, 0x7E013C, Ram(w, 0x7E013C) - 1u);
    }
    draw(w);
    Poke(w, 0x7E013C, Ram(w, 0x7E013C) + 1u);
  } else if (mode == closing) {
    // From radius 1 this frame draws radius 0, and the windows go off one frame later, when the
    // stored radius is already 0.
    if (const uint8_t r = Ram(w, 0x7E013C)) {
      Poke(w, 0x7E013C, r - 1u);
      draw(w);
    } else {
      end(w);
    }
  }
}

static void IrisEnd(QvWram* w) {
  Poke(w, 0x7E0139, 0);
  WindowsOff(w);
}

void QvFieldIrisStep(QvWram* w) {
  if (!w) return;
  IrisPair(w, 1, 2, QvFieldIrisDraw, IrisEnd);
}

void QvFieldIrisStepState(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvFieldIrisStep(s->wram);
  // Read after the step, so the frame that ends the iris passes on 0 instead of the old mode.
  s->transitionRequest = Ram(s->wram, 0x7E0139);
}

void QvFieldColourIrisStep(QvWram* w) {
  if (!w) return;
  IrisPair(w, 4, 5, QvFieldColourIrisDraw, QvFieldColourIrisEnd);
}

void QvFieldSpotStep(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  // The mode is taken once, before anything is written, as it picks both the set-up here and the
  // follow-on mode at the end.
  const uint8_t a = Ram(w, 0x7E0139);
  Poke(w, 0x7F1522, 0x17);
  Poke(w, 0x7F1523, 0);
  uint8_t radius;
  if (a > 8) {
    // The wider set-up also windows BG3 and the sprites.
    Poke(w, 0x7E0BD9, 0x20);
    Poke(w, 0x7E0BDB, 0);
    Poke(w, 0x7E0BDA, 2);
    Poke(w, 0x7E0BDE, 0x22);
    Poke(w, 0x7E0BDF, 4);
    Poke(w, 0x7E0BE0, 4);
    Poke(w, 0x7E0BD7, 4);
    Poke(w, 0x7F1520, 4);
    Poke(w, 0x7E0BD8, 0x13);
    Poke(w, 0x7F1521, 0x13);
    QvWramWrite16(w, 0x7E1D8D, 0x0100);
    radius = 39;
  } else {
    Poke(w, 0x7E0BD9, 0);
    Poke(w, 0x7E0BDB, 0);
    Poke(w, 0x7E0BDA, 3);
    Poke(w, 0x7E0BDE, 0x22);
    QvWramWrite16(w, 0x7E1D8D, 0x0100);
    QvWramWrite16(w, 0x7E1D8F, 0xF01D);
    QvWramWrite16(w, 0x7E1D91, 0x01C0);
    radius = 41;
  }
  QvDpWrite8(w, 0x50, 0x7C);
  QvDpWrite8(w, 0x52, 6);
  QvDpWrite8(w, 0x54, radius);
  Poke(w, 0x7E0128, Ram(w, 0x7E0128) | 0x20u);
  CircleTableAddress(w);
  QvFieldCircleTableBuild(w, 0);
  // Modes 7 and 9 move on to 8 and 10, which draw the same spot once more and then clear the mode.
  Poke(w, 0x7E0139, a == 7 || a == 9 ? a + 1u : 0u);
}

void QvFieldPolyWipeStep(QvWram* w) {
  if (!w) return;
  // The test comes before the decrement, so a count of 2 draws three frames: at 2, at 1 and at 0.
  if (const uint8_t left = Ram(w, 0x7F1CE8)) {
    Poke(w, 0x7F1CE8, left - 1u);
  } else {
    // The last frame still draws; the x velocities stop.
    Poke(w, 0x7E0139, 0);
    for (uint32_t a : {0x7F1CF9u, 0x7F1CFDu, 0x7F1D01u, 0x7F1D05u}) QvWramWrite16(w, a, 0);
  }
  ColourWindowOn(w);
  // The pixel parts (high bytes) of the 8.8 vertex coordinates.
  for (uint32_t k = 0; k < 8; k++) Poke(w, 0x7E0360 + k, Ram(w, 0x7F1CEA + 2 * k));
  Poke(w, 0x7E0128, Ram(w, 0x7E0128) | 0x20u);
  // The polygon builder's table address goes to DP $50-$52, not to $56-$58 as for the circles.
  QvDpWrite16(w, 0x50, Ram(w, 0x7E0153) ? 0x17C8 : 0x1AC8);
  QvDpWrite8(w, 0x52, 0x7F);
  QvFieldPolyTableBuild(w);
  // Moving after the build means the first frame shows the starting vertices. Each sum wraps at 16
  // bits: $0180 plus a velocity of $0080 gives $0200, so the pixel part goes from 1 to 2.
  for (uint32_t k = 0; k < 8; k++) {
    const uint16_t v = QvWramRead16(w, 0x7F1CE9 + 2 * k);
    QvWramWrite16(w, 0x7F1CE9 + 2 * k, uint16_t(v + QvWramRead16(w, 0x7F1CF9 + 2 * k)));
  }
}

void QvFieldPolyWipeDispatch(QvFieldState* s, int mode) {
  if (!s || !s->wram) return;
  if (mode == 6) QvFieldPolyWipeStep(s->wram);
  else if (mode == 14) QvFieldColourIrisEnd(s->wram);
}

void QvFieldTransitionStep(QvFieldState* s, int mode) {
  if (!s || !s->wram) return;
  switch (mode) {
    case 1:
    case 2: QvFieldIrisStepState(s); break;
    case 4:
    case 5: QvFieldColourIrisStep(s->wram); break;
    case 7:
    case 8:
    case 9:
    case 10: QvFieldSpotStep(s); break;
    case 6:
    case 14: QvFieldPolyWipeDispatch(s, mode); break;
    // The wipe step checks $0139 itself and returns unless it is 3, so other modes landing here,
    // such as 0, 12 and 13, change nothing.
    default: QvFieldWipeStep(s); break;
  }
}

void QvFieldTransitionFrame(QvFieldState* s) {
  if (!s || !s->wram || RunAhead()) return;
  QvFieldHdmaFlip(s->wram);
  QvFieldPalAnimStep(s);
}

void QvFieldChangeIrisDraw(QvWram* w) {
  if (!w) return;
  // Only the radius is reloaded. The centre in DP $50 and $52 is stored once, when state 2 ends,
  // and has to last until the iris closes.
  QvDpWrite8(w, 0x54, Ram(w, 0x7E013C));
  CircleTableAddress(w);
  QvFieldCircleTableBuild(w, 0x80);
}

int QvFieldChangeIrisCountdown(QvWram* w) {
  if (!w) return 0;
  // The subtraction wraps in a byte, so a count of 0 becomes 255 and reads as still running. A
  // count of 32 gives 31 non-zero results and then 0.
  const uint8_t left = Ram(w, 0x7E1DFF) - 1u;
  Poke(w, 0x7E1DFF, left);
  return left != 0;
}

void QvFieldChangeIrisStart(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  const bool ahead = RunAhead();
  // A prediction skips the layer work here and the upload below, yet still sets the window
  // shadows, countdown and iris state, so the caller has to restore that state afterwards.
  if (!ahead) {
    QvFieldLayerRebuild(w, 0);
    QvFieldLayerOriginReset(s, 1);
    QvFieldLayerOriginReset(s, 2);
  }
  QvFieldTransitionFrame(s);
  Poke(w, 0x7E0146, 2);
  Poke(w, 0x7F1520, 0x13);
  Poke(w, 0x7F1522, 0x11);
  Poke(w, 0x7E1DFD, 0x11);
  Poke(w, 0x7F14F1, Ram(w, 0x7E1D7F));
  Poke(w, 0x7F1523, Ram(w, 0x7E1D7F));
  Poke(w, 0x7E1DFF, 32);
  qvFieldIrisState = 1;
  if (!ahead) {
    QvFieldTilemapUpload(w, 0x7E1D7E);
    Poke(w, 0x7F14F0, Ram(w, 0x7E1D7D) | 1u);
    s->holdClearPending = 1;
  }
}

int QvFieldChangeIrisStep(QvFieldState* s) {
  if (!s || !s->wram) return 0;
  QvWram* w = s->wram;
  auto radius = [w](int delta) { Poke(w, 0x7E013C, uint32_t(Ram(w, 0x7E013C) + delta)); };
  // One pass takes 106 steps: 1 in state 1, 32 in state 2, 20 opening, 32 held, 20 closing and 1
  // to report the end. In states 2-5 the circle is built before QvFieldTransitionFrame flips the
  // tables.
  switch (qvFieldIrisState) {
    case 1:
      QvFieldTransitionFrame(s);
      qvFieldIrisState = 2;
      return 0;
    case 2:
      if (!QvFieldChangeIrisCountdown(w)) {
        Poke(w, 0x7E0BD9, 0x22);
        Poke(w, 0x7E0BDA, 0);
        Poke(w, 0x7E0BDB, 0);
        QvDpWrite8(w, 0x50, 0x78);
        QvDpWrite8(w, 0x52, 0x20);
        Poke(w, 0x7E013C, 1);
        Poke(w, 0x7E0128, Ram(w, 0x7E0128) | 0x20u);
        Poke(w, 0x7E1DFF, 20);
        QvFieldChangeIrisDraw(w);
        // Radius 1 has just been drawn, so state 3 starts from 3.
        radius(2);
        qvFieldIrisState = 3;
      }
      QvFieldTransitionFrame(s);
      return 0;
    case 3:
      // Nineteen frames draw radii 3 to 39 in steps of 2; the twentieth draws 41 without growing
      // it, which is the size state 4 holds.
      if (QvFieldChangeIrisCountdown(w)) {
        QvFieldChangeIrisDraw(w);
        radius(2);
      } else {
        Poke(w, 0x7E1DFF, 32);
        QvFieldChangeIrisDraw(w);
        qvFieldIrisState = 4;
      }
      QvFieldTransitionFrame(s);
      return 0;
    case 4:
      if (QvFieldChangeIrisCountdown(w)) {
        QvFieldChangeIrisDraw(w);
      } else {
        Poke(w, 0x7E1DFF, 20);
        QvFieldChangeIrisDraw(w);
        // Shrinking here lets state 5 start at 39 instead of showing 41 again.
        radius(-2);
        qvFieldIrisState = 5;
      }
      QvFieldTransitionFrame(s);
      return 0;
    case 5:
      // The draws run from 39 down to 3, and the frame on which the count runs out switches the
      // windows off instead of drawing.
      if (QvFieldChangeIrisCountdown(w)) {
        QvFieldChangeIrisDraw(w);
        radius(-2);
      } else {
        Poke(w, 0x7E0139, 13);
        Poke(w, 0x7E1DFD, 0);
        WindowsOff(w);
        Poke(w, 0x7F14F1, Ram(w, 0x7E1D85) | Ram(w, 0x7E1D7F));
        qvFieldIrisState = 6;
      }
      QvFieldTransitionFrame(s);
      return 0;
    default:
      // Reached from state 6 one frame after the windows went off; returning to 0 also makes
      // QvFieldTransitionRunning report idle.
      qvFieldIrisState = 0;
      return 1;
  }
}

void QvFieldTransitionClear(void*, QvFieldState*) { qvFieldIrisState = 0; }

int QvFieldTransitionRunning(void*, const QvFieldState*) { return qvFieldIrisState != 0 ? 1 : 0; }

int QvFieldChangeIrisTick(void*, QvFieldState* s) {
  // The idle test keeps the step's default case from reporting an end for an iris that was not
  // started.
  if (qvFieldIrisState == 0 || !s || !s->wram) return -1;
  return QvFieldChangeIrisStep(s) ? 1 : 0;
}

void QvFieldChangeIrisStartHook(void*, QvFieldState* s) { QvFieldChangeIrisStart(s); }

void QvFieldTransitionStepHook(void*, QvFieldState* s, int mode) { QvFieldTransitionStep(s, mode); }
