// Field objects drawn from the program's sprite sheets (asset kind 15) rather
// than the game's OAM: the draw list and its stencil entries, one object's
// sprite with the game's palettes, the host-driven lead, and the stencil
// pixels that register low-priority objects in the motion record.
//
// The list, its counters and the buffers live in the drawing's record
// (render/field_draw.h), which the run record embeds; the field picture fills
// the frame, camera, view and per-object frames before the calls.
#pragma once

#include <cstdint>

struct QvAssetContainer;
struct QvSpriteView;
struct QvFieldDraw;
struct QvFieldState;

// The debug switches of the sprite-sheet drawing, read once at start-up.
struct QvFieldSpritesDebug {
  int32_t read;
  const char* stenDx;  // QV_STENDX: stencil pixel x shift (default 0)
  const char* stenDy;  // QV_STENDY: stencil pixel y shift (default 1)
  const char* stenViz;  // QV_STENVIZ: stencil pixels painted magenta
  const char* pDbg;     // QV_PDBG: the lead's entry
  const char* actDbg;   // QV_ACTDBG: the lead's priority and visibility changes
  const char* drawDbg;  // QV_DRAWDBG: every ordinary entry
  const char* noNpc;    // QV_NONPC: no field objects listed
  const char* hideObj;  // QV_HIDEOBJ: one object left out
  const char* stenDbg;  // QV_STENDBG: every stencil entry
  const char* drawList;     // QV_DRAWLIST: "0..." keeps the plain y order
  const char* drawListDbg;  // QV_DRAWLISTDBG: objects dropped from the list
  int32_t dx, dy;   // the shifts as integers
  int32_t hidden;   // the hidden object, -1 none
};
// The record, read from the environment on the first call.
const QvFieldSpritesDebug* QvFieldSpritesDebugRead();
// 1 when a switch of the record is set and not empty.
int QvFieldSpritesDebugOn(const char* value);

// The sprite layer of a priority byte ($0F80+2n): 0 with bit 2 set, 2 with
// only bit 3 set, else 1.
int32_t QvFieldPrioLayer(int32_t prio);

// While blocked, sheet drawing draws nothing (the run driver's switch).
void QvFieldSheetDrawBlock(int on);

// Draws frame `frame` of sprite `sprite`'s sheet with its foot at frame pixel
// (x, y): the canvas (272 x 272) and palette (48 bytes) are work areas. The
// palette is the slot palette when given (16 BGR555 words), else the sheet's
// own with the override colours from `overrideFirst` and the colour cycle
// (cycleFirst >= 0, length cycleLenMinus1 + 1 between 2 and 16 - cycleFirst)
// turned by cycleStep. The pixels drawn; 0 for a negative sprite, a sheet
// that is missing or does not decode, or while blocked.
int32_t QvFieldSpriteDraw(const QvAssetContainer* assets, uint8_t* frame, uint8_t* canvas, uint8_t* palette,
                          int32_t sprite, int32_t frameNo, int32_t x, int32_t y, uint8_t* coverage,
                          int32_t bottomLayer, int32_t topLayer, int32_t cycleFirst, int32_t cycleLenMinus1,
                          int32_t cycleStep, int32_t overrideFirst, int32_t overrideCount, const uint16_t* overrides,
                          int occlusion, uint8_t* perPixel, const uint16_t* slotPalette, const QvSpriteView* view);

// The field state the drawing reads: the drawn scene's, else the run's.
QvFieldState* QvFieldSpritesState(const QvFieldDraw* run);

// Starts the draw list with the field objects: ordinary entries for objects
// whose priority halves reach $20 (or whose sheet is of mode 3), stencil
// entries for the rest.
void QvFieldStencilDraw(QvFieldDraw* run);
// Draws the list in order (the field picture appends the lead and sorts it
// first).
void QvFieldSpritesDraw(QvFieldDraw* run);

// Test-only: the debug record read again, the blocking and the lead's trace
// memory forgotten.
void QvFieldSpritesTestReset();
