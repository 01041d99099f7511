// The battle's effect layer finished over the sprites: the line rasteriser
// leaves a mode code and a flag word per pixel where the result depends on
// the sprites, and the layer composite and the object colour maths finish
// those pixels once the sprites are drawn.
#pragma once

#include <cstdint>

struct QvBattleContext;

inline constexpr int32_t kQvBfxPlaneLines = 224;
inline constexpr int32_t kQvBfxPlaneColumns = 256;

// Pixel mode codes.
enum QvBfxPixelMode : uint8_t {
  kQvBfxModeNone = 0,
  kQvBfxModeFront = 1,      // an effect pixel in front of the sprites
  kQvBfxModeSameSub = 2,    // against the frame pixel, the backdrop taking the fixed colour
  kQvBfxModeObjSub = 3,     // against the sprite, else the fixed colour
  kQvBfxModeLayer1 = 4,     // against BG1's layer picture
  kQvBfxModeLayer2 = 5,     // against BG2's layer picture
  kQvBfxModeEffect = 6,     // a priority-0 sprite takes the effect colour
  kQvBfxModeEffectFix = 7,  // the effect colour with the fixed colour
  kQvBfxModeEffectObj = 8,  // the effect colour with the sprite's
};

// The flag word: the effect colour (bits 0-14), subtract (15), half (16) and
// the fixed colour (bits 17-31), five bits a channel, red lowest.
inline constexpr uint32_t kQvBfxFlagSubtract = 1u << 15;
inline constexpr uint32_t kQvBfxFlagHalf = 1u << 16;
inline uint32_t QvBfxFlagWord(const uint8_t c[3], bool subtract, bool half, const uint8_t fix[3]) {
  return uint32_t(c[0]) | uint32_t(c[1]) << 5 | uint32_t(c[2]) << 10 | (subtract ? kQvBfxFlagSubtract : 0) |
         (half ? kQvBfxFlagHalf : 0) | uint32_t(fix[0]) << 17 | uint32_t(fix[1]) << 22 | uint32_t(fix[2]) << 27;
}

// A line's registers as the line rasteriser kept them for the sprites.
struct QvBfxLineEntry {
  uint8_t valid;
  uint8_t cgwsel, cgadsub, ts, tsw, bg3sc;
  uint8_t bg3Tile16;  // BG3 tiles of 16 x 16
  uint8_t fix[3];     // red, green, blue, 0-31
  uint8_t window[4];  // W1 left, W1 right, W2 left, W2 right
  uint8_t bg3x[2], bg3y[2];
};
static_assert(sizeof(QvBfxLineEntry) == 18);

// The planes of one frame (process-wide).
struct QvBfxPlanes {
  uint8_t mode[kQvBfxPlaneLines * kQvBfxPlaneColumns];
  uint32_t flags[kQvBfxPlaneLines * kQvBfxPlaneColumns];
  QvBfxLineEntry lines[256];
  uint8_t cover[256 * 256];  // 1 where the effect uncovered a window-masked BG1/BG2 pixel
};
QvBfxPlanes* QvBfxPlanesGet();

// The extracted layer pictures (slot 1 BG1, 2 BG2; 256 x 224, 4 bytes a
// pixel: R, G, B, flags) and the object priority plane, or null.
inline constexpr uint8_t kQvBfxLayerDrew = 1, kQvBfxLayerPriority = 2, kQvBfxLayerMainBg = 4,
                         kQvBfxLayerForeground = 8, kQvBfxLayerIsBg1 = 16;
void QvBfxFrameBufferSet(int32_t slot, const uint8_t* picture);
const uint8_t* QvBfxFrameBuffer(int32_t slot);
void QvBfxMaskSet(const uint8_t* objectPlane);

// The mode codes over the frame (RGB, width and height 1-256) once the
// sprites are drawn: linesPicture is the frame as the line rasteriser left
// it, ids the BG1 main-plane ids, maskPlane the sprites' mask codes.
void QvBfxLayerComposite(uint8_t* frame, int32_t width, int32_t height, const uint8_t* linesPicture,
                         const uint8_t* ids, const uint8_t* maskPlane);
// The colour maths and clipping of the sprites on effect lines: the pixels
// changed.
int64_t QvBfxObjectsDraw(uint8_t* frame, int32_t width, int32_t height, const uint8_t* maskPlane,
                         const QvBattleContext* ctx);

// Tests: clears the planes and the registrations.
void QvBfxLayerTestReset();
