// The battle's fixtures: a zeroed ROM with the battle tables a test needs at
// their offsets, field objects placed as the battle staging reads them (party
// seats and enemies on a camera), the staged work-RAM records written
// directly, and a literal-only encoder of the game's LZ packets.
//
//   QvTestBattleField f;
//   ASSERT_TRUE(f.Make(6));
//   f.Camera(4, 3);
//   f.Put(0, QvTestBattlePc(0, 8, 9));
//   f.Put(3, QvTestBattleEnemy(2, 0x92, 10, 7));
//   f.Request();
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/battle_ops_recorder.h"
#include "support/synthetic_rom.h"
#include "support/table_pack_writer.h"

struct QvFieldState;
struct QvWram;

// ---- ROM ----

// The status look list: 4-byte entries {record byte offset from +$1D, mask,
// look code, pose class}; an offset with bit 7 ends it.
inline constexpr int32_t kQvTestBattleStatusLooks = 0x0CF77F;
// The enemy stat table: 23-byte records by enemy id (bytes 0-1 the HP).
inline constexpr int32_t kQvTestBattleEnemyStats = 0x0C4700;
inline constexpr int32_t kQvTestBattleEnemyStatSize = 23;

struct QvTestBattleLook {
  uint8_t offset, mask, look, poseClass;
};
// A zeroed image with the look list (the given entries, then the $80 end)
// and the HP of each listed enemy id in its stat record.
QvTestRom QvTestBattleRomMake(std::span<const QvTestBattleLook> looks = {},
                              std::span<const std::pair<uint8_t, uint16_t>> enemyHp = {});

// A table pack this build accepts with the named tables' data zeroed (a
// table the pack leaves out reads as zeros as well).
QvTestTablePack QvTestBattlePackMake(std::span<const char* const> zeroed = {});

// Loads the image as the program-wide ROM (QvRomImageGet); 1 when it loaded.
int QvTestBattleRomInstall(const QvTestRom& rom);

// ---- LZ ----

// The data as a packet of literals only (long mode, one segment): every
// group of eight a control byte of 0, a last shorter group behind a segment
// end with its count. QvLzDecompress gives the data back byte for byte.
std::vector<uint8_t> QvTestLzLiteralsOnly(std::span<const uint8_t> data);

// ---- Field objects ----

// One field object as the staging reads it.
struct QvTestBattleObj {
  int32_t mode;     // 0-2 party seats, 5 or 6 stageable (6: stays on the map), others neither
  int32_t pixelX, pixelY;  // map pixels
  uint8_t cls;      // $0D00+2n: enemy slot (c >> 4) + ((c >> 3) AND 1) - 4
  uint8_t facing;   // $0F01+2n
  uint8_t id;       // $1101+2n
  uint8_t stance;   // $1201+2n
  uint8_t look;     // $1A81+2n (bit 7: palette and the map's own mark)
  uint8_t fineX, fineY;  // $0A00+2n, $0A80+2n
  uint8_t prio;     // $0F81+2n
  uint8_t b1200, b1280, b1281;  // $1200+2n, $1280+2n, $1281+2n
};

// The class byte of an enemy slot (0-7).
constexpr uint8_t QvTestBattleClassFor(int32_t slot) { return uint8_t((slot + 4) << 4); }
// A party object of the seat at a map cell (the pixel at the cell's middle).
QvTestBattleObj QvTestBattlePc(int32_t seat, int32_t tileX, int32_t tileY);
// An enemy object of mode 5 for the slot, with the id, at a map cell.
QvTestBattleObj QvTestBattleEnemy(int32_t slot, uint8_t id, int32_t tileX, int32_t tileY);

// Places object n of a state (active, placed, shown) with every byte the
// staging reads.
void QvTestBattleObjPut(QvFieldState* s, int32_t n, const QvTestBattleObj& o);
// The camera at a map cell ($1D0A/$1D0E hold half-cells; the masks
// $1D1E/$1D1F all ones).
void QvTestBattleCamera(QvWram* w, uint8_t tileX, uint8_t tileY);

// A field state whose objects rest at a halt, with its own work RAM.
struct QvTestBattleField {
  QvFieldState* s = nullptr;
  QvWram* w = nullptr;

  QvTestBattleField() = default;
  ~QvTestBattleField();
  QvTestBattleField(const QvTestBattleField&) = delete;
  QvTestBattleField& operator=(const QvTestBattleField&) = delete;

  // A state of count objects (2-64) resting at a halt; object 0 runs main (if
  // any) as its main loop from code offset mainAt. False when it cannot be made.
  bool Make(int32_t count, const std::vector<uint8_t>& main = {});
  int32_t mainAt = 0;
  void Free();
  void Camera(uint8_t tileX, uint8_t tileY) const { QvTestBattleCamera(w, tileX, tileY); }
  void Put(int32_t n, const QvTestBattleObj& o) const { QvTestBattleObjPut(s, n, o); }
  // The script's battle request: $0117 bit 0 (the tile transfer's bit 5 is
  // left out, as once the field's transfer phase has taken it).
  void Request() const;
  uint8_t Ram(uint32_t address) const;  // bank $7E unless 24-bit
  void Set(uint32_t address, uint8_t v) const;
};

// The battle's starting records written directly, for tests of what reads them.
struct QvTestBattleStaged {
  uint8_t seats[3][5];      // $29B0 + 5 s
  uint8_t enemies[8][12];   // $29BF + 12 k
  uint8_t party[3];         // $2980-$2982 (bit 7: none)
  std::vector<uint8_t> list;  // $019D, then $80
  uint8_t slotObj[8];       // $01A3-$01AA
};
// Every enemy slot absent ($FF at +5 and +6, $01A3 + k), seats and party empty.
QvTestBattleStaged QvTestBattleStagedEmpty();
void QvTestBattleStagedPut(QvWram* w, const QvTestBattleStaged& st);

// ---- The battle glue's services ----

// A recording stand-in for the glue's audio host and reload cost, installed
// through QvBattleHostServicesSet while it lives: each post is logged with
// its label and the mailbox as the row left it ($1E00-$1E03, then $1E10),
// takes the command byte as the game's posting routine does, and adds
// framesPerPost upload frames to the program-wide counter; the reload of any
// location costs `cycles`.
struct QvTestBattleHostAudio {
  struct Post {
    std::string label;
    uint8_t mail[4];
    uint8_t effects;  // $1E10
  };
  struct Hdma {
    bool wram;
    int mode, on, fromVblank, line;
  };
  std::vector<Post> posts;
  std::vector<Hdma> hdma;
  int32_t framesPerPost = 0;
  int64_t cycles = 0;
  std::vector<uint32_t> costed;  // the locations asked for

  QvTestBattleHostAudio();
  ~QvTestBattleHostAudio();
  QvTestBattleHostAudio(const QvTestBattleHostAudio&) = delete;
  QvTestBattleHostAudio& operator=(const QvTestBattleHostAudio&) = delete;
  std::vector<std::string> Labels() const;
};
