/*
 * Builds the sprite scene in two halves that have to agree: an event script that loads sprite
 * record kQvTestObjSprite, and a ROM image holding that record with its graphics, assembly and
 * frame lists. Both openers first open a world on the scene's location, then write the sprite data
 * into its ROM and load the location again, so that the second load runs with the sprites present.
 * Work RAM is touched only after that reload, because the load would overwrite it. The frame
 * opener also prepares the picture, the VRAM sink and the palettes.
 */
#include "support/object_location.h"

#include "data/vram_sink.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/scene_builder.h"
#include "render/vram_image.h"
#include "support/oam_fixture.h"
#include "support/object_hooks.h"
#include "support/sprite_tables_rom.h"
#include "support/synthetic_script.h"

namespace {

constexpr int32_t kBank24 = 0x240000;
constexpr int kTiles = 32;   // graphics set 0
constexpr int kFrames = 8;   // assembly entries of set 0
constexpr int kStride = 40;  // bytes of a size-class-0 assembly entry
// Piece offsets (dx, dy) of every frame.
constexpr uint8_t kPieces[4][2] = {{0xF0, 0xE0}, {0x00, 0xE0}, {0xF0, 0xF0}, {0x00, 0xF0}};

// Each row of a tile repeats one colour, so a plane's byte is either $FF or 0. Planes 0 and 1
// interleave in the first 16 bytes, planes 2 and 3 in the last 16. Tile 4 has colour 5 (binary
// 0101): bytes 0, 2 to 14 and 16, 18 to 30 are $FF.
void GfxPut(QvTestRom& rom) {
  const int32_t at = QvTestRomAt(kQvTestObjGfx);
  for (int j = 0; j < kTiles; j++) {
    const int c = QvTestObjTileColour(j);
    for (int r = 0; r < 8; r++) {
      for (int plane = 0; plane < 4; plane++) {
        const int32_t byte = (plane < 2 ? 2 * r + plane : 16 + 2 * r + plane - 2);
        QvTestRomPut8(rom, at + 32 * j + byte, (c >> plane) & 1 ? 0xFF : 0x00);
      }
    }
  }
}

// Staging tile t of a frame (0-7 the upper row, 8-15 the lower) belongs to
// piece (t mod 8) / 2.
void AsmPut(QvTestRom& rom) {
  const int32_t at = QvTestRomAt(kQvTestObjAsm);
  for (int k = 0; k < kFrames; k++) {
    const int32_t e = at + kStride * k;
    // Sixteen tile words fill bytes 0-31 and four offset pairs bytes 32-39, which makes the stride
    // of 40. For frame 2, staging tile 10 belongs to piece 1 and names tile 9. Eight frames of
    // four tiles use exactly the 32 tiles GfxPut draws.
    for (int t = 0; t < 16; t++) QvTestRomPut16(rom, e + 2 * t, uint16_t(QvTestObjTile(k, (t % 8) / 2)));
    for (int i = 0; i < 4; i++) {
      QvTestRomPut8(rom, e + 32 + 2 * i, kPieces[i][0]);
      QvTestRomPut8(rom, e + 33 + 2 * i, kPieces[i][1]);
    }
  }
}

// Every animation of every facing: 4 frame bytes ($FF ends) and 4 duration
// bytes (0 ends).
void FramesPut(QvTestRom& rom) {
  for (int a = 0; a < 16; a++) {
    uint8_t frames[4] = {0, 0xFF, 0xFF, 0xFF}, durations[4] = {8, 0, 0, 0};
    // The lists are shorter than four entries, so the $FF and 0 set above remain behind them as
    // terminators. A list of four would leave no room for one.
    if (a == 0) {
      for (size_t i = 0; i < kQvTestObjAnim0Frames.size(); i++) {
        frames[i] = kQvTestObjAnim0Frames[i];
        durations[i] = kQvTestObjAnim0Durations[i];
      }
    } else if (a == 1) {
      for (size_t i = 0; i < kQvTestObjAnim1Frames.size(); i++) {
        frames[i] = kQvTestObjAnim1Frames[i];
        durations[i] = kQvTestObjAnim1Durations[i];
      }
    }
    // Sixteen animations of 4 bytes make the 64 bytes of a facing. Durations are written once per
    // animation, outside this loop, since the facings share them.
    for (int f = 0; f < 4; f++)
      for (int i = 0; i < 4; i++) QvTestRomPut8(rom, kBank24 + kQvTestObjFrames + 64 * f + 4 * a + i, frames[i]);
    for (int i = 0; i < 4; i++) QvTestRomPut8(rom, kBank24 + kQvTestObjDurations + 4 * a + i, durations[i]);
  }
}

void Append(QvTestScript& sc, const std::vector<uint8_t>& ops) { QvTestAppend(sc, ops); }

// The view the camera keeps over the map's corner (the load leaves it 0).
void ViewPut(QvWram* w) {
  QvWramWrite8(w, 0x7E1D0A, 0);
  QvWramWrite8(w, 0x7E1D0C, 32);
  QvWramWrite8(w, 0x7E1D0E, 0);
  QvWramWrite8(w, 0x7E1D10, 28);
}

}  // namespace

// Goes through QvColourToRgb instead of scaling here, so an expected colour gets that function's
// rounding. Colour 3 is $00DF: red 31, green 6, blue 0.
std::array<uint8_t, 3> QvTestObjColourRgb(int c) {
  std::array<uint8_t, 3> rgb{};
  QvColourToRgb(QvTestObjColour(c), rgb.data());
  return rgb;
}

// The order of the ops matters: $00 closes the init phase, and the final $B2 stops a run list that
// falls off its end from entering the next object's code. A default object at (4, 6) with no ops
// of its own becomes 81 09 8B 04 06 00 B2.
std::vector<uint8_t> QvTestObjSceneScript(const QvTestObjectScene& scene) {
  const int count = int(scene.objects.size());
  QvTestScript sc(count);
  for (int k = 0; k < count; k++) {
    const QvTestSceneObject& o = scene.objects[size_t(k)];
    sc.Func(k, 0);
    if (o.sprite) {
      sc.Ops({0x81, kQvTestObjSprite});
      sc.Ops({0x8B, o.x, o.y});
    }
    if (o.prio >= 0) sc.Ops({0x8E, uint8_t(o.prio)});
    if (o.hidden) sc.Ops({0x91});
    Append(sc, o.init);
    sc.Ops({0x00});
    Append(sc, o.run);
    sc.Ops({0xB2});
  }
  return sc.Bytes();
}

QvTestFieldLocation QvTestObjLocation(const QvTestObjectScene& scene) {
  QvTestFieldLocation loc = QvTestFieldFrameLocation();
  loc.script = QvTestObjSceneScript(scene);
  loc.move_tables.clear();
  for (const auto& cell : scene.solid) {
    const int x = cell[0], y = cell[1];
    // Cells outside the map are dropped without a message. Plane A is stored row by row: with a
    // width of 16, cell (3, 2) is byte 35.
    if (x >= 0 && y >= 0 && x < loc.collision_width && y < loc.collision_height)
      loc.plane_a[size_t(y * loc.collision_width + x)] = 1;
  }
  return loc;
}

void QvTestObjSpritesPut(QvTestRom& rom) {
  const QvTestSpriteTables t;
  QvTestSpriteTablesPut(rom, t);
  QvTestSpriteGfxPut(rom, t, 0, kQvTestObjGfx);
  QvTestSpriteAsmPut(rom, t, 0, kQvTestObjAsm);
  QvTestSpriteFramesPut(rom, t, 0, kQvTestObjFrames, kQvTestObjFrames + 256, kQvTestObjDurations);
  QvTestSpriteRecordPut(rom, kQvTestObjSprite, {0, 0, 0, 0, 0});
  // The record's palette 0 at $24:0000: colours 1-12, which an object's
  // palette slot takes when it appears.
  for (int c = 1; c <= 12; c++) QvTestRomPut16(rom, 0x240000 + 2 * (c - 1), QvTestObjColour(c));
  GfxPut(rom);
  AsmPut(rom);
  FramesPut(rom);
  QvTestBitReversePut(rom);
  for (int i = 0; i < 256; i++) QvTestRomPut8(rom, 0xFE00 + i, 0);
}

std::unique_ptr<QvTestFieldWorld> QvTestObjWorldLoad(const QvTestObjectScene& scene) {
  const QvTestFieldLocation loc = QvTestObjLocation(scene);
  auto world = QvTestFieldWorldOpen(loc);
  QvTestObjSpritesPut(world->rom);  // in place: the registered image stays where it is
  QvTestFieldWorldReload(*world, loc.location);
  // State() may be null after the reload; the world is then returned without a view, and the
  // caller has to check it.
  if (world->State()) ViewPut(world->State()->wram);
  return world;
}

std::unique_ptr<QvTestFieldFrame> QvTestObjFrameOpen(const QvTestObjectScene& scene) {
  const QvTestFieldLocation loc = QvTestObjLocation(scene);
  auto ff = std::make_unique<QvTestFieldFrame>();
  if (!QvFieldPictureInit(&ff->picture) || !QvPresenterHeadlessInit(&ff->headless)) return nullptr;
  ff->sink = QvPresenterHeadlessSink(&ff->headless);
  ff->world = QvTestFieldWorldOpen(loc);
  QvTestObjSpritesPut(ff->world->rom);
  // The render reset and the sink come before the reload, so that what the load sends to VRAM
  // reaches the renderer's image.
  QvTestRenderReset();
  QvRenderVramSinkInstall();
  QvRenderVramWramSet(QvWramGet());
  QvTestFieldWorldReload(*ff->world, loc.location);
  QvWram* w = QvWramGet();
  for (int i = 0; i < 128; i++) {
    const std::array<uint8_t, 3> c = QvTestStandardColour5(i);
    // Packs three 5-bit parts with red lowest: (1, 2, 3) becomes 1 + 64 + 3072 = $0C41.
    QvWramWrite16(w, 0x7E2200 + 2 * uint32_t(i), uint32_t(c[0] | (c[1] << 5) | (c[2] << 10)));
  }
  // Colours 13-15 come only from here, as the sprite record's own palette stops at 12, yet the
  // tiles use all fifteen.
  for (int c = 1; c < 16; c++) QvTestSpriteColour(w, 0, c, QvTestObjColour(c));
  QvWramWrite8(w, 0x7E0BD7, 0x17);
  QvWramWrite8(w, 0x7F1520, 0x17);
  QvWramWrite8(w, 0x7F1521, 0x00);
  QvTestOamClear(QvTestOamOf(w));
  ViewPut(w);
  return ff;
}
