#include "seeds/file_seeds.h"

#include <string>
#include <vector>

#include "data/asset_container.h"
#include "fuzz/file_inputs.h"
#include "support/container_writer.h"
#include "support/synthetic_location.h"
#include "support/synthetic_rom.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(const char* dir, const char* name, const Bytes& bytes) {
  QvTestWriteFile(std::string(dir) + "/" + name, bytes);
}

Bytes Tagged(uint8_t tag, const Bytes& rest) {
  Bytes out(rest.size() + 1, tag);
  for (size_t i = 0; i < rest.size(); i++) out[i + 1] = rest[i];
  return out;
}

// The image's bytes up to its last non-zero one: the fuzz target fills the
// rest with zeros.
Bytes Lead(const QvTestRom& rom) {
  size_t n = rom.size();
  while (n > 0 && rom[n - 1] == 0) n--;
  return Bytes(rom.begin(), rom.begin() + long(n));
}

QvTestTablePack FuzzPack() {
  QvTestTablePack p = QvTestTablePackMake();
  p.fingerprint = kQvFuzzTableFingerprint;
  return p;
}

}  // namespace

void QvTestAssetFileSeeds(const char* dir) {
  QvTestContainer small;
  QvTestContainerAdd(small, kQvAssetDataStamp, 0, QvTestStampBytes(kQvFuzzAssetStamp));
  QvTestContainerAdd(small, kQvAssetDialogue, 0, QvTestRecordList({{'a', 'b'}, {}, {1, 2, 3}}));
  QvTestContainerAdd(small, kQvAssetRomExcerpt, 0x1000, Bytes(16, 0xE1));
  QvTestContainerAdd(small, kQvAssetRomExcerpt, 0x1008, Bytes(4, 0xE2));
  QvTestContainerAdd(small, kQvAssetRomExcerpt, 0x3FFFF8, Bytes(16, 0xE3));  // runs past the ROM's end
  QvTestContainerAdd(small, kQvAssetRomExcerpt, 0x7FFFFFF0u, {});
  Write(dir, "stamped_excerpts", QvTestContainerBytes(small));

  QvTestContainer wrongStamp;
  QvTestContainerAdd(wrongStamp, kQvAssetDataStamp, 0, QvTestStampBytes(kQvFuzzAssetStamp ^ 1));
  Write(dir, "wrong_stamp", QvTestContainerBytes(wrongStamp));

  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  QvTestContainer whole = QvTestFieldLocationContainer(loc);
  QvTestContainerAdd(whole, kQvAssetDataStamp, 0, QvTestStampBytes(kQvFuzzAssetStamp));
  Write(dir, "location", QvTestContainerBytes(whole));
}

void QvTestTableFileSeeds(const char* dir) {
  // One whole pack (its tables make it large); the others carry only the
  // header, #defines and pool, so they pass the file checks and fail the load.
  Write(dir, "tables_arg", Tagged(kQvFuzzTablesArg, QvTestTablePackFile(FuzzPack())));
  QvTestTablePack headOnly = FuzzPack();
  for (QvTestPackTable& t : headOnly.tables) t.omit = true;
  Write(dir, "head_in_assets", Tagged(kQvFuzzTablesInAssets, QvTestTablePackInAssets(headOnly)));
  Write(dir, "head_beside", Tagged(kQvFuzzTablesBeside, QvTestTablePackFile(headOnly)));
  QvTestTablePack badFormat = headOnly;
  badFormat.format = 2;
  Write(dir, "bad_format", Tagged(kQvFuzzTablesArg, QvTestTablePackFile(badFormat)));
}

void QvTestRomFileSeeds(const char* dir) {
  QvTestRom blank = QvTestRomMake();
  Write(dir, "dump", Tagged(kQvFuzzRomDump, Lead(blank)));
  QvTestRom marked = QvTestRomMake();
  QvTestRomPutBlock(marked, 0, {0x11, 0x22, 0x33, 0x44});
  Write(dir, "dump_marked", Tagged(kQvFuzzRomDump, Lead(marked)));
  // A copier header of its own bytes before the blank dump.
  Bytes header(512, 0);
  header[0] = 0x80;
  Write(dir, "headered", Tagged(kQvFuzzRomHeadered, header));
  // A headered length reached by size, and one byte short of a dump.
  Write(dir, "near_size_headered", Tagged(kQvFuzzRomNearSize, {0x00, 0x02}));
  Write(dir, "near_size_short", Tagged(kQvFuzzRomNearSize, {0xFF, 0xFF}));
  Write(dir, "as_is", Tagged(kQvFuzzRomAsIs, Bytes(600, 0x5A)));
}
