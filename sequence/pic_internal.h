// Inside the picture unit: its once-a-run notes, the transfer patterns, the
// line context and the steps of the frame loop that its files share.
#pragma once

#include <cstdint>

#include "sequence/pic_state.h"

enum QvPicNoteKind : int {
  kQvPicNoteRead,      // a read of another register
  kQvPicNoteDataPort,  // a register write to a data port
  kQvPicNoteDma,       // a DMA to another register
  kQvPicNoteRemap,     // VMAIN's address remapping
  kQvPicNoteHires,     // SETINI's hires and interlace
  kQvPicNoteCount
};

// 1 the first time a kind is asked for in the run, 0 afterwards (one
// program-wide flag per kind).
int QvPicNoteOnce(QvPicNoteKind kind);

// The DMA and HDMA transfer patterns 0-7: a unit's length in bytes and the
// register offset of its byte k.
uint8_t QvPicPatternLength(uint8_t control);
uint8_t QvPicPatternOffset(uint8_t control, uint32_t k);

// What a line's registers decode to, made once on the calling thread and
// read-only while the row workers draw the line.
struct QvPicLine {
  uint8_t blank;        // INIDISP bit 7
  uint8_t channel[32];  // 5-bit channel -> 8-bit output at the line's brightness
  uint8_t mode;         // 0-7, 8 (mode 1 with BG3 priority), 9 (mode 7 with EXTBG)
  uint8_t bgMode;       // BGMODE bits 0-2
  uint8_t tile16[4];
  uint8_t mosaicOn;     // bits 0-3: BG1-BG4
  uint8_t mosaicSize;   // 1-16
  uint16_t mapBase[4];
  uint8_t mapWide[4], mapTall[4];
  uint16_t charBase[4];
  uint8_t m7sel;
  uint8_t tm, ts, tmw, tsw;
  // Per window user (BG1-BG4, OBJ, the colour window): bit 0 window 1
  // inverted, bit 1 window 1 on, bit 2 window 2 inverted, bit 3 window 2 on;
  // and the logic 0 OR, 1 AND, 2 XOR, 3 XNOR.
  uint8_t winSel[6];
  uint8_t winLogic[6];
  uint8_t winLeft[2], winRight[2];
  uint8_t cgwsel, cgadsub;
  // Mode 7: the line's start (X0, Y0).
  int32_t m7X0, m7Y0;
  // The sprites of the line: colour index (0 none) and priority per pixel.
  uint8_t objColour[256];
  uint8_t objPriority[256];
};

// Decodes line n (1-224) of the state into the line context; builds the
// sprite line for line n - 1 (setting the state's range-over and time-over
// flags).
void QvPicLineDecode(QvPicState* s, QvPicLine* line, int32_t n);

// Draws line n from its context: the 256 core pixels into row (768 bytes),
// and with side columns those of the side-column buffer's row n - 1.
void QvPicLineRender(QvPicState* s, const QvPicLine* line, int32_t n, uint8_t* row);

// One pixel of line n from its context: x may lie in the side columns (-c
// to -1 and 256 to 255 + c). What the line render gives at x, one pixel at a
// time.
void QvPicPixel(QvPicState* s, const QvPicLine* line, int32_t x, int32_t n, uint8_t* rgb);

// The register snapshot of a line, taken and restored (restoring keeps the
// OAM address).
void QvPicSnapshotTake(const QvPicState* s, QvPicLineSnapshot* out);
void QvPicSnapshotRestore(QvPicState* s, const QvPicLineSnapshot* in);

// Renders lines 1-224 from their contexts and snapshots on the row workers
// (the worker copies take the state's core and side columns): row n - 1 of
// frame for line n. The state itself is read-only meanwhile (but for the
// fallback without workers, which restores it to what it was).
void QvPicRowsRender(QvPicState* s, const QvPicLine* lines, const QvPicLineSnapshot* snaps, uint8_t* frame);

// Lets the wide margin fills read the unit's scrolls (installed at the set-up
// of every frame that has a margin callback).
void QvPicMarginHooksInstall();

// Test-only: at most limit worker copies are used (and made), as if the
// allocation of the others had failed; 64 restores the default.
void QvPicRowsTestCopyLimit(int limit);

// Test-only: every note kind may speak again.
void QvPicNotesTestReset();
