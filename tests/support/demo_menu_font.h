// The made-up demo's tile font (the container's kind-24 record): 256 tiles
// of 8 x 8 pixels, 2 bits a pixel in the console's planar layout. Code $A0 +
// g is the demo font's glyph g (A-Z, a-z, 0-9, then the marks), its top row
// on the tile's first, drawn in colour 3 over a shadow of colour 1 a pixel
// down and right; a glyph taller than the tile loses its last rows. The menu
// clock's separator is $2D and the capped figure's mark $2F.
// The battle HUD draws its text with this font (tiles 256-511 of its text
// layer are tile byte 0-255), so the font also holds the HUD's own tiles:
// the labels H, M and P ($64-$66), the gauge's cells ($67 empty up to $6F
// full, a pixel column more each), its caps ($5D, $5E), the mark after the
// HP ($5F, a slash) and the cursor's four quarters ($60-$63), their strokes
// in colour 1, the gauge's frame in 2. Nothing in it comes from the game.
//
//   QvTestContainerAdd(c, kQvTestKindTileFont, 0, QvTestDemoMenuFont());
#pragma once

#include <cstdint>
#include <vector>

// The 4,096 bytes of the font.
std::vector<uint8_t> QvTestDemoMenuFont();
