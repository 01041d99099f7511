// The naming screen: the full-screen 256 x 224 picture the run driver shows
// while the event script has a party member named. A grid of 80 letters from
// the ROM (8 rows of 10 game text codes at $FF:C9AC, drawn as tiles of the
// patched menu tile font), the member's portrait, the five-letter name being
// edited, two arrows over the current name position, a cursor over the
// current letter and an optional overlay picture. The input, the sounds and
// the writing of the name belong to the menus' naming mode and the run
// driver; this draws the picture from the state they give.
//
// Pictures of the asset container, taken once at start-up:
//   kind 22, 0-7  portrait of member 0-7: u8 width, u8 height, RGB pixels
//   kind 23, 0    letter cursor, 23, 1 arrow: the QvSheetPicture layout
//                 (u8 width, u8 height, cells of R, G, B and a drawn byte)
//   kind 25, 0    background: u16 width, u16 height, RGB pixels
//   kind 26, 0    overlay: u16 x, y, width, height, RGB pixels
// A missing or short picture leaves its part out (the background falls back
// to two panels).
#pragma once

#include <cstdint>

struct QvAssetContainer;
struct QvSheetPicture;

inline constexpr int32_t kQvNamingMembers = 8;
inline constexpr int32_t kQvNamingNameLength = 5;
inline constexpr int32_t kQvNamingGridRows = 8;
inline constexpr int32_t kQvNamingGridColumns = 10;
inline constexpr int32_t kQvNamingGridAt = 0x3FC9AC;  // $FF:C9AC
inline constexpr int32_t kQvNamingFrameBytes = 256 * 224 * 3;  // 172,032

// Takes the screen's pictures from the container (null or a container
// without them: none). The container must stay open while they are used.
void QvTextNamingAssetsLoad(const QvAssetContainer* c);

// The whole picture into a 256 x 224 RGB frame: member 0-7, the name as five
// ASCII bytes (0 or a blank: an empty position; null: no name), the name
// position 0-4 (more puts the arrows over the fifth letter), the cursor's
// grid row 0-7 and column 0-9 (a cursor outside the grid is not drawn), the
// brightness 0-16 (16 leaves the picture as drawn) and the overlay flag.
void QvTextNamingScreenDraw(uint8_t* frame, int32_t member, const uint8_t* name, int32_t position, int32_t row,
                            int32_t column, int32_t brightness, int32_t overlay);

// The game code drawn for an ASCII byte of a name: the first byte of the
// letter grid whose QvTextCodeToAscii equals it; 0 when none does.
uint8_t QvTextNameCharToCode(uint8_t ascii);

// One panel of the screen's fallback background at (x, y), w x h pixels:
// the window picture's texture and border stretched over it, or a vertical
// gradient without a window picture of more than 24 rows. Pixels only at
// columns 0-255 and rows 0-223.
void QvTextPanelDraw(uint8_t* frame, int32_t x, int32_t y, int32_t w, int32_t h);

// A QvSheetPicture-layout picture with its top-left at (x, y): cells with a
// nonzero fourth byte only, pixels only at columns 0-255 and rows 0-223. With
// flip the rows are drawn bottom first (upside down).
void QvRenderRgbaPictureDraw(uint8_t* frame, const QvSheetPicture* picture, int32_t x, int32_t y);
void QvRenderRgbaPictureDrawFlip(uint8_t* frame, const QvSheetPicture* picture, int32_t x, int32_t y, int flip);

// Test-only: no pictures taken, the panel's row averages forgotten.
void QvTextNamingTestReset();
