// The battle's two windows drawn into the frame by renderers of their own:
// the HUD panel (48 lines: party names, HP and gauges, from the HUD
// snapshot's 15 rows of tile words) and the message window strip (24 lines:
// action names and battle messages, through the window template). Both read
// the game's tiles, palettes, scroll words and per-line colour maths from the
// work RAM, plot only inside their band and mark the lines they cover in the
// composition's HUD line marks (offset by the current band shift).
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvBattleHudSnap;
struct QvWram;

inline constexpr int32_t kQvBattleHudPanelLines = 48;
inline constexpr int32_t kQvBattleMsgStripLines = 24;
// The HUD font: tiles 256-511 of the text layer, 2 bits a pixel.
inline constexpr int32_t kQvBattleHudFontTiles = 256;
inline constexpr int32_t kQvBattleHudFontBytes = kQvBattleHudFontTiles * 16;

// The band tops by $CA22 bit 0: set puts the panel at 160 and the message
// strip at 8, clear the panel at 8 and the strip at 184.
int32_t QvBattleHudPanelTop(const QvWram* w);
int32_t QvBattleMsgStripTop(const QvWram* w);

// The HUD panel into the 256 x 224 frame, inside the HUD window's lines of
// the window table at $C867. A null snapshot is built from the work RAM into
// a process-wide one; nothing is drawn without either, or without an open
// window entry. The text layer needs the HUD font, the frame layer the
// border tiles of the ROM.
void QvBattleDrawHudPanel(uint8_t* frame, const QvWram* w, const QvBattleHudSnap* snap);

// The message window strip when one is open: with the context's own copy of
// the message tiles at the window table's line outside the HUD band, else
// while $CCEC is 16 at 8 or 184 by the band placement. rom is the program's
// image (its length is the image's; any other non-null pointer is read as a
// whole 4 MB dump). The message argument is the run's and is not read.
void QvBattleDrawMsgBox(uint8_t* frame, const QvBattleContext* ctx, const void* arg, const uint8_t* rom);

// Writes an ASCII name into name slot 0-7 of the game's name table ($2C23 +
// 6 slot): up to 5 characters in the game's text codes, then a 0 byte.
// Other slots, a null image or a null name change nothing.
void QvBattleNameStore(QvWram* w, int32_t slot, const char* name);

// The HUD font the panel's text layer draws (kQvBattleHudFontBytes bytes,
// kept by pointer; null: none, the text layer is not drawn).
void QvBattleHudFontSet(const uint8_t* tiles);
const uint8_t* QvBattleHudFont();

// ---- Shared by the two windows ----

// The first $BE9B entry of the window table at $C867 (3-byte entries, at
// most 10, ended by a count of 0) whose lines overlap the 48-line HUD panel
// band at panelTop (overlap 1) or lie wholly outside it (overlap 0): 1 with
// its start line and line count, else 0.
int32_t QvBattleHudWindowEntry(const QvWram* w, int32_t panelTop, int32_t overlap, int32_t* start,
                               int32_t* count);

// One line's colour maths: the CGADSUB byte (bit 7 subtract, bit 6 half,
// bits 0-5 the layers: 1 BG1, 4 BG3, 32 backdrop) and the fixed colour.
struct QvBattleHudMath {
  uint8_t cgadsub;
  uint8_t r, g, b;  // 5-bit
};
// COLDATA: bits 5, 6, 7 set red, green, blue to the low 5 bits.
void QvBattleHudMathColdata(QvBattleHudMath* m, uint8_t coldata);
// A BGR555 colour of the given layer bit through the line's maths, written
// as 8-bit RGB.
void QvBattleHudMathApply(const QvBattleHudMath& m, uint16_t colour, uint8_t layer, uint8_t rgb[3]);

// The 20 border tiles of the window style ($2991 & 7) in the ROM (640
// bytes), or null when the image does not hold them.
const uint8_t* QvBattleHudBorderTiles(const QvWram* w, const uint8_t* rom, int32_t len);
// The border tile (0-19) of a tile number ($0F0-$0FF, $3FC-$3FF), else -1.
int32_t QvBattleHudBorderIndex(uint32_t tile);
// Row y of a 4-bit and a 2-bit tile as 8 pixels, left to right (mirrored
// with flipX).
void QvBattleHudRow4(const uint8_t* tile, int32_t y, bool flipX, uint8_t out[8]);
void QvBattleHudRow2(const uint8_t* tile, int32_t y, bool flipX, uint8_t out[8]);

// A line's 8-bit colours through its maths, each worked out on first use
// and kept while the maths stay: the frame layer's (palette x 16 + index,
// BG1), the text layer's (palette x 4 + index, BG3) and the backdrop's.
struct QvBattleHudColours {
  uint16_t colours[256];  // the colour buffer at $2200
  QvBattleHudMath m;
  uint8_t have[2][256];
  uint8_t rgb[2][256][3];
  uint8_t backdrop[3];
};
void QvBattleHudColoursInit(QvBattleHudColours* c, const QvWram* w);
void QvBattleHudColoursMath(QvBattleHudColours* c, const QvBattleHudMath& m);
inline const uint8_t* QvBattleHudFrameColour(QvBattleHudColours* c, int32_t i) {
  if (!c->have[0][i]) {
    QvBattleHudMathApply(c->m, c->colours[i], 1, c->rgb[0][i]);
    c->have[0][i] = 1;
  }
  return c->rgb[0][i];
}
inline const uint8_t* QvBattleHudTextColour(QvBattleHudColours* c, int32_t i) {
  if (!c->have[1][i]) {
    QvBattleHudMathApply(c->m, c->colours[i], 4, c->rgb[1][i]);
    c->have[1][i] = 1;
  }
  return c->rgb[1][i];
}
// Marks frame line y (before the band shift) in the HUD line marks.
void QvBattleHudLineMark(int32_t y);

// Test-only: forgets the font and the process-wide snapshot.
void QvBattleHudPanelTestReset();
