// The picture unit: a register-level model of the console's picture
// processor. The cut-scene stages draw the way the game's own code does, by
// writing the picture registers $2100-$213F, by DMA from the work RAM into
// video, colour and sprite memory, and by HDMA tables that rewrite registers
// line by line; the unit takes those writes and renders the 256 x 224 picture
// (with side columns for widescreen) line by line.
//
// Unmodelled accesses print one "seqpic: " line a run to standard error and
// are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvPicState;
struct QvPicFrameRecord;
struct QvWram;

// The margin callback of the side columns: (state, code, in/out value, y,
// priority). Code -1 once per frame (set-up), -2 once per line with the line
// in the value, 0-3 for a BG1-BG4 pixel outside 0-255 in BG modes 0-4 with
// its layer X in the value (the callback may move it). A result of 0 or more
// is the pixel: a colour index, or above $FFFF a direct RGB (bits 0-4 red,
// 5-9 green, 10-14 blue); a negative result leaves the pixel to the layer.
using QvPicMarginFn = int32_t (*)(QvPicState* state, int32_t code, int32_t* value, int32_t y, int32_t priority);

// One HDMA channel as the game set it up ($43x0-$43x4, $43x7).
struct QvPicHdmaChannel {
  uint8_t control;       // $43x0: bits 0-2 pattern, bit 6 indirect
  uint8_t reg;           // $43x1: the register, $21xx
  uint16_t table;        // $43x2-$43x3
  uint8_t tableBank;     // $43x4
  uint8_t indirectBank;  // $43x7
};
static_assert(sizeof(QvPicHdmaChannel) == 6);

// What a line's register writes left: taken after a line's decode, restored
// by the row workers and the in-between frames (all but the OAM address).
struct QvPicLineSnapshot {
  uint8_t regs[64];
  uint16_t bgH[4];
  uint16_t bgV[4];
  int16_t m7[4];  // A, B, C, D
  uint16_t m7X, m7Y;
  uint16_t m7H, m7V;
  uint8_t fixed[3];  // red, green, blue
  uint8_t mosaicStart;
  uint8_t oamAddr;
};

// The widescreen side columns of a stage picture (set by the sequence glue).
struct QvPicSideColumns {
  int32_t perSide;      // columns per side, 0 = none
  uint8_t marginMode;   // layers (bit 0 BG1 ... bit 3 BG4, bit 4 OBJ) not drawn in the side columns
  uint8_t marginValue;  // BG modes (a mask) in which the margin mode applies; 0 = all
  QvPicMarginFn margin;
  // Rows of 256 + 2 x perSide RGB pixels, 224 rows; x = -c..-1 at x + c and
  // x = 256..255 + c at x + c (the middle 256 are the frame's).
  uint8_t* buffer;
};

struct QvPicState {
  // ---- The core: what QvPicReset clears, the row workers and the
  // in-between frames copy ----
  uint16_t vram[32768];  // word-addressed
  uint16_t cgram[256];   // 5 bits each of red (0-4), green (5-9), blue (10-14)
  uint8_t oamLow[512];   // per sprite: x low, y, tile, attributes
  uint8_t oamHigh[32];   // 2 bits per sprite: x bit 8, size
  // The last byte written to each of $2100-$213F (OAMDATA, the scroll and
  // mode-7 registers, the data ports and COLDATA live below).
  uint8_t regs[64];
  uint16_t bgH[4];  // BG1-BG4 horizontal offsets, 10 bits
  uint16_t bgV[4];
  uint8_t scrollLatch;  // the previous byte written to any BG scroll register
  uint8_t hScrollLatch; // the previous byte written to a horizontal one
  int16_t m7[4];        // A, B, C, D
  uint16_t m7X, m7Y;    // centre, 13 bits
  uint16_t m7H, m7V;    // offsets, 13 bits
  uint8_t m7Latch;      // the previous byte written to $210D, $210E or $211B-$2120
  uint8_t fixed[3];     // red, green, blue, 5 bits (COLDATA)
  uint8_t mosaicStart;  // 1 at a reset and every frame start; the line of an HDMA write to MOSAIC
  // OAM address.
  uint8_t oamAddr;         // the current word-pair address
  uint8_t oamAddrWritten;  // the address as written
  uint8_t oamHighSelect;   // the high table is addressed
  uint8_t oamAddhBit0;     // OAMADDH bit 0
  uint8_t oamToggle;       // byte toggle
  uint8_t oamLatch;        // low-byte latch
  // Sprite flags.
  uint8_t rangeOver;  // a 33rd sprite on a line
  uint8_t timeOver;   // a 35th sprite tile on a line
  uint8_t lastRead;
  // ---- Behind the core: neither cleared by the reset nor copied ----
  QvPicHdmaChannel hdma[8];
  uint8_t hdmaEnable;  // $420C
  uint16_t vramPort;   // VRAM word address for data-port writes
  uint8_t vmain;       // the increment mode for data-port writes
  uint8_t cgramPort;   // CGRAM word address for CGRAM DMA
  uint16_t pad;        // this frame's pad word (console layout)
  uint8_t stage[2];    // the stage pictures' own
  QvPicSideColumns side;
  // Attached for in-between frames: the frame loop fills it while attached.
  QvPicFrameRecord* record;
};

// The core's extent: everything up to and including the sprite flags.
inline constexpr size_t kQvPicCoreBytes = offsetof(QvPicState, lastRead) + 1;
static_assert(offsetof(QvPicState, cgram) == 0x10000);
static_assert(offsetof(QvPicState, oamLow) == 0x10200);
static_assert(offsetof(QvPicState, oamHigh) == 0x10400);
static_assert(offsetof(QvPicState, regs) == 0x10420);

// A game frame as the unit drew it, for the pictures between game frames.
struct QvPicFrameRecord {
  int32_t drawn;          // 1 when the frame was rendered into a picture
  int32_t perSide;        // the side columns at that frame
  int32_t marginMode;
  int32_t marginValue;
  int32_t marginActive;   // 1 when a margin callback was set with side columns
  QvPicLineSnapshot lines[224];  // lines 1-224
  uint8_t oamLow[512];    // the OAM at the end of the frame
  uint8_t oamHigh[32];
};

// Clears the core, then INIDISP = $80 and the mosaic start line = 1.
void QvPicReset(QvPicState* s);

// One write to $2100 + (reg AND $3F); line: the line of an HDMA write (0
// otherwise).
void QvPicWriteReg(QvPicState* s, uint32_t reg, uint8_t value, int32_t line);

// $2138 (OAM data) and $213E; any other register reads 0 with one line a run.
uint8_t QvPicReadReg(QvPicState* s, uint32_t reg);

// One general DMA channel run from the work RAM (the source address AND
// $1FFFF) to $2100 + reg: control bits 0-2 the pattern, bit 3 a fixed
// source, bit 4 a decrementing source.
void QvPicDma(QvPicState* s, const QvWram* w, uint8_t control, uint8_t reg, uint32_t source, uint32_t length);

// One byte to the VRAM data port (high 0: the low byte, 1: the high byte).
void QvPicVramWrite(QvPicState* s, int high, uint8_t value);

// DMA from VRAM into the work RAM through the read port at the port
// address: count low bytes, or low and high bytes alternately.
void QvPicVramRead(QvPicState* s, QvWram* w, uint32_t address, uint32_t count);
void QvPicVramReadWords(QvPicState* s, QvWram* w, uint32_t address, uint32_t count);

// Reads a byte of HDMA table memory at a 24-bit address.
using QvPicReadFn = uint8_t (*)(const QvWram* w, uint32_t address);

// Renders the 224 lines into frame (256 x 224 RGB, 768 bytes a row; null:
// the lines still run, into a scratch row) with the HDMA channels and mask
// given; read null runs no HDMA.
void QvPicRenderFrame(QvPicState* s, const QvPicHdmaChannel* channels, uint8_t enable, QvPicReadFn read,
                      const QvWram* w, uint8_t* frame);

// QvPicRenderFrame with the state's own channels and mask, the tables read
// from the work RAM (the address AND $1FFFF).
void QvPicRender(QvPicState* s, const QvWram* w, uint8_t* frame);
