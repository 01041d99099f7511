#include "support/walk_route_rom.h"

namespace {

constexpr int32_t kDirX[4] = {0, 0, -1, 1}, kDirY[4] = {-1, 1, 0, 0};
// The two sides of each direction: left and right of up and down, up and
// down of left and right.
constexpr int32_t kSide[4][2] = {{2, 3}, {2, 3}, {0, 1}, {0, 1}};
constexpr int32_t kOpposite[4] = {1, 0, 3, 2};

int32_t Cell(int32_t dir) { return kDirX[dir] + 16 * kDirY[dir]; }

}  // namespace

void QvTestWalkTrackStep(int32_t track, int32_t* dx, int32_t* dy) {
  const int32_t d = track / 8, kind = track % 8;
  int32_t x = kDirX[d], y = kDirY[d];
  if (kind == 1 || kind == 3) x += kDirX[kSide[d][0]], y += kDirY[kSide[d][0]];
  if (kind == 2 || kind == 4) x += kDirX[kSide[d][1]], y += kDirY[kSide[d][1]];
  *dx = 2 * x;
  *dy = 2 * y;
}

void QvTestWalkRouteTables(QvTestRom& rom) {
  for (int32_t d = 0; d < 4; d++) {
    QvTestRomPut8(rom, kQvTestRouteNext + 8 * d, uint8_t(2 * Cell(d)));
    QvTestRomPut8(rom, kQvTestRouteNext + 8 * d + 1, uint8_t(Cell(d) + Cell(kSide[d][0])));
    QvTestRomPut8(rom, kQvTestRouteNext + 8 * d + 2, uint8_t(Cell(d) + Cell(kSide[d][1])));
    QvTestRomPut8(rom, kQvTestRouteCorner + 8 * d, uint8_t(Cell(kSide[d][0])));
    QvTestRomPut8(rom, kQvTestRouteCorner + 8 * d + 1, uint8_t(Cell(kSide[d][1])));
    for (int32_t kind = 0; kind <= 4; kind++) {
      const int32_t track = 8 * d + kind;
      // The way back: behind a straight track, or toward the cell a turn cut past.
      const int32_t back = kind == 0 ? kOpposite[d] : kOpposite[kSide[d][(kind - 1) % 2]];
      QvTestRomPut8(rom, kQvTestRouteNoDir + track, uint8_t(back));
      QvTestRomPut8(rom, kQvTestRouteFacing + track, uint8_t(d));
      int32_t dx = 0, dy = 0;
      QvTestWalkTrackStep(track, &dx, &dy);
      for (int32_t k = 7; k >= 0; k--) {
        QvTestRomPut8(rom, kQvTestRouteStepX + 8 * track - k, uint8_t(dx));
        QvTestRomPut8(rom, kQvTestRouteStepY + 8 * track - k, uint8_t(dy));
      }
    }
  }
}
