// Sprites into an RGB frame: the game's sprite table (OAM) drawn the way the
// console selects and orders sprites, and the blit of one decoded sprite
// canvas with its layer priority against the background, the BG window clip,
// the lines on which sprites are off and the blend behind a translucent
// layer.
//
// OAM as read: 128 entries of 4 bytes (x low 8 bits, y = the line above the
// first line, tile low 8 bits, attributes: bit 0 second name table, bits 1-3
// palette, bits 4-5 priority, bit 6 horizontal flip, bit 7 vertical flip),
// then 32 bytes of two bits a sprite (bit 0 x bit 8, bit 1 large). Small
// sprites are 8 x 8, large 16 x 16. Graphics are 4 bits a pixel in the
// video memory: name table 0 at byte 0, table 1 at byte 8,192, tile t at
// (t / 16) x 512 + (t mod 16) x 32 bytes; colour 0 is transparent; palettes
// are 16 colours from palette entry 128.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvMotionRecord;

inline constexpr int32_t kQvOamBytes = 544;
inline constexpr uint32_t kQvOamWram = 0x0700;   // the game's OAM copy, $0700-$091F
inline constexpr int32_t kQvSpriteCanvasStride = 272;
inline constexpr int32_t kQvSpriteLinesMax = 32;    // sprites a line
inline constexpr int32_t kQvSpriteSliversMax = 34;  // 8-pixel slivers a line

// What the sprite routines see of the background.
struct QvSpriteView {
  const uint8_t* picture;  // the base picture (RGB)
  int32_t pictureWidth, pictureHeight;
  int32_t cameraX, cameraY;  // world pixel of frame column 0 and line 0
  int32_t frameWidth, frameLines;
  // Per base-picture pixel the lowest sprite priority that it does not cover
  // (a sprite of lower priority is behind it); null: every pixel covers.
  const uint8_t* priority;
};

// Inclusive corners inside the canvas.
struct QvSpriteBox {
  int32_t x0, y0, x1, y1;
};

// Which field object built an OAM entry at the last OAM build: 1 and the
// object, or 0 when unknown. The field's OAM build answers unless another
// table is installed (null goes back to it).
struct QvSpriteOwnerHooks {
  void* user;
  int (*owner)(void* user, int32_t entry, int32_t* object);
};
void QvRenderSpriteOwnerHooksSet(const QvSpriteOwnerHooks* hooks);

// The battle renderer's tables for one QvRenderOam call: an OAM table (544
// bytes), a video-memory image (32,768 words) and a palette (256 BGR555
// colours), with the recorded-priority mode; the battle mode lasts until the
// clear.
void QvRenderOamInstall(const uint8_t* oam, const uint16_t* vram, const uint16_t* palette, int recorded_priority);
void QvRenderOamInstallClear();

// The lines on which sprites are off this frame (224 bytes, 1 = off); the
// field picture marks them.
uint8_t* QvRenderObjectOffLines();

// 0 when QV_OAMRENDER begins with "0", else 1 (read once).
int QvRenderOamEnabled();

// Draws the OAM; the number of sprite pixels drawn. x offset: the 256 view's
// first column in the frame; top line: added to every sprite's screen line.
int32_t QvRenderOam(const QvFieldState* state, uint8_t* target, uint8_t* coverage, int32_t x_offset,
                    int32_t top_line, int window_clip, const QvSpriteView* view, QvMotionRecord* motion);

// Blits the box of a canvas (colour indices, kQvSpriteCanvasStride a row)
// with its 16-colour RGB palette at screen (x, y) of canvas column and row 0.
// priority_map (same layout as the canvas) picks per pixel the priority (0),
// the second priority (1) or 2. The pixels drawn.
int32_t QvRenderSpriteBlit(uint8_t* target, const uint8_t* canvas, const QvSpriteBox* box, const uint8_t* palette,
                           const uint8_t* priority_map, int32_t priority, int32_t second_priority, int32_t x,
                           int32_t y, uint8_t* coverage, int window_clip, uint8_t* second_coverage,
                           const QvSpriteView* view);

// The sliver masks of the last line pass: 16 row bytes for entry n (bit 0
// left 8 pixels survive the line limits, bit 1 right 8).
const uint8_t* QvRenderSliverMasks(int32_t entry);
// The line pass alone over an OAM table.
void QvRenderOamLineLimits(const uint8_t* oam);

// Test-only: forgets the cached switch and the installs, clears the marks.
void QvSpriteRendererTestReset();
