// The layers' tilemap strips and the map region copies.
//
// Each background layer's tilemap in video memory is a ring of 64 x 32
// entries. When the camera crosses an 8-pixel column or row, the new edge is
// built in a staging buffer of bank $7E from the location's cell maps and
// sent into the ring: layer k's row strip at $C800 + $800k, its column strip
// at $C880 + $800k. Every word stored into $C800-$DFFF carries a strip mark:
// 1 when its cell lies outside the layer's bounds ($0BCB + 4k width, $0BCD +
// 4k height) and the map load did not write that cell, else 0. The staging
// change flags (vm_port_state.h) take the mark's complement. Transfers go out
// in runs of equal marks with the transfer kind 2 (marked) or 1 (not marked);
// the kind is process-wide and follows the renderer through a hook.
//
// Maps in bank $7E, position p = row x 256 + column: BG1 cells at $3000 + p,
// BG2 at $3040 + p, BG3 at $3080 + p, the cell property byte at $30C0 + p,
// further property tables at $7000 + p and $7040 + p. A cell is 8 bytes, four
// tile words (top-left, top-right, bottom-left, bottom-right): BG1 and BG2
// cells at $B000 + 8 x (cell + 256 b), b bit 0 (BG1) or bit 1 (BG2) of the
// property byte; BG3 cells at $C000 + 8 x cell.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr uint16_t kQvStripRowBuffer = 0xC800;     // + $800 k
inline constexpr uint16_t kQvStripColumnBuffer = 0xC880;  // + $800 k
inline constexpr uint16_t kQvStripLayerStride = 0x800;
inline constexpr int kQvStripMarkWords = 3072;            // $C800-$DFFF

// Transfer kinds of the map streams (the renderer's write kinds).
inline constexpr int32_t kQvStripKindNone = 0;
inline constexpr int32_t kQvStripKindPlain = 1;
inline constexpr int32_t kQvStripKindMarked = 2;

// ---- Strip state ----------------------------------------------------------

// The renderer's side of the transfer kind: set is called with every change.
struct QvFieldStripKindHook {
  void* user;
  void (*set)(void* user, int32_t kind);
};
void QvFieldStripKindHookSet(const QvFieldStripKindHook* hook);
void QvFieldStripKindSet(int32_t kind);
int32_t QvFieldStripKind();

// The strip marks of $C800-$DFFF, one a word (word i at $C800 + 2i).
const uint8_t* QvFieldStripMarks();
// With a null buffer the size of the strip state (marks and kind); else
// copies it into the buffer (save) or back (restore), for the run-ahead.
int32_t QvFieldStripStateBlock(void* buffer, int save);
// The same for the current strip: the cursor and the current mark.
int32_t QvFieldStripCursorBlock(void* buffer, int save);
// Test-only: marks, kind, cursor and hook back to their start.
void QvFieldStripTestReset();

// The current strip: where the next word goes, and the mark it gets.
void QvFieldStripBegin(uint16_t at);
uint16_t QvFieldStripCursor();
void QvFieldStripMarkSet(uint8_t mark);

// ---- Strip building -------------------------------------------------------

// Fills a layer's strip descriptors from its counter word a (low byte the
// ring's left column, high byte its top row) and tilemap word m; b-g are the
// addresses of the descriptor words: top-row destinations (3 words), row
// lengths (3), bottom-row destinations (3), left-column destinations (2),
// column lengths (2), right-column destinations (2).
void QvFieldStripAddrs(QvWram* w, uint16_t a, uint16_t m, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f,
                       uint16_t g);
// The row strip of layer k (0-2) at the top edge (top set) or the bottom
// edge, and its pending bit in $1D79 or $1D78. With separate, BG2 takes its
// own view set ($1D12-$1D18).
void QvFieldStripRow(QvWram* w, int layer, int top, int separate);
// The column strip at the left edge (left set) or the right edge, and its
// pending bit in $1D7B or $1D7A.
void QvFieldStripColumn(QvWram* w, int layer, int left, int separate);
// The cell loops: from the start column $1D58 and row $1D5A (8-pixel units),
// $1D5C cells into the current strip.
void QvFieldStripRowCells(QvWram* w, int layer);
void QvFieldStripColumnCells(QvWram* w, int layer);
// The address of the four tile words of layer k's cell at (row, column), and
// in *mark (may be null) the strip mark of its words. 0 for a layer outside
// 0-2.
uint16_t QvFieldStripCell(const QvWram* w, int layer, uint8_t row, uint8_t column, uint8_t* mark);
// Appends the word at a bank-$7E address to the current strip.
void QvFieldStripWord(QvWram* w, uint16_t address);

// A layer's whole visible map into the staging area from $C800: 4,096 bytes
// for a fixed BG2 or BG3 ($1D35 bits 1 and 2), else 2,048; 0 for a layer
// outside 0-2.
int32_t QvFieldLayerBuild(QvWram* w, int layer);

// ---- Strip transfers ------------------------------------------------------

// 1 when a video-memory sink has been installed (the plain fallback image
// does not count): without one nothing is sent.
int QvFieldStripSinkInstalled();
// Sends bytes of a built strip from the buffer at bank-$7E address offset to
// a video word address, in runs of equal marks.
void QvFieldStripSend(QvWram* w, uint16_t address, uint16_t offset, uint16_t bytes);
// A row strip at base + offset in its up to three parts (lengths and
// addresses: three words each at the given bank-$7E addresses).
void QvFieldStripSendRow(QvWram* w, uint16_t base, uint16_t offset, uint16_t lengths, uint16_t addresses);
// A column strip at base + offset in its two parts, word by word down a
// tilemap column (each word 32 words further on).
void QvFieldStripSendColumn(QvWram* w, uint16_t base, uint16_t offset, uint16_t lengths, uint16_t addresses);

// ---- Region copies --------------------------------------------------------

// The rectangle: $013E/$013F first column and row, $0140/$0141 last column
// and row, $0142/$0143 target column and row.
// The tile block copy chosen by the mask $0144 (nothing for 0).
void QvFieldRegionCopy(QvWram* w);
// The rectangle copied within the map at a bank-$7E base.
void QvFieldRegionCopyMap(QvWram* w, uint16_t base);
// The rectangle merged into the property map $30C0: target = (source AND
// keep) OR (target AND clear).
void QvFieldRegionMerge(QvWram* w, uint8_t keep, uint8_t clear);
