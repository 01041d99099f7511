/*
 * Lays out pose and ladder tables in a synthetic ROM and loads a test table pack with a
 * recognisable attack trajectory. The layout call writes the pointers and the put calls fill in
 * bytes, both using the same address helpers, so they agree on where a table lies. The pack guard
 * works on the global table destinations, which it zeroes before loading and again when it ends.
 */
#include "support/pose_ladder_rom.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/table_pack.h"
#include "data/table_registry.h"
#include "support/battle_rom_fixture.h"
#include "support/table_pack_writer.h"

namespace {

constexpr int32_t kBank24 = 0x240000;

// Four facings of $100 bytes make $400 a character. Character 6 starts at $5800 and the entry
// after it at $5C00, still below the ladder tables at $8000.
uint16_t PoseTable(int32_t c) { return uint16_t(0x4000 + 4 * kQvTestPcPoseStride * c); }
uint16_t LadderTable(int32_t c) { return uint16_t(0x8000 + 0x100 * c); }

void ZeroAll() {
  // This clears the live tables themselves, so whatever was loaded before is lost, not saved.
  for (const QvTableDesc& d : qvTableDescs) memset(d.dest, 0, d.size);
  QvTableTestReset();
}

}  // namespace

int32_t QvTestPcPoseAt(int32_t c, int32_t facing, int32_t window, int32_t entry) {
  // Character 1, facing 2, window 8, entry 3 gives 0x240000 + 0x4400 + 0x200 + 8 + 3 = 0x24460B.
  return kBank24 + PoseTable(c) + kQvTestPcPoseStride * facing + window + entry;
}

int32_t QvTestPcLadderAt(int32_t c, int32_t window, int32_t entry) {
  return kBank24 + LadderTable(c) + window + entry;
}

void QvTestPcLadderLayout(QvTestRom& rom) {
  for (int32_t c = 0; c < 7; c++)
    QvTestBattleRomPc(rom, c,
                      {.framePtr = 0, .sheetPtr = 0, .poseTable = PoseTable(c), .nextPoseTable = PoseTable(c + 1),
                       .ladderTable = LadderTable(c)});
}

void QvTestPcLadderPut(QvTestRom& rom, int32_t c, int32_t window, std::span<const uint8_t> dwells) {
  QvTestRomPutBlock(rom, QvTestPcLadderAt(c, window, 0), dwells);
}

void QvTestPcPosesPut(QvTestRom& rom, int32_t c, int32_t facing, int32_t window, std::span<const uint8_t> poses) {
  QvTestRomPutBlock(rom, QvTestPcPoseAt(c, facing, window, 0), poses);
}

void QvTestPcFallenPut(QvTestRom& rom, int32_t c, int32_t facing, uint8_t pose) {
  QvTestRomPut8(rom, kQvTestFallenPoses + 4 * c + facing, pose);
}

uint8_t QvTestTrajPose(int32_t i) { return uint8_t(0x40 + i); }

QvTestLeadTrajPack::QvTestLeadTrajPack() {
  QvTestTablePack p = QvTestTablePackMake();
  for (QvTestPackTable& t : p.tables) std::fill(t.data.begin(), t.data.end(), uint8_t(0));
  QvTestPackTable* traj = QvTestPackTableFind(p, "qvTavinAttackTraj");
  // Leaves loaded_ at 0 and the live tables untouched, so a test must check Loaded() first.
  if (!traj || traj->data.size() != 91 * 4) return;
  for (int32_t i = 0; i < 91; i++) {
    // Pose bytes run from $40 to $9A, so $EE can't be mistaken for one if the wrong byte of an
    // entry is read.
    for (int32_t k = 0; k < 3; k++) traj->data[size_t(4 * i + k)] = 0xEE;
    traj->data[size_t(4 * i + 3)] = QvTestTrajPose(i);
  }
  // Pointer fields take the null offset, so the pack needs no string pool.
  for (QvTestPackTable& t : p.tables)
    for (uint32_t off : t.pointers) QvTestPackTableSet64(t, off, ~uint64_t(0));
  const std::vector<uint8_t> file = QvTestTablePackFile(p);
  char err[256];
  ZeroAll();
  loaded_ = QvTablePackLoadImage("lead-traj-test-pack", file.data(), file.size(), err, sizeof err);
}

QvTestLeadTrajPack::~QvTestLeadTrajPack() { ZeroAll(); }
