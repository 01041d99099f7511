/*
 * Builds a synthetic location and walks a lead object across it, one field frame per call. The
 * constructor resets the field modules, loads the world and places the lead both in the state's
 * positions and in work RAM. Each frame then turns the script's answer into a pad word, the pad
 * word into a lead step, and the step's velocity into camera input before the field tick. The play
 * script's progress lives in module state outside the rig, so only one walk can run at a time.
 */
#include "support/scripted_walk.h"

#include <cmath>

#include "field/chest_records.h"
#include "field/field_camera.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/layer_scroll.h"
#include "field/pad_word.h"
#include "field/player_walk.h"
#include "field/tilemap_strips.h"
#include "field/walk_script.h"
#include "field/wram.h"

// Property byte 3 of a collision cell: plane B's low bits are the walk level
// of both halves.
static constexpr uint8_t kFloorLevel1 = 0x09;

QvTestFieldLocation QvTestScriptedWalkLocation() {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  const int32_t w = kQvTestWalkWidth, h = kQvTestWalkHeight;
  // The limits are inclusive, hence one less than the size.
  loc.bounds = {0, 0, uint8_t(w - 1), uint8_t(h - 1)};
  loc.collision_width = w;
  loc.collision_height = h;
  loc.plane_a.assign(size_t(w * h), 0);
  loc.plane_b.assign(size_t(w * h), kFloorLevel1);
  loc.plane_c.assign(size_t(w * h), 0);

  // Map bytes 0 and 1: BG1 32 x 16 cells, BG2 16 x 16, BG3 16 x 16.
  loc.map.settings[0] = 0x01;
  // BG2 and BG3 add their layer number, so cell (0, 0) reads 1, 2 and 3 on the three layers and a
  // mix-up between layers shows in the value.
  for (int layer = 0; layer < 3; layer++) {
    std::vector<uint8_t>& cells = loc.map.layers[size_t(layer)];
    cells.clear();
    const int width = layer == 0 ? 32 : 16;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < width; x++) cells.push_back(uint8_t(QvTestWalkCell(x, y) + (layer == 0 ? 0 : layer)));
  }
  // Two runs of 256 cells with property bytes 0: every cell takes the first
  // assembly set.
  loc.map.properties = {0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00};

  // 2048 words, low byte first: k = 0x123 is stored as 0x23, 0x21, which reads back as 0x2123.
  loc.rom.tile_asm.resize(4096);
  for (size_t k = 0; k < 2048; k++) {
    loc.rom.tile_asm[2 * k] = uint8_t(k);
    loc.rom.tile_asm[2 * k + 1] = uint8_t((k >> 8) | 0x20);
  }
  loc.scene.trailer[0] = loc.scene.trailer[1] = loc.scene.trailer[2] = 0;
  loc.script = QvTestFieldLocationBusyScript(1);
  return loc;
}

// Cells are stored row by row, so column 4 of row 2 is index 2 * 32 + 4 = 68. A position outside
// the map is ignored. This edits the location description, not a world already loaded from it.
void QvTestScriptedWalkWall(QvTestFieldLocation& loc, int32_t column, int32_t row) {
  if (column < 0 || row < 0 || column >= loc.collision_width || row >= loc.collision_height) return;
  loc.plane_b[size_t(row * loc.collision_width + column)] = 0;
}

// Reports no held buttons, so the walk does not depend on a real pad.
static uint16_t NoHostButtons(void*) { return 0; }

QvTestScriptedWalk::QvTestScriptedWalk(const QvTestFieldLocation& loc, int32_t tileX, int32_t tileY, bool chestMap) {
  QvFieldPlayTestReset();
  QvFieldInputTestReset();
  QvWalkTestReset();
  QvFieldStripTestReset();
  QvFieldScrollTestReset();
  world = QvTestFieldWorldLoad(loc);
  const QvFieldInputHooks hooks{nullptr, NoHostButtons, nullptr, nullptr};
  QvFieldInputHooksSet(&hooks);
  QvFieldState* s = world->State();
  // Without a state the rig stays usable: Frame and the readers below then return 0.
  if (!s) return;
  QvWram* w = s->wram;
  // Per-object work-RAM entries are two bytes apart.
  const uint32_t o = 2 * uint32_t(lead);
  QvWramWrite8(w, 0x7E0197, o);
  QvWramWrite8(w, 0x7E0199, 0xFE);
  QvWramWrite8(w, 0x7E019B, 0xFE);
  QvWramWrite8(w, 0x7E0155, 1);
  s->leadIndex = lead;
  s->objects[lead].placed = 1;
  // Where a load stands the lead in a cell: its middle column, its foot row.
  s->posX[lead] = 16.0 * tileX + 8;
  s->posY[lead] = 16.0 * tileY + 15.9375;
  // The RAM words count sixteenths of a pixel. Tile (3, 6) gives x = 56, stored as 896, and y =
  // 111.9375, stored as 1791, the last sixteenth before row 7.
  QvWramWrite16(w, 0x7E1800 + o, uint32_t(s->posX[lead] * 16));
  QvWramWrite16(w, 0x7E1880 + o, uint32_t(s->posY[lead] * 16));
  if (chestMap) QvFieldChestsMark(w, QvWramBank7F(w), loc.location);
  QvFieldCameraResetAt(s, tileX, tileY);
  QvFieldScrollSetup(s, 0, 0, 0);
}

QvTestScriptedWalk::~QvTestScriptedWalk() {
  QvFieldInputHooksSet(nullptr);
  QvFieldPlayTestReset();
  QvFieldInputTestReset();
}

QvFieldState* QvTestScriptedWalk::State() const { return world ? world->State() : nullptr; }

int QvTestScriptedWalk::Frame() {
  QvFieldState* s = State();
  if (!s) return 0;
  frame++;
  QvFieldPlayRun run{};
  // Taken afresh each frame, so a test can set script after construction.
  run.text = script.c_str();
  run.frame = frame;
  // The script is given the tile where the previous frame left the lead, as this frame's step has
  // not run yet.
  run.leadX = LeadTileX();
  run.leadY = LeadTileY();
  const int active = QvFieldPlayScript(&run);
  const uint16_t pad =
      QvFieldPadWord(1, run.dx, run.dy, run.pressA, run.pressB, run.pressStart, run.pressX, int64_t(frame));
  lastPad = pad;
  // When opposite bits are both set, right wins over left and down over up.
  const int dx = (pad & kQvPadRight) ? 1 : (pad & kQvPadLeft) ? -1 : 0;
  const int dy = (pad & kQvPadDown) ? 1 : (pad & kQvPadUp) ? -1 : 0;
  const int running = (pad & kQvPadB) ? 1 : 0;
  int layer = 0, vx = 0, vy = 0;
  lastMoved = QvFieldLeadStep(&world->record, s, lead, &layer, &s->posX[lead], &s->posY[lead], dx, dy, running, 1,
                              &vx, &vy);
  // Uses the position after the step, cut to whole pixels, and must precede the tick so that the
  // tick works with this frame's camera input.
  QvFieldCameraParams(s, vx, vy, int32_t(s->posX[lead]), int32_t(s->posY[lead]), 1);
  QvFieldTick(s);
  return active;
}

// The finish test comes before each frame, so a finished script runs none. A result equal to limit
// does not by itself tell whether the script ended.
int32_t QvTestScriptedWalk::RunToEnd(int32_t limit) {
  int32_t n = 0;
  while (n < limit && !QvFieldPlayFinished()) {
    Frame();
    n++;
  }
  return n;
}

uint16_t QvTestScriptedWalk::LeadWordX() const {
  const QvFieldState* s = State();
  return s ? QvWramRead16(s->wram, 0x7E1800 + 2 * uint32_t(lead)) : 0;
}
uint16_t QvTestScriptedWalk::LeadWordY() const {
  const QvFieldState* s = State();
  return s ? QvWramRead16(s->wram, 0x7E1880 + 2 * uint32_t(lead)) : 0;
}
int32_t QvTestScriptedWalk::LeadTileX() const {
  const QvFieldState* s = State();
  // floor keeps positions left of the map apart from column 0: -0.5 gives tile -1, where a plain
  // cast would give 0.
  return s ? int32_t(std::floor(s->posX[lead] / 16)) : 0;
}
int32_t QvTestScriptedWalk::LeadTileY() const {
  const QvFieldState* s = State();
  return s ? int32_t(std::floor(s->posY[lead] / 16)) : 0;
}
uint16_t QvTestScriptedWalk::ViewX() const {
  const QvFieldState* s = State();
  return s ? QvWramRead16(s->wram, 0x7E1D0A) : 0;
}
uint16_t QvTestScriptedWalk::ViewY() const {
  const QvFieldState* s = State();
  return s ? QvWramRead16(s->wram, 0x7E1D0E) : 0;
}
