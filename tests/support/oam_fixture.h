// Sprite fixtures for tests: entries of the game's OAM shadow ($0700-$091F,
// or any 544-byte table), 4-bit sprite tiles in the video-memory image and
// sprite palettes in the palette copy. Nothing in them comes from the game.
//
//   uint8_t* oam = QvTestOamOf(w);
//   QvTestOamClear(oam);                              // every sprite parked
//   QvTestSpriteTileSolid(0, 1, 3);                   // table 0, tile 1: colour 3
//   QvTestOamPut(oam, 0, {.x = 40, .y = 19, .tile = 1});
#pragma once

#include <cstdint>

struct QvWram;

struct QvTestSprite {
  int32_t x = 0;       // -256 ... 255 (9 bits)
  uint8_t y = 0;       // the line above the first line
  uint8_t tile = 0;
  uint8_t palette = 0; // 0-7
  uint8_t priority = 0;
  bool large = false;  // 16 x 16
  bool hflip = false, vflip = false;
  bool table1 = false;
};

// The OAM shadow inside a work-RAM image.
uint8_t* QvTestOamOf(QvWram* w);
// Every entry at y = 240 (on no line), x = 0, small, tile 0.
void QvTestOamClear(uint8_t* oam);
void QvTestOamPut(uint8_t* oam, int n, const QvTestSprite& s);

// A 4-bit tile of the given name table in the program's video-memory image
// from 64 colour indices (row-major).
void QvTestSpriteTilePut(int table, int tile, const uint8_t pixels[64]);
void QvTestSpriteTileSolid(int table, int tile, uint8_t colour);
// A large sprite's four tiles (t, t + 1, t + 16, t + 17) of one colour each
// (top-left, top-right, bottom-left, bottom-right).
void QvTestSpriteLargeTiles(int table, int tile, const uint8_t colours[4]);

// Sprite palette p (0-7), colour c (0-15) as a console colour, in the
// palette copy and (when w is given) in the work RAM's $2200 copy it is taken
// from each frame.
void QvTestSpriteColour(QvWram* w, int palette, int colour, uint16_t bgr555);
// A console colour of 5-bit channels.
constexpr uint16_t QvTestBgr(int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); }
