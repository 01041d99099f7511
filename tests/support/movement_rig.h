// A battle field for the movement tests: round bearing tables (computed here
// from the circle, made up for the tests) in the table pack and the same
// sines in the ROM image, the movement-mode kinds at their ROM offset, and a
// context over a zeroed work RAM with combatants placed by hand.
//
//   QvTestMoveRig r;
//   r.Cmb(0, 40, 100);            // party seat 0
//   r.Cmb(3, 120, 100);           // enemy slot 0
//   r.Slot(0, 1, 0);              // mode 1 (an approach) toward seat 0
//   r.Frames(32);
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_context.h"
#include "support/battle_rom_fixture.h"

struct QvWram;

// The round tables' values: |sin| of angle a (256 to the turn) x 255, the
// arctangent cell (rows of dy/8, columns of dx/8) in bearing steps, and the
// facing code of a bearing (its nearest quarter).
uint8_t QvTestRoundSin(int32_t a);
uint8_t QvTestRoundAtan(int32_t row, int32_t col);
uint8_t QvTestRoundFace(int32_t bearing);

// The table pack with the round tables, loaded while the guard lives.
class QvTestRoundGeometry {
 public:
  QvTestRoundGeometry();
  ~QvTestRoundGeometry();
  QvTestRoundGeometry(const QvTestRoundGeometry&) = delete;
  QvTestRoundGeometry& operator=(const QvTestRoundGeometry&) = delete;
  int Loaded() const { return loaded_; }

 private:
  int loaded_ = 0;
};

// The round sines at the ROM's sine table.
void QvTestRomRoundSines(QvTestRom& rom);
// The kind of movement mode m.
void QvTestRomMoveKind(QvTestRom& rom, int32_t mode, uint8_t kind);

struct QvTestMoveRig {
  QvTestRoundGeometry geometry;
  std::unique_ptr<QvWram> w;
  std::unique_ptr<QvBattleContext> ctx;
  QvTestRom rom;
  std::unique_ptr<QvTestBattleRomInstall> installed;

  // The sines and these kinds: modes 1-3 approach (1), 4 and 16 return (4),
  // 5 direct (2), 8 and 9 axis (3), 10-12 formation (6), 13-15 orbit (5),
  // 17-24 fixed (7), 25 face the centre (8); the ROM installed. Nobody is
  // present, every slot's mode is 0.
  QvTestMoveRig();
  ~QvTestMoveRig();
  // The ROM as it stands becomes the program-wide image (again).
  void Install();

  uint8_t Get(uint32_t off) const;
  void Set(uint32_t off, uint8_t v);
  // Combatant c present at (x, y), its base there, a body 8 wide each way
  // and 8 high, in the turn list.
  void Cmb(int32_t c, uint8_t x, uint8_t y);
  // Enemy slot j in the mode toward the target, with the start values
  // (period 32, cadence 4, phase step 1) and its think due at the next pass.
  void Slot(int32_t j, uint8_t mode, uint8_t target);
  // One frame as the battle runs it: the tick, then the think.
  void Frame();
  void Frames(int32_t n);
  uint8_t X(int32_t c) const;
  uint8_t Y(int32_t c) const;
};
