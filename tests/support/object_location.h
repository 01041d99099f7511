// A synthetic location whose objects show sprites: the field frame's
// location (QvTestFieldFrameLocation) with an event script made from a list
// of objects, collision cells of the test's own, the movement tables the
// engine builds itself, synthetic sprite tables in its ROM image and the view
// that the camera would keep. Nothing in it comes from the game.
//
//   QvTestSceneObject walker;
//   walker.x = 4;
//   walker.y = 6;
//   walker.run = {0x96, 0x05, 0x06};                // walk to tile (5, 6)
//   QvTestObjectScene scene;
//   scene.objects = {QvTestSceneObject{}, walker};
//   auto ff = QvTestObjFrameOpen(scene);           // loaded, ready to tick
//   QvFieldTick(ff->world->State());
//   QvTestFieldFrameCompose(*ff);
//
// Every object but one with sprite = false, in its init phase: op $81 loads
// sprite record kQvTestObjSprite (size class 0, graphics straight from the
// ROM), op $8B stands it on its tile, then op $8E (when prio >= 0), op $91
// (when hidden) and its own init ops; its run phase is its run ops and a halt
// ($B2). Objects start with the engine's defaults: speed 16, period 4 (the
// script runs one frame in four and a step lasts four frames), collision gate
// and probe on, priority byte $80.
//
// The sprite (four 16 x 16 pieces, 16 tiles a frame):
// - graphics set 0 at $D2:0000: tile j is solid colour 1 + j mod 15;
// - assembly set 0 at $D3:0000: piece i of frame k shows tile 4k + i; the
//   pieces stand at (-16, -32), (0, -32), (-16, -16) and (0, -16) from the
//   object's position;
// - frame set 0, the same for every facing: animation 0 shows frames 0, 1, 2
//   for 3, 5 and 2 frames (the duration list entries 0-2), animation 1 (the
//   slow walk) frames 3 and 4 for 4 frames each, every other animation frame
//   0 for 8 frames.
// Palette 0's colour c (1-15) is QvTestObjColour(c); the sprite record's
// palette at $24:0000 holds colours 1-12 the same way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/field_frame.h"
#include "support/synthetic_location.h"
#include "support/synthetic_rom.h"

inline constexpr uint8_t kQvTestObjSprite = 9;
inline constexpr uint32_t kQvTestObjGfx = 0xD20000;
inline constexpr uint32_t kQvTestObjAsm = 0xD30000;
inline constexpr uint16_t kQvTestObjFrames = 0x9000;     // bank $24, 64 bytes a facing
inline constexpr uint16_t kQvTestObjDurations = 0x9400;  // bank $24, 4 bytes an animation
// Frames of animation a (0, 1 or another) in order, and how long each shows.
inline constexpr std::array<uint8_t, 3> kQvTestObjAnim0Frames = {0, 1, 2};
inline constexpr std::array<uint8_t, 3> kQvTestObjAnim0Durations = {3, 5, 2};
inline constexpr std::array<uint8_t, 2> kQvTestObjAnim1Frames = {3, 4};
inline constexpr std::array<uint8_t, 2> kQvTestObjAnim1Durations = {4, 4};

// The tile that piece i of frame k shows, and that tile's colour index.
constexpr int QvTestObjTile(int frame, int piece) { return 4 * frame + piece; }
constexpr int QvTestObjTileColour(int tile) { return 1 + tile % 15; }
// Palette 0's colour c as the console holds it, and as the picture shows it.
constexpr uint16_t QvTestObjColour(int c) { return uint16_t(31 | ((2 * c) << 5)); }
std::array<uint8_t, 3> QvTestObjColourRgb(int c);

struct QvTestSceneObject {
  bool sprite = true;  // false: no load, no place (an object that only runs ops)
  uint8_t x = 0, y = 0;
  int prio = -1;
  bool hidden = false;
  std::vector<uint8_t> init;
  std::vector<uint8_t> run;
};

struct QvTestObjectScene {
  std::vector<QvTestSceneObject> objects;
  std::vector<std::array<int, 2>> solid;  // cells whose plane A byte becomes 1
};

// The event script of a scene.
std::vector<uint8_t> QvTestObjSceneScript(const QvTestObjectScene& scene);
// The location of a scene (the field frame's location, its script and cells,
// no registered movement tables).
QvTestFieldLocation QvTestObjLocation(const QvTestObjectScene& scene);
// The sprite tables, the sprite's graphics, assembly, frame and duration
// data, the bit-reverse table and a zero random table in a ROM image.
void QvTestObjSpritesPut(QvTestRom& rom);

// The scene's location loaded as the run driver loads it, with the sprites
// in its ROM and the camera's view (columns 0-32, rows 0-28 in 8-pixel units
// at $1D0A-$1D10; the camera's own update is not there to keep it).
std::unique_ptr<QvTestFieldWorld> QvTestObjWorldLoad(const QvTestObjectScene& scene);
// The same as a field frame (QvTestFieldFrameOpen's set-up) with palette 0's
// sprite colours; null when the picture's buffers cannot be made.
std::unique_ptr<QvTestFieldFrame> QvTestObjFrameOpen(const QvTestObjectScene& scene);
