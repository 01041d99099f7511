#include "seeds/world_seeds.h"

#include <string>
#include <vector>

#include "support/temp_files.h"
#include "support/world_blob_writer.h"
#include "world/world_services.h"

namespace {

void Write(const char* dir, const char* name, const std::vector<uint8_t>& bytes) {
  QvTestWriteFile(std::string(dir) + "/" + name, bytes);
}

}  // namespace

void QvTestWorldBlobSeeds(const char* dir) {
  QvTestWorldBlob least;
  least.format = 1;
  Write(dir, "format1_least", QvTestWorldBlobBytes(least));

  // Three exits: into location $021 facing up, into world 2, and one whose
  // record is disabled (bit 7 of its first byte clear).
  QvTestWorldBlob exits;
  exits.format = 5;
  exits.exits = {{0x81, 0x02, 0x00, 0x21, 0x00, 0x03, 0x04},
                 {0x82, 0x03, 0x00, 0xF2, 0x01, 0x10, 0x20},
                 {0x03, 0x04, 0x00, 0x22, 0x00, 0x05, 0x06}};
  exits.slotClasses = {{2, kQvWorldClassExitScan}, {3, kQvWorldClassLeader}};
  Write(dir, "format5_exits", QvTestWorldBlobBytes(exits));

  QvTestWorldBlob four;
  four.format = 4;
  four.exits = {{0x81, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}};
  Write(dir, "format4_corner_exit", QvTestWorldBlobBytes(four));

  // Format 3 with its $E000 block one byte short: the block is skipped.
  QvTestWorldBlob three;
  three.format = 3;
  std::vector<uint8_t> shortBlock = QvTestWorldBlobBytes(three);
  shortBlock.pop_back();
  Write(dir, "format3_short_block", shortBlock);
}
