// What the file-side fuzz targets and their seed writer agree on: the values a
// target installs as this build's, and how an input's first byte lays out the
// file it writes.
#pragma once

#include <cstdint>

// qv_asset_file_fuzz expects this data stamp (kind 38).
inline constexpr uint64_t kQvFuzzAssetStamp = 0x31305A5A55465100ull;
// qv_table_file_fuzz expects this pack fingerprint.
inline constexpr uint64_t kQvFuzzTableFingerprint = 0x5146555A5A544231ull;
// qv_asset_file_fuzz runs the excerpt patch with this switch value.
inline constexpr const char* kQvFuzzAssetPatch = "1000=A5,3FFFFE=5AA5";

// qv_rom_file_fuzz: byte 0 mod 4 lays out the ROM file; the bytes after it are
// the file's first bytes, zeros follow. The build's digest is that of the
// all-zero 4 MB image.
enum QvFuzzRomLayout : uint8_t {
  kQvFuzzRomAsIs = 0,       // the file is the rest, as it is
  kQvFuzzRomDump = 1,       // 4,194,304 bytes
  kQvFuzzRomHeadered = 2,   // a 512-byte copier header, then 4,194,304 bytes
  kQvFuzzRomNearSize = 3,   // 4,194,304 + (int16 from bytes 1-2) bytes; bytes 3- lead
};

// qv_table_file_fuzz: byte 0 mod 3 says how the command line reaches the file
// (the rest).
enum QvFuzzTableRoute : uint8_t {
  kQvFuzzTablesArg = 0,       // "--tables <file>"
  kQvFuzzTablesInAssets = 1,  // "--assets <file>"
  kQvFuzzTablesBeside = 2,    // "--datonly <missing file>", the file is qv_tables.dat beside it
};
