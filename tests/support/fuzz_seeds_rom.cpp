#include "support/fuzz_seeds_rom.h"

#include <string>

#include "base/le.h"
#include "data/asset_container.h"
#include "support/container_writer.h"
#include "support/field_frame.h"
#include "support/synthetic_location.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kImage = 4194304;
// Zero runs shorter than this stay inside one patch.
constexpr size_t kGapMax = 16;
constexpr size_t kPatchMax = 65535;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Write(const char* dir, const char* name, const std::vector<uint8_t>& bytes) {
  QvTestWriteFile(std::string(dir) + "/" + name, bytes);
}

std::vector<uint8_t> LocationSeed(uint16_t location, uint8_t cut, const QvTestRom& rom) {
  std::vector<uint8_t> out;
  Put16(out, location);
  out.push_back(cut);
  const std::vector<uint8_t> patches = QvTestSeedRomPatches(rom);
  out.insert(out.end(), patches.begin(), patches.end());
  return out;
}

// A work-RAM byte written before a tick of the location run.
struct RunTouch {
  uint8_t tick;
  uint32_t address;  // $7E:0000-$7F:FFFF
  uint8_t value;
};

std::vector<uint8_t> RunSeed(const QvTestFieldLocation& loc, uint8_t ticks = 4,
                             const std::vector<RunTouch>& touches = {}) {
  std::vector<uint8_t> out;
  Put16(out, uint16_t(loc.location));
  const std::vector<uint8_t> c = QvTestContainerBytes(QvTestFieldLocationContainer(loc));
  Put32(out, uint32_t(c.size()));
  out.insert(out.end(), c.begin(), c.end());
  out.push_back(uint8_t(ticks - 1));
  out.push_back(uint8_t(touches.size()));
  for (const RunTouch& t : touches) {
    out.push_back(t.tick);
    // Area 0 or 1: the whole bank, the offset the address.
    out.push_back(uint8_t(t.address >> 16) & 1);
    Put16(out, uint16_t(t.address));
    out.push_back(t.value);
  }
  const std::vector<uint8_t> patches = QvTestSeedRomPatches(QvTestFieldLocationRom(loc));
  out.insert(out.end(), patches.begin(), patches.end());
  return out;
}

// A cached packet: u32 N, the two costs, then N bytes.
std::vector<uint8_t> CachedPacket(const std::vector<uint8_t>& bytes, uint32_t n) {
  std::vector<uint8_t> out;
  Put32(out, n);
  Put32(out, 1234);
  Put32(out, 5678);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<uint8_t> Ramp(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + i);
  return b;
}

}  // namespace

std::vector<uint8_t> QvTestSeedRomPatches(const QvTestRom& rom) {
  std::vector<uint8_t> out;
  const size_t n = rom.size() < size_t(kImage) ? rom.size() : size_t(kImage);
  size_t i = 0;
  while (i < n) {
    if (rom[i] == 0) {
      i++;
      continue;
    }
    // From the first nonzero byte to the last one before a long zero run.
    size_t end = i + 1, zeros = 0;
    while (end < n && end - i < kPatchMax && zeros < kGapMax) {
      zeros = rom[end] ? 0 : zeros + 1;
      end++;
    }
    end -= zeros;
    out.push_back(0);  // the whole-image area
    out.push_back(uint8_t(i));
    out.push_back(uint8_t(i >> 8));
    out.push_back(uint8_t(i >> 16));
    Put16(out, uint32_t(end - i));
    out.insert(out.end(), rom.begin() + int64_t(i), rom.begin() + int64_t(end));
    i = end;
  }
  return out;
}

void QvTestSeedsRomLocation(const char* dir) {
  const QvTestFieldLocation standard = QvTestFieldLocationStandard();
  const QvTestRom rom = QvTestFieldLocationRom(standard);
  Write(dir, "rom_location_standard", LocationSeed(uint16_t(standard.location), 0, rom));
  // The image ends after the location headers: the animation, script and
  // colour tables lie past it.
  Write(dir, "rom_location_short", LocationSeed(uint16_t(standard.location), 39, rom));
  Write(dir, "rom_location_picture", LocationSeed(0x21, 0, QvTestFieldLocationRom(QvTestFieldFrameLocation())));
  // No tileset and no BG3 set.
  QvTestFieldLocation bare = standard;
  bare.rom.tileset = 0xFF;
  bare.rom.bg3_set = 0xFF;
  Write(dir, "rom_location_bare", LocationSeed(uint16_t(bare.location), 0, QvTestFieldLocationRom(bare)));
}

void QvTestSeedsRomView(const char* dir) {
  // Excerpts at the image's edges, overlapping ones (more than the look-back
  // of four start before one offset) and a negative one; packets good and bad.
  QvTestContainer edges;
  QvTestContainerAdd(edges, kQvAssetRomExcerpt, 0, Ramp(16, 0x10));
  QvTestContainerAdd(edges, kQvAssetRomExcerpt, uint32_t(kImage - 8), Ramp(16, 0x20));
  for (uint32_t k = 0; k < 6; k++) QvTestContainerAdd(edges, kQvAssetRomExcerpt, 0x1000 + 2 * k, Ramp(64 - 4 * k, uint8_t(0x40 * k)));
  QvTestContainerAdd(edges, kQvAssetRomExcerpt, 0xFFFFFFF0u, Ramp(32, 0x80));
  QvTestContainerAdd(edges, kQvAssetLzPacket, 0x1000, CachedPacket(Ramp(40, 1), 40));
  QvTestContainerAdd(edges, kQvAssetLzPacket, 0x2000, CachedPacket(Ramp(40, 2), 41));
  QvTestContainerAdd(edges, kQvAssetLzPacket, 0x3000, CachedPacket(std::vector<uint8_t>(70000, 7), 70000));
  Write(dir, "rom_view_edges", QvTestContainerBytes(edges));

  // The standard location's ROM as excerpts: the ROM-free path.
  QvTestContainer loc = QvTestFieldLocationContainer(QvTestFieldLocationStandard());
  const QvTestRom rom = QvTestFieldLocationRom(QvTestFieldLocationStandard());
  const std::vector<uint8_t> patches = QvTestSeedRomPatches(rom);
  for (size_t at = 0; at + 6 <= patches.size();) {
    const uint32_t off = patches[at + 1] | patches[at + 2] << 8 | patches[at + 3] << 16;
    const size_t n = QvLe16(&patches[at + 4]);
    QvTestContainerAdd(loc, kQvAssetRomExcerpt, off,
                       std::vector<uint8_t>(patches.begin() + int64_t(at + 6), patches.begin() + int64_t(at + 6 + n)));
    at += 6 + n;
  }
  QvTestContainerAdd(loc, kQvAssetLzPacket, uint32_t(kQvTestLocationDataAt), CachedPacket(Ramp(256, 3), 256));
  Write(dir, "rom_view_location", QvTestContainerBytes(loc));

  // An excerpt whose end lies just below the top of the offsets.
  QvTestContainer top;
  QvTestContainerAdd(top, kQvAssetRomExcerpt, 0x7FFFFFF0u, Ramp(8, 0x90));
  QvTestContainerAdd(top, kQvAssetRomExcerpt, 0x10, Ramp(8, 0xA0));
  Write(dir, "rom_view_top", QvTestContainerBytes(top));
}

void QvTestSeedsLocationRun(const char* dir) {
  Write(dir, "location_run_standard", RunSeed(QvTestFieldLocationStandard()));
  Write(dir, "location_run_picture", RunSeed(QvTestFieldFrameLocation()));
  QvTestFieldLocation busy = QvTestFieldFrameLocation();
  busy.script = QvTestFieldLocationBusyScript(16);
  Write(dir, "location_run_busy", RunSeed(busy));
  // A script that opens the dialogue window and changes the screen layers
  // while the field runs.
  QvTestFieldLocation pokes = QvTestFieldFrameLocation();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  sc.Ops({0x4A, 0xD7, 0x0B, 0x7E, 0x1F});
  sc.Ops({0x4A, 0x30, 0x01, 0x7E, 0x02});
  sc.Ops({0x4A, 0x29, 0x01, 0x7E, 0x01});
  sc.Ops({0xAD, 0x10, 0xB2});
  pokes.script = sc.Bytes();
  Write(dir, "location_run_pokes", RunSeed(pokes));
  // The same bytes written straight into the work RAM between ticks: the
  // dialogue window opened at the second, the layers changed at the third.
  Write(dir, "location_run_touches",
        RunSeed(QvTestFieldFrameLocation(), 4, {{1, 0x7E0BD7, 0x1F}, {2, 0x7E0130, 0x02}, {2, 0x7E0129, 0x01}}));
  Write(dir, "location_run_one_tick", RunSeed(QvTestFieldFrameLocation(), 1));
}
