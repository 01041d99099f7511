// A whole headless run through the frame loop over two synthetic locations
// in one container and ROM, driven by a small walk script. Nothing in it
// comes from the game.
//
// Location kQvTestWalkFrom (the scripted-walk floor, 32 x 14 cells of level
// 1): the lead (object 0) starts on tile (4, 6); a door trigger lies on tile
// (7, 7), below the lead's row, with a door tile (230) there in the tile map;
// a chest (tile 254, chest record 0, item $12) stands on (8, 5), a wall;
// the talker (object 1) stands on (9, 5), a wall too, and its talk function
// stages string table 0 and opens a box ($C1) with string 0; the exit tile
// (9, 8) leads to kQvTestWalkTo at tile (5, 6), facing down.
// Location kQvTestWalkTo: the same floor without objects but the lead, no
// exits. The ROM has no animation tables: the lead keeps facing up (0)
// whichever way it walks, so the chest and the talker stand above its row.
//
//   QvTestFieldWalkRig rig;
//   rig.script = {{QvTestWalkStep::kWalk, 1, 0, 9}, {QvTestWalkStep::kPressA}};
//   rig.Run(200);
//   rig.frames[k]   // what the frame left
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "support/synthetic_rom.h"

inline constexpr int32_t kQvTestWalkFrom = 0x21;
inline constexpr int32_t kQvTestWalkTo = 0x22;
inline constexpr int32_t kQvTestWalkStartX = 4, kQvTestWalkStartY = 6;
inline constexpr int32_t kQvTestWalkDoorX = 7, kQvTestWalkDoorY = 7;
inline constexpr int32_t kQvTestWalkChestX = 8, kQvTestWalkChestY = 5;
inline constexpr int32_t kQvTestWalkTalkerX = 9, kQvTestWalkTalkerY = 5;
inline constexpr int32_t kQvTestWalkExitX = 9, kQvTestWalkExitY = 8;
inline constexpr int32_t kQvTestWalkArrivalX = 5, kQvTestWalkArrivalY = 6;
inline constexpr uint16_t kQvTestWalkChestItem = 0x12;
inline constexpr const char* kQvTestWalkLine = "Hello traveller";

// One step of the walk script.
struct QvTestWalkStep {
  enum Kind {
    kWalk,   // walk (dx, dy) until the lead's tile on that axis is `until`, or `frames` frames
    kPressA, // one frame with the A edge
    kIdle,   // `frames` frames without input
    kUntil,  // no input until the frame's record satisfies `until` (see QvTestWalkCheck), or `frames`
  };
  Kind kind;
  int32_t dx = 0, dy = 0;
  int32_t until = -1;
  int32_t frames = 60;
};

// What one frame left, taken after the field tick (afterTick).
struct QvTestWalkFrame {
  int32_t frame;
  int32_t transition, brightness;
  int32_t location;  // the run's current location
  int32_t fieldIsScene;  // run->field is the run's scene's state
  int32_t step;      // index of the script step that gave this frame's input
  int32_t pressedA;
  double leadX, leadY;
  int32_t leadTileX, leadTileY;
  uint8_t box;       // $0129
  uint8_t flags015F; // $015F
  uint8_t flags0117; // $0117
  uint8_t bright0119;
  int32_t textOpen, textHost, textTable, textIndex, textPrepared;
  std::string text;  // the prepared text
  int32_t doors;     // entries of the door list
  uint16_t door0;    // its first entry
  uint8_t doorTile, chestTile;  // the BG1 tiles of the door and the chest
  int32_t loadRequest;
  int32_t pendingKind, pendingLocation;
  int32_t exitStaged;  // $0117 bit 7 set this frame
  int32_t committed;   // the afterTick slot committed an exit this frame
};

// kUntil conditions.
enum QvTestWalkCheck : int32_t {
  kQvTestWalkBoxWaiting = 0,  // $0129 is 7
  kQvTestWalkBoxIdle = 1,     // $0129 is 0
  kQvTestWalkIdleAgain = 2,   // the transition is idle and the location is kQvTestWalkTo
};

struct QvTestFieldWalkRig {
  QvTestFieldWalkRig();
  ~QvTestFieldWalkRig();
  QvTestFieldWalkRig(const QvTestFieldWalkRig&) = delete;
  QvTestFieldWalkRig& operator=(const QvTestFieldWalkRig&) = delete;

  // Runs the frame loop headless for at most `limit` frames (the summary slot
  // answers 0); the loop's result.
  int Run(int32_t limit);
  // Index of the first frame satisfying pred, -1 none.
  template <class P>
  int32_t First(P pred, int32_t from = 0) const {
    for (size_t k = size_t(from < 0 ? 0 : from); k < frames.size(); k++)
      if (pred(frames[k])) return int32_t(k);
    return -1;
  }

  std::vector<QvTestWalkStep> script;
  std::vector<QvTestWalkFrame> frames;
  // With this set, a box that prints ($0129 = 6) is taken as typed at once
  // after the field frame's typing step, and waits for a key.
  bool typeBoxes = true;

  // Script progress.
  size_t stepAt = 0;
  int32_t stepFrames = 0;
  int32_t lastStep = -1;
  int32_t pressedA = 0;
  int32_t committed = 0;

  QvTestRom rom;
  QvAssetContainer container{};
  std::vector<uint8_t> font;
  std::unique_ptr<QvRun> run;
  int loaded = 0;
};

// Resets the process-wide state of the families the walk passes through.
void QvTestFieldWalkReset();
