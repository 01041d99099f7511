// The era placards of the world map: a script object of the placard's
// animation (entries 117-123 of the animation block) whose frame lines up
// with an entry of qvPlacardEra shows that era's placard; the frame keeps
// which one shows, its opaque pixels and when it came and went, for the
// headless run's summary. On wide frames the placard's sprite tiles shift
// with the margin.
#pragma once

#include <cstdint>

struct QvWram;

inline constexpr int32_t kQvWorldPlacardFlips = 8;
inline constexpr int32_t kQvWorldPlacardShiftTiles = 8;

struct QvWorldPlacardState {
  int32_t era;     // the placard index shown (117-123), -1 none
  int32_t x, width;
  int32_t pixels;  // opaque pixels of its image
  int32_t started, startShown;
  int32_t lastShown;
  int32_t flips;
  uint32_t flipFrame[kQvWorldPlacardFlips];
  uint8_t flipShown[kQvWorldPlacardFlips];
  int32_t showAt1BF7;  // $1BF7 at the first change to shown, -1 unknown
};

// The frame's placard walk over the 64 slots; with QV_OW_ATLAS the shown
// placard's opaque pixels are plotted into frame (may be null) at row 192.
void QvWorldPlacardStep(const QvWram* w, uint8_t* frame, uint32_t frameNumber);
const QvWorldPlacardState* QvWorldPlacardGet();
// Forgets the placard and its changes (a world entry).
void QvWorldPlacardReset();
// The summary's two lines: "selftest-ow-placard: ..." and
// "selftest-ow-placard-gate: ...".
void QvWorldPlacardPrint();

// The shift list of a frame `width` columns wide: empty and no shift at 256
// or less; wider, each placard object met sets the shift -(width - 256) / 2
// until one adds its frame's tiles (at most 8).
void QvWorldPlacardShiftBuild(const QvWram* w, int32_t width);
// The shift in pixels; the tiles to *tiles, their
// count to *count.
int32_t QvWorldPlacardShift(const uint16_t** tiles, int32_t* count);

// Test-only: the switches are read again and the state forgotten.
void QvWorldPlacardTestReset();
