// The field objects' part of the field picture's sprite step, drawn from
// the program's sprite sheets: each object's frame for this frame, the draw
// list (the stencil pass's entries, the host-driven lead) in the game's
// drawing order, the objects that stand in the side margins of a wide frame,
// and the list drawn. The game's own OAM is drawn after this by the picture.
//
// Everything works on the drawing's record (render/field_draw.h), which the
// run record embeds: the picture fills its drawing fields (scene, frame,
// coverage, camera, motion record, view) before the pass.
#pragma once

#include <cstdint>

struct QvFieldDraw;

// Every object's frame of this frame into the run record's object frames (-1
// none) and the four sprite counters cleared. With frame-legs the game's
// last upload names the frame; the lead, objects without an upload and runs
// without frame-legs take the host animation step over the sprite's blob
// (written back to $0F01+2n without frame-legs).
// With QV_POSALL set, each object's line "POS f%d obj%d ..." goes to standard
// error first.
void QvFieldObjectFramesChoose(QvFieldDraw* run);

// Appends the lead (-1) when the host draws it: without a field state, or
// when the state found its lead and has fewer than two objects or does not
// show it.
void QvFieldDrawListLeadAppend(QvFieldDraw* run);

// The game's drawing order: with frame-legs, a field state and two or more
// entries (and QV_DRAWLIST not starting with "0") the sort keys come from the
// priority lists' walk and objects in no list are dropped; a malformed walk
// keeps the keys. Then a stable sort by layer, then key. `location` is for
// the trace lines.
void QvFieldDrawListOrder(QvFieldDraw* run, int32_t location);

// The objects the game leaves out of its 256-column view drawn in the side
// margins of a wide frame of `width` columns whose view starts at column
// `margin`. Nothing at 256 columns or without a field state.
void QvFieldMarginObjectsDraw(QvFieldDraw* run, int32_t width, int32_t margin);

// QV_WIDEPOP ("1", or "2" adding every 60th frame's "side-only" lines; 0 or
// unset is off), after the margins of a wide frame with a field state: on
// standard output, each object that appears, jumps or vanishes more than 12
// columns beside the view, while the picture is steady (full brightness,
// the smaller of the script's and the run's `drawBrightness`, now and last
// frame; the same `location`; the frame after the last one traced).
void QvFieldWidePopTrace(QvFieldDraw* run, int32_t width, int32_t margin, int32_t location);

// The whole pass in the picture's order: frames, stencil listing, the lead,
// the order, the margins and their QV_WIDEPOP trace (for wide frames outside
// battles) and the list drawn.
void QvFieldObjectPass(QvFieldDraw* run, int32_t width, int32_t margin, int battle, int32_t location);

// Test-only: QV_POSALL and QV_WIDEPOP are read again at the next use.
void QvFieldObjectPassTestReset();
