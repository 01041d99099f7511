/*
 * Sets up a battle field in which bearings, sines and movement kinds have values a test can work
 * out by hand. The same rounded sines go to two places, the table pack and the ROM image, so code
 * reading either one gets equal numbers. A rig loads the pack, fills and installs the ROM, and
 * then lets a test place combatants and slots before it advances frames.
 */
#include "support/movement_rig.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "battle/battle_geometry.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "data/table_pack.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "support/table_pack_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Clears the destination of every registered table before the registry's own state is reset.
void ZeroAll() {
  for (const QvTableDesc& d : qvTableDescs) memset(d.dest, 0, d.size);
  QvTableTestReset();
}

}  // namespace

// The angle wraps at 256 and the sign is dropped: 64 gives 255, 128 gives 0 and 192 gives 255
// again.
uint8_t QvTestRoundSin(int32_t a) {
  return uint8_t(std::lround(std::fabs(std::sin(2.0 * kPi * double(a & 0xFF) / 256.0)) * 255.0));
}

// Half a turn is 128 steps, so equal row and column give 32 and a column of 0 gives 64.
uint8_t QvTestRoundAtan(int32_t row, int32_t col) {
  if (row == 0 && col == 0) return 0;
  return uint8_t(std::lround(std::atan2(double(row), double(col)) * 128.0 / kPi));
}

// Adding 32 centres each quarter on its axis: bearings 224 to 255 and 0 to 31 give 0, and 32 to 95
// give 1.
uint8_t QvTestRoundFace(int32_t bearing) { return uint8_t((((bearing & 0xFF) + 32) >> 6) & 3); }

QvTestRoundGeometry::QvTestRoundGeometry() {
  QvTestTablePack p = QvTestTablePackMake();
  for (QvTestPackTable& t : p.tables) std::fill(t.data.begin(), t.data.end(), uint8_t(0));
  QvTestPackTable* atan = QvTestPackTableFind(p, "qvBattleAtanTab");
  QvTestPackTable* face = QvTestPackTableFind(p, "qvBattleFaceTab");
  QvTestPackTable* sine = QvTestPackTableFind(p, "qvBattleSinTab");
  // Leaving here keeps Loaded() at 0 and the program's tables untouched.
  if (!atan || !face || !sine) return;
  for (int32_t r = 0; r < 32; r++)
    for (int32_t c = 0; c < 32; c++) atan->data[size_t(32 * r + c)] = QvTestRoundAtan(r, c);
  for (int32_t b = 0; b < 256; b++) face->data[size_t(b)] = QvTestRoundFace(b);
  // Sine entries lie four bytes apart and only the first byte of each is filled; the ROM copy has
  // the same spacing.
  for (int32_t a = 0; a < 256; a++) sine->data[size_t(4 * a)] = QvTestRoundSin(a);
  for (QvTestPackTable& t : p.tables)
    for (uint32_t off : t.pointers) QvTestPackTableSet64(t, off, ~uint64_t(0));
  const std::vector<uint8_t> file = QvTestTablePackFile(p);
  char err[256];
  ZeroAll();
  loaded_ = QvTablePackLoadImage("round-geometry-test-pack", file.data(), file.size(), err, sizeof err);
}

// The tables are left zeroed; a pack loaded before the guard is not brought back.
QvTestRoundGeometry::~QvTestRoundGeometry() { ZeroAll(); }

void QvTestRomRoundSines(QvTestRom& rom) {
  for (int32_t a = 0; a < 256; a++) QvTestRomPut8(rom, kQvBattleRomSinTab + 4 * a, QvTestRoundSin(a));
}

void QvTestRomMoveKind(QvTestRom& rom, int32_t mode, uint8_t kind) {
  QvTestRomPut8(rom, kQvBattleMoveKinds + (mode & 0xFF), kind);
}

QvTestMoveRig::QvTestMoveRig() : w(new QvWram{}), ctx(new QvBattleContext{}), rom(QvTestRomMake()) {
  ctx->wram = w.get();
  ctx->enemyPendingActor = -1;
  QvTestRomRoundSines(rom);
  struct Kind {
    int32_t first, last;
    uint8_t kind;
  };
  for (const Kind& k : {Kind{1, 3, 1}, Kind{4, 4, 4}, Kind{16, 16, 4}, Kind{5, 5, 2}, Kind{8, 9, 3},
                        Kind{10, 12, 6}, Kind{13, 15, 5}, Kind{17, 24, 7}, Kind{25, 25, 8}})
    for (int32_t m = k.first; m <= k.last; m++) QvTestRomMoveKind(rom, m, k.kind);
  // Marks all eleven turn-list places as unused; Cmb later puts a combatant's own number in its
  // place.
  for (uint32_t c = 0; c < 11; c++) QvBattleWr8(w.get(), 0xAEFF + c, 0xFF);
  Install();
}

QvTestMoveRig::~QvTestMoveRig() = default;

void QvTestMoveRig::Install() {
  // The old guard must go before the new one is built. A single reset with the new guard would
  // construct it first and run the old destructor afterwards, on top of the fresh install.
  installed.reset();
  installed.reset(new QvTestBattleRomInstall(rom));
}

uint8_t QvTestMoveRig::Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
void QvTestMoveRig::Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
uint8_t QvTestMoveRig::X(int32_t c) const { return Get(0x1D0C + uint32_t(c)); }
uint8_t QvTestMoveRig::Y(int32_t c) const { return Get(0x1D23 + uint32_t(c)); }

void QvTestMoveRig::Cmb(int32_t c, uint8_t x, uint8_t y) {
  const uint32_t i = uint32_t(c);
  Set(0x96F5 + i, 1);
  Set(0xAEFF + i, uint8_t(c));
  Set(0x1D0C + i, x);
  Set(0x1D23 + i, y);
  Set(0x971E + i, 8);
  Set(0x9729 + i, 8);
  QvBattleMoveBaseSet(ctx.get(), c, x, y);
}

// Mode and target are each written to two tables, which must agree at the start. The enemy's body
// is not placed here: slot 0 also needs a Cmb call for combatant 3.
void QvTestMoveRig::Slot(int32_t j, uint8_t mode, uint8_t target) {
  const uint32_t k = uint32_t(j);
  Set(0x974A + k, mode);
  Set(0x9752 + k, target);
  Set(0x5E0D + k, mode);
  Set(0x5E15 + k, target);
  Set(0x9897 + k, 1);
  Set(0x989F + k, 32);
  Set(0x9819 + k, 4);
  Set(0x9742 + k, 4);
  Set(0x98C2 + k, 1);
}

void QvTestMoveRig::Frame() {
  // The counter moves first, so the tick and the think of one frame see the same number.
  ctx->frame++;
  QvBattleMoveTick(ctx.get());
  QvBattleMoveThink(ctx.get(), 1);
}

void QvTestMoveRig::Frames(int32_t n) {
  for (int32_t i = 0; i < n; i++) Frame();
}
