// A field state for the camera and layer-scroll tests, the window-table hook
// of the latched scroll, and a comparison of whole work-RAM images.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "support/op_run.h"

struct QvFieldState;
struct QvWram;

struct QvTestScrollRig {
  // main: the main loop of object 0 (halts when empty). Resets the engine,
  // the interpreter routes, the tick, the tilemap strips and the scroll hook
  // first.
  explicit QvTestScrollRig(const std::vector<uint8_t>& main = {});
  ~QvTestScrollRig();
  QvTestScrollRig(const QvTestScrollRig&) = delete;
  QvTestScrollRig& operator=(const QvTestScrollRig&) = delete;

  // Installs the window-table hook, answering tables.
  void Hooks(int tables);

  uint8_t Ram(uint32_t addr) const;
  uint16_t Ram16(uint32_t addr) const;
  void Set(uint32_t addr, uint8_t v) const;
  void Set16(uint32_t addr, uint16_t v) const;
  std::vector<uint8_t> Image() const;
  // The 24-bit addresses whose bytes differ between two images, with the
  // bytes of after.
  static std::map<uint32_t, uint8_t> Changes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);

  // Scroll limits in tiles ($1D1A-$1D1D).
  void Limits(uint8_t left, uint8_t right, uint8_t top, uint8_t bottom) const;
  // BG1's pixel position from the view rectangle and the fine positions.
  int32_t CameraX() const;
  int32_t CameraY() const;

  QvTestOpRun run;
  QvFieldState* s;
  QvWram* w;
};

// What the window-table hook answers (see QvTestScrollRig::Hooks).
int& QvTestScrollTables();
