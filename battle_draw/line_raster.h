// The battle's line effects over the composed field picture: the six line
// channels run line by line, the BG3 layer, the window masking and the colour
// maths of every effect line.
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvWram;

// A line's registers.
struct QvBfxLineRegs {
  uint8_t bgmode, mosaic;
  uint8_t bgsc[4];
  uint8_t tm, ts, tmw, tsw;
  uint8_t cgwsel, cgadsub;
  uint8_t fix[3];
  uint8_t window[4];
  uint16_t bg3x, bg3y;
  uint8_t latch;  // the scroll registers' shared previous byte
};

// The window selects and logic of the battle (W12SEL, W34SEL, WOBJSEL,
// WBGLOG, WOBJLOG).
struct QvBfxWindowSel {
  uint8_t w12, w34, wobj, bglog, objlog;
};

// The frame lines a lowered band exposes (224 bytes; null clears them).
void QvBfxBandLinesSet(const uint8_t* mask);

// The frame pass (RGB frame of width x lines) and the wide pass over the
// battle's canvas, whose column margin is the frame's column 0. Each gives
// the lines that took an effect (the frame pass's band lines filled from
// one count too); with none, the picture and the planes are as a frame
// without effects leaves them (no mode, cover or line entry).
int32_t QvBfxLinesRaster(uint8_t* frame, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                         const QvBattleContext* ctx);
int32_t QvBfxLinesRasterAlt(uint8_t* canvas, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                            const QvBattleContext* ctx, int32_t margin);
// The wide pass over the columns left of the margin and from margin + 256
// on only (all columns when the frame's do not lie inside the canvas), for a
// canvas whose frame columns the frame itself covers: those keep their pixels.
int32_t QvBfxLinesRasterAltSides(uint8_t* canvas, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                                 const QvBattleContext* ctx, int32_t margin);
// The lines of lines (at most 224) that the frame pass would give an effect,
// drawing and keeping nothing: 0 when the frame pass leaves the picture and
// the planes as a frame without effects.
int32_t QvBfxLinesEffectCount(const QvWram* w, const QvBattleContext* ctx, int32_t lines);
// A pass and a line of it; wide: 0 the frame pass, 1 the wide pass, 2 the
// wide pass off the frame's columns.
int32_t QvBfxLineScan(uint8_t* picture, int32_t width, int32_t lines, const uint8_t* ids, const QvWram* w,
                      const QvBattleContext* ctx, int32_t margin, int32_t wide);
void QvBfxLinePixels(uint8_t* picture, int32_t width, const uint8_t* ids, const QvBattleContext* ctx, int32_t margin,
                     int32_t wide, int32_t line, const QvBfxLineRegs* r);

// The BG3 pixel of the context's copy: its colour index (0 transparent).
int32_t QvBfxBg3Pixel(const QvBattleContext* ctx, int32_t x, int32_t y, uint8_t bg3sc, int32_t scrollX,
                      int32_t scrollY, int32_t tile16, int32_t* priority);
int32_t QvBfxBg3PixelIndex(const QvBattleContext* ctx, int32_t x, int32_t y, uint8_t bg3sc, int32_t scrollX,
                           int32_t scrollY, int32_t tile16);
// 1 when x lies inside the windows (logic 0 OR, 1 AND, 2 XOR, 3 XNOR).
int32_t QvBfxWindowTest(int32_t enable1, int32_t invert1, int32_t enable2, int32_t invert2, int32_t logic, int32_t x,
                        int32_t w1Left, int32_t w1Right, int32_t w2Left, int32_t w2Right);

// The cases in which only BG3 takes colour maths over another sub screen.
int32_t QvBfxMathDeferSame(const QvBfxLineRegs* r, const QvBfxWindowSel* s);
int32_t QvBfxMathDeferObj(const QvBfxLineRegs* r, const QvBfxWindowSel* s);
int32_t QvBfxMathDirectMain(const QvBfxLineRegs* r, const QvBfxWindowSel* s);
int32_t QvBfxMathDeferLayer(const QvBfxLineRegs* r, const QvBfxWindowSel* s);

// The fixed colour the next frame starts from.
const uint8_t* QvBfxFixKept();
// The selects of a context.
QvBfxWindowSel QvBfxWindowSelOf(const QvBattleContext* ctx);

// Tests: forgets the kept colour, the band lines and the trace switch.
void QvBfxLinesTestReset();
