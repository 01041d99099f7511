#include "data/load_cost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/location_tables.h"
#include "data/lz.h"
#include "support/synthetic_location_rom.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 16 x 16 layers 1 and 2, no layer 3: the cell properties start at 518.
constexpr int32_t kProps = 6 + 256 + 256;

// A map packet of the given settings bytes 0-3, its layers' cells and then
// the property stream.
Bytes MapPacket(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, const Bytes& props) {
  const QvMapLayout m = QvMapLayoutOf(b0, b1);
  Bytes out = {b0, b1, b2, b3, 0x00, 0x00};
  out.resize(size_t(QvMapPropertiesStart(m)), 0x11);
  out.insert(out.end(), props.begin(), props.end());
  return out;
}

Bytes Singles(int n) {
  Bytes out;
  for (int k = 0; k < n; k++) out.insert(out.end(), {0x01, 0x02, 0x03});
  return out;
}
Bytes RunOf(uint8_t count) { return {0x81, 0x02, 0x03, count}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The stages' totals as the trace gives them, -1 for a stage not reached.
struct Stages {
  long masks = -1, planes = -1, rle = -1, a66b = -1;
};
Stages StagesOf(const std::string& text) {
  Stages s;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    char name[16];
    long v = 0;
    if (sscanf(line.c_str(), "mapcost: after %15s %ld", name, &v) == 2) {
      const std::string n = name;
      if (n == "masks") s.masks = v;
      if (n == "planes") s.planes = v;
      if (n == "rle") s.rle = v;
      if (n == "a66b") s.a66b = v;
    }
    at = end + 1;
  }
  return s;
}

class LoadCost : public ::testing::Test {
 protected:
  void SetUp() override {
    QvLzTestReset();
    QvLoadCostTestReset();
  }
  void TearDown() override {
    QvLzTestReset();
    QvLoadCostTestReset();
  }
  int32_t Len() const { return int32_t(rom.size()); }
  // A location with no tileset, no BG3 set and only the given map packet.
  QvTestLocationPlaced PutMap(const Bytes& map, uint8_t bounds0 = 0x80) {
    loc.tileset = kQvLocNone;
    loc.bg3_set = kQvLocNone;
    loc.bounds[0] = bounds0;
    loc.map_packet = map;
    return QvTestLocationPut(rom, loc);
  }
  int64_t Build(const uint8_t* image = nullptr, int32_t image_len = 0) {
    return QvPacketMapBuildCost(rom.data(), Len(), loc.location, image, image_len);
  }
  int64_t Lz(int32_t off, int variant) { return QvLzCost(rom.data(), Len(), off, variant); }

  QvTestRom rom = QvTestRomMake();
  QvTestLocation loc;
};

// Masks of 16 x 16 layers with no BG3 set and header byte 10 bit 7 set:
// 2,606 + 116 + 6 x 110 + 506.
constexpr long kMasksBase = 2606 + 116 + 660 + 506;
// Planes of two 16 x 16 layers and no layer 3.
constexpr long kPlanes16 = (1824 + 134) * 16 + 330 + (1824 + 134) * 16 + 246 + 56;

// The cell properties' walk over 256 cells in both models.
struct RleCase {
  const char* name;
  Bytes props;
  int64_t build;   // the map build's rle stage, its 282 included
  int64_t unpack;  // the unpack's walk, its ending included
};

class LoadCostRle : public LoadCost, public ::testing::WithParamInterface<RleCase> {};

const RleCase kRleCases[] = {
    // 240 cells in a row at 238, 15 row ends at 372 (366), the last one ending.
    {"AllSingles", Singles(256), 282 + 240 * 238 + 15 * 372 + 406, 240 * 238 + 15 * 366 + 213990},
    // A count of 0 is 256 cells: 15 further cells start a row; the run's last
    // cell is the map's.
    {"OneRunOfZeroCount", RunOf(0), 282 + 372 + 240 * 256 + 15 * 390 + 244, 348 + 240 * 256 + 15 * 384 + 213828},
    // 255 cells (15 row changes, last cell at x = 14), then a single.
    {"RunThenSingle", Cat({RunOf(255), Singles(1)}), 282 + 354 + 239 * 256 + 15 * 390 + 76 + 406,
     348 + 239 * 256 + 15 * 384 + 76 + 213990},
    // 200 cells, then a run going on past the map's last cell.
    {"RunEndsInsideARun", Cat({RunOf(200), RunOf(200)}),
     282 + 354 + 187 * 256 + 12 * 390 + 76 + 354 + 52 * 256 + 3 * 390 + 238,
     348 + 187 * 256 + 12 * 384 + 76 + 348 + 52 * 256 + 3 * 384 + 213822},
    // A run whose last cell ends row 0, then a run of 256 from row 1.
    {"RunLastCellAtARowEnd", Cat({RunOf(16), RunOf(0)}), 282 + 354 + 15 * 256 + 210 + 372 + 225 * 256 + 14 * 390 + 238,
     348 + 15 * 256 + 204 + 348 + 225 * 256 + 14 * 384 + 213822},
};

TEST_P(LoadCostRle, BuildStageAndUnpackCostTheStreamByHand) {
  const RleCase& c = GetParam();
  const Bytes map = MapPacket(0, 0, 0, 0, c.props);
  PutMap(map);
  QvTestEnv env("QV_MAPCOST_DEBUG", "1");
  QvTestNotes notes;
  const int64_t total = Build();
  const Stages s = StagesOf(notes.text);
  EXPECT_EQ(s.masks, kMasksBase);
  EXPECT_EQ(s.planes, kMasksBase + kPlanes16);
  EXPECT_EQ(s.rle, kMasksBase + kPlanes16 + c.build);
  // No zone records: the zone stage's constant alone, the trace 76 above.
  EXPECT_EQ(s.a66b, s.rle + 201794 + 76);
  EXPECT_EQ(total, s.rle + 201794 + 94);
  EXPECT_EQ(QvPacketMapUnpackCost(map.data(), int32_t(map.size())), 2 * 31226 + c.unpack);
}

INSTANTIATE_TEST_SUITE_P(Streams, LoadCostRle, ::testing::ValuesIn(kRleCases),
                         [](const ::testing::TestParamInfo<RleCase>& i) { return std::string(i.param.name); });

TEST_F(LoadCost, LayerCopyOfSixteenBySixteenIs31226) {
  // Two 16 x 16 layers, or three with layer 3 (map byte 1 bit 7); one run
  // of 256 cells after them.
  const Bytes two = MapPacket(0, 0, 0, 0, RunOf(0));
  const Bytes three = MapPacket(0, 0x80, 0, 0, RunOf(0));
  ASSERT_EQ(three.size(), two.size() + 256);
  const int64_t rle = 348 + 240 * 256 + 15 * 384 + 213828;
  EXPECT_EQ(QvPacketMapUnpackCost(two.data(), int32_t(two.size())), 2 * 31226 + rle);
  EXPECT_EQ(QvPacketMapUnpackCost(three.data(), int32_t(three.size())), 3 * 31226 + rle);
  // Layer 1 of 32 x 16 and layer 2 of 48 x 16: L(32,16) + L(48,16).
  const Bytes wide = MapPacket(0x21, 0, 0, 0, Cat({RunOf(0), RunOf(0)}));
  const int64_t l32 = 16 * 32 * 114 + 15 * 128 + 122, l48 = 16 * 48 * 114 + 15 * 128 + 122;
  // 512 cells in two runs of 256 over rows of 32: 7 further cells of each
  // start a row, and the first run's last cell ends row 7.
  const int64_t rle2 = 348 + 248 * 256 + 7 * 384 + 204 + 348 + 248 * 256 + 7 * 384 + 213828;
  EXPECT_EQ(QvPacketMapUnpackCost(wide.data(), int32_t(wide.size())), l32 + l48 + rle2);
}

TEST_F(LoadCost, UnpackGivesZeroWhenTheStreamRunsOutOrThePacketIsShort) {
  // One byte short of the last single, of a run's count, of a run's values.
  const Bytes full = MapPacket(0, 0, 0, 0, Singles(256));
  for (size_t cut : {size_t(1), size_t(3)}) {
    const Bytes b(full.begin(), full.end() - long(cut));
    EXPECT_EQ(QvPacketMapUnpackCost(b.data(), int32_t(b.size())), 0) << cut;
  }
  const Bytes run = MapPacket(0, 0, 0, 0, RunOf(0));
  EXPECT_EQ(QvPacketMapUnpackCost(run.data(), int32_t(run.size()) - 1), 0);
  const Bytes none = MapPacket(0, 0, 0, 0, {});
  EXPECT_EQ(QvPacketMapUnpackCost(none.data(), int32_t(none.size())), 0);
  EXPECT_EQ(QvPacketMapUnpackCost(full.data(), 7), 0);
  EXPECT_EQ(QvPacketMapUnpackCost(nullptr, 1000), 0);
  // Bytes after the last cell are not read.
  Bytes extra = full;
  extra.insert(extra.end(), {0xFF, 0xFF});
  EXPECT_EQ(QvPacketMapUnpackCost(extra.data(), int32_t(extra.size())),
            QvPacketMapUnpackCost(full.data(), int32_t(full.size())));
}

// The mask stage by map bytes 1-3, the BG3 set and header byte 10.
struct MaskCase {
  uint8_t b0, b1, b2, b3;
  bool bg3;
  uint8_t bounds0;
  long masks;
};

TEST_F(LoadCost, MaskStageByTheMapSettingsBytes) {
  const long dims16 = 6 * 110;
  const MaskCase cases[] = {
      {0, 0, 0, 0, false, 0x80, 2606 + 116 + dims16 + 506},
      {0, 0, 0, 0, true, 0x80, 2606 + dims16 + 506},
      {0, 0, 0, 0, true, 0x00, 2606 + dims16 + 506 + 8},
      {0, 0x10, 0, 0, true, 0x80, 2606 + 46 + dims16 + 506},
      {0, 0x80, 0, 0, true, 0x80, 2606 + 24 + dims16 + 506},
      // Bit 3 alone: the low field is 0.
      {0, 0, 0x08, 0, true, 0x80, 2606 + 182 + dims16 + 506},
      {0, 0, 0x0B, 0, true, 0x80, 2606 + 182 + 3 * 54 + 122 + dims16 + 506},
      {0, 0, 0xA0, 0, true, 0x80, 2606 + 182 + 2 * 54 + 170 + dims16 + 506},
      {0, 0, 0, 0x35, true, 0x80, 2606 + 182 + 5 * 54 + 64 + 3 * 54 + 112 + dims16 + 506},
      {0, 0, 0x0B, 0x35, true, 0x80,
       2606 + 182 + 3 * 54 + 122 + 182 + 5 * 54 + 64 + 3 * 54 + 112 + dims16 + 506},
      // Widths 32 and 48, layer 3 of 32 x 32 (present: bit 7 of byte 1).
      {0x21, 0x85, 0, 0, true, 0x80, 2606 + 24 + 92 + 116 + 110 + 110 + 92 + 92 + 506},
      // All four sizes of 64.
      {0xFF, 0x0F, 0, 0, true, 0x80, 2606 + 6 * 50 + 506},
  };
  for (const MaskCase& c : cases) {
    rom = QvTestRomMake();
    loc = QvTestLocation{};
    PutMap({c.b0, c.b1, c.b2, c.b3, 0, 0, 0, 0}, c.bounds0);
    if (c.bg3) QvTestRomPut8(rom, kQvLocHeaderTable + 14 * int32_t(loc.location) + 2, 0x31);
    QvLoadCostTestReset();
    QvTestEnv env("QV_MAPCOST_DEBUG", "1");
    QvTestNotes notes;
    // Eight bytes: the stream runs short, so the build stops after the planes.
    EXPECT_EQ(Build(), -1);
    const Stages s = StagesOf(notes.text);
    EXPECT_EQ(s.masks, c.masks) << std::hex << int(c.b0) << " " << int(c.b1) << " " << int(c.b2) << " "
                                << int(c.b3);
    EXPECT_EQ(s.rle, -1);
  }
}

TEST_F(LoadCost, PlaneStageStopsBeforeLayerThreeWhenItIsAbsent) {
  struct Case {
    uint8_t b0, b1;
    long planes;
  } cases[] = {
      {0x00, 0x00, (1824 + 134) * 16 + 330 + (1824 + 134) * 16 + 246 + 56},
      {0x21, 0x00, (3648 + 134) * 16 + 330 + (5472 + 134) * 16 + 246 + 56},
      {0x21, 0x85, (3648 + 134) * 16 + 330 + (5472 + 134) * 16 + 246 + 50 + (3648 + 134) * 32 + 246},
  };
  for (const Case& c : cases) {
    rom = QvTestRomMake();
    loc = QvTestLocation{};
    PutMap({c.b0, c.b1, 0, 0, 0, 0, 0, 0});
    QvLoadCostTestReset();
    QvTestEnv env("QV_MAPCOST_DEBUG", "1");
    QvTestNotes notes;
    EXPECT_EQ(Build(), -1);
    const Stages s = StagesOf(notes.text);
    ASSERT_GE(s.masks, 0);
    EXPECT_EQ(s.planes - s.masks, c.planes) << std::hex << int(c.b0) << " " << int(c.b1);
  }
}

TEST_F(LoadCost, TraceLinesAreWrittenOnlyUnderTheSwitch) {
  PutMap(MapPacket(0, 0, 0, 0, RunOf(0)));
  {
    QvTestNotes notes;
    EXPECT_GT(Build(), 0);
    EXPECT_EQ(notes.text, "");
  }
  QvLoadCostTestReset();
  QvTestEnv env("QV_MAPCOST_DEBUG", "1");
  QvTestNotes notes;
  const int64_t total = Build();
  const long rle = kMasksBase + kPlanes16 + 282 + 372 + 240 * 256 + 15 * 390 + 244;
  char want[256];
  snprintf(want, sizeof want, "mapcost: after masks %ld\nmapcost: after planes %ld\nmapcost: after rle %ld\n"
           "mapcost: after a66b %ld\n", kMasksBase, kMasksBase + kPlanes16, rle, rle + 201794 + 76);
  EXPECT_EQ(notes.text, want);
  EXPECT_EQ(total, rle + 201794 + 94);
}

TEST_F(LoadCost, ZoneStageCostsEachRecordByItsRun) {
  struct Case {
    std::vector<std::array<uint8_t, 7>> zones;
    int64_t cost;
  } cases[] = {
      {{}, 0},
      {{{0x01, 0x02, 0x80, 0, 0, 0, 0}}, 202 + 312},
      {{{0x01, 0x02, 0x83, 0, 0, 0, 0}}, 202 + 3 * 230 + 312},
      {{{0x01, 0x02, 0x00, 0, 0, 0, 0}}, 184 + 312},
      {{{0x01, 0x02, 0x01, 0, 0, 0, 0}}, 184 + 194 + 304},
      {{{0x01, 0x02, 0x04, 0, 0, 0, 0}}, 184 + 194 + 3 * 186 + 304},
      {{{0, 0, 0x83, 0, 0, 0, 0}, {0, 0, 0x00, 0, 0, 0, 0}, {0, 0, 0x04, 0, 0, 0, 0}},
       (202 + 690 + 312) + (184 + 312) + (184 + 194 + 558 + 304)},
      // A full vertical run of 127 further cells.
      {{{0, 0, 0xFF, 0, 0, 0, 0}}, 202 + 127 * 230 + 312},
  };
  int64_t none = 0;
  for (const Case& c : cases) {
    rom = QvTestRomMake();
    loc = QvTestLocation{};
    loc.zones = c.zones;
    PutMap(MapPacket(0, 0, 0, 0, RunOf(0)));
    const int64_t total = Build();
    if (c.zones.empty()) none = total;
    EXPECT_EQ(total - none, c.cost) << c.zones.size();
  }
  EXPECT_EQ(none, kMasksBase + kPlanes16 + 282 + 372 + 240 * 256 + 15 * 390 + 244 + 201794 + 94);
}

TEST_F(LoadCost, ZoneStageCountsAtMost4097Records) {
  loc.zones.assign(5000, {0, 0, 0x00, 0, 0, 0, 0});
  PutMap(MapPacket(0, 0, 0, 0, RunOf(0)));
  const int64_t rest = kMasksBase + kPlanes16 + 282 + 372 + 240 * 256 + 15 * 390 + 244 + 201794 + 94;
  EXPECT_EQ(Build(), rest + 4097 * int64_t(184 + 312));
  // A range whose end lies before its start holds no record.
  QvTestRomPut16(rom, kQvZoneTable + 2 * int32_t(loc.location) + 2, 0x0100);
  EXPECT_EQ(Build(), rest);
}

TEST_F(LoadCost, BuildReadsThePropertiesPastThePacketFromTheWorkRam) {
  // The packet holds the layers only: the stream comes from $B500 + 518 on.
  const Bytes map = MapPacket(0, 0, 0, 0, {});
  PutMap(map);
  EXPECT_EQ(Build(), -1);
  std::vector<uint8_t> wram(131072, 0);
  const Bytes run = RunOf(0);
  for (size_t k = 0; k < run.size(); k++) wram[0xB500 + kProps + k] = run[k];
  const int64_t rest = kMasksBase + kPlanes16 + 201794 + 94;
  EXPECT_EQ(Build(wram.data(), int32_t(wram.size())), rest + 282 + 372 + 240 * 256 + 15 * 390 + 244);
  // A work RAM too short to hold $B500 on reads as zeros: single cells.
  EXPECT_EQ(Build(wram.data(), 0xB000), rest + 282 + 240 * 238 + 15 * 372 + 406);
  // A stream that goes on from the packet into the work RAM: the packet's
  // last byte is the run's first, and the work RAM's byte there is not read.
  PutMap(MapPacket(0, 0, 0, 0, {0x81}));
  wram[0xB500 + kProps] = 0x00;
  EXPECT_EQ(Build(wram.data(), int32_t(wram.size())), rest + 282 + 372 + 240 * 256 + 15 * 390 + 244);
}

TEST_F(LoadCost, BuildWithoutWorkRamFailsOnAShortStream) {
  // Two bytes of the last single, three of a run (its count missing).
  const Bytes singles = MapPacket(0, 0, 0, 0, Singles(256));
  PutMap(Bytes(singles.begin(), singles.end() - 1));
  EXPECT_EQ(Build(), -1);
  const Bytes run = MapPacket(0, 0, 0, 0, RunOf(0));
  PutMap(Bytes(run.begin(), run.end() - 1));
  EXPECT_EQ(Build(), -1);
  PutMap(run);
  EXPECT_GT(Build(), 0);
}

TEST_F(LoadCost, BuildRejectsUnusableInput) {
  const Bytes map = MapPacket(0, 0, 0, 0, RunOf(0));
  PutMap(map);
  const int32_t header_end = kQvLocHeaderTable + 14 * int32_t(loc.location) + 14;
  EXPECT_GT(QvPacketMapBuildCost(rom.data(), Len(), loc.location, nullptr, 0), 0);
  EXPECT_EQ(QvPacketMapBuildCost(nullptr, Len(), loc.location, nullptr, 0), -1);
  EXPECT_EQ(QvPacketMapBuildCost(rom.data(), Len(), 512, nullptr, 0), -1);
  EXPECT_EQ(QvPacketMapBuildCost(rom.data(), header_end - 1, loc.location, nullptr, 0), -1);
  // A pointer to zeros: the packet decodes to nothing.
  QvTestRomPutPtr(rom, kQvMapPtrTable + 3 * int32_t(loc.map), 0xFFFF00);
  EXPECT_EQ(Build(), -1);
  // A packet cut by the end of the image.
  const QvTestLocationPlaced late = QvTestLocationPut(rom, loc, 0x380000);
  EXPECT_GT(Build(), 0);
  EXPECT_EQ(QvPacketMapBuildCost(rom.data(), late.map + 4, loc.location, nullptr, 0), -1);
  // Packets of 7 and of 8 bytes (the latter runs short in the stream).
  for (int n : {7, 8}) {
    PutMap(Bytes(map.begin(), map.begin() + n));
    EXPECT_EQ(Build(), -1) << n;
  }
  // A map pointer outside the image.
  const int32_t ptr = kQvMapPtrTable + 3 * int32_t(loc.map);
  EXPECT_EQ(QvPacketMapBuildCost(rom.data(), ptr + 2, loc.location, nullptr, 0), -1);
}

// A location with every packet present.
class LoadCostLocation : public LoadCost {
 protected:
  void SetUp() override {
    LoadCost::SetUp();
    for (int i = 0; i < 8; i++) {
      Bytes gfx(200 + 30 * size_t(i));
      for (size_t k = 0; k < gfx.size(); k++) gfx[k] = uint8_t(k * 7 + size_t(i));
      loc.gfx[size_t(i)] = gfx;
    }
    loc.bg3_gfx = Bytes(300, 0x42);
    loc.tile_asm = Bytes(256, 0x13);
    loc.bg3_asm = Bytes(128, 0x24);
    loc.map_packet = MapPacket(0, 0, 0, 0, RunOf(0));
    loc.script_packet = {0x01, 0x02, 0x03, 0x00};
    loc.zones = {{0x01, 0x02, 0x83, 0, 0, 0, 0}};
    placed = QvTestLocationPut(rom, loc);
  }
  int64_t Build() { return QvPacketMapBuildCost(rom.data(), Len(), loc.location, nullptr, 0); }
  QvTestLocationPlaced placed;
};

TEST_F(LoadCostLocation, ThirteenPacketsAndTheirTransferCycles) {
  // The variants differ for these packets, so a wrong one shows.
  ASSERT_NE(Lz(placed.gfx[6], 0), Lz(placed.gfx[6], 1));
  ASSERT_NE(Lz(placed.script, 0), Lz(placed.script, 1));
  int64_t want = 0;
  for (int i = 0; i < 8; i++) want += Lz(placed.gfx[size_t(i)], i >= 6 ? 1 : 0);
  want += Lz(placed.tile_asm, 0) + Lz(placed.map, 0) + Build();
  want += Lz(placed.bg3_gfx, 1) + Lz(placed.bg3_asm, 0) + Lz(placed.script, 1);
  int64_t transfer = -1;
  int count = -1;
  EXPECT_EQ(QvPacketLocCost(rom.data(), Len(), loc.location, &transfer, &count), want + 1426744);
  EXPECT_EQ(count, 13);
  EXPECT_EQ(transfer, 228520);
  EXPECT_EQ(transfer, 5 * 32792 + 31768 + 32792);
  // The reload: tile assembly, map and its build, BG3 assembly, script.
  EXPECT_EQ(QvPacketReloadCost(rom.data(), Len(), loc.location),
            Lz(placed.tile_asm, 0) + Lz(placed.map, 0) + Build() + Lz(placed.bg3_asm, 0) + Lz(placed.script, 1));
  // The outs may be null.
  EXPECT_EQ(QvPacketLocCost(rom.data(), Len(), loc.location, nullptr, nullptr), want + 1426744);
}

TEST_F(LoadCostLocation, MissingPacketsAreLeftOutOfCostCountAndTransfer) {
  // Packets 5 and 7 of the list read $FF and the location has no BG3 set.
  const int32_t list = kQvTilesetListTable + 8 * loc.tileset;
  QvTestRomPut8(rom, list + 5, kQvLocNone);
  QvTestRomPut8(rom, list + 7, kQvLocNone);
  QvTestRomPut8(rom, kQvLocHeaderTable + 14 * int32_t(loc.location) + 2, kQvLocNone);
  int64_t want = 0;
  for (int i : {0, 1, 2, 3, 4, 6}) want += Lz(placed.gfx[size_t(i)], i >= 6 ? 1 : 0);
  want += Lz(placed.tile_asm, 0) + Lz(placed.map, 0) + Build() + Lz(placed.script, 1);
  int64_t transfer = 0;
  int count = 0;
  EXPECT_EQ(QvPacketLocCost(rom.data(), Len(), loc.location, &transfer, &count), want + 1426744);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(transfer, 5 * 32792);
  // No tileset: neither its list nor its tile assembly.
  QvTestRomPut8(rom, kQvLocHeaderTable + 14 * int32_t(loc.location) + 1, kQvLocNone);
  EXPECT_EQ(QvPacketLocCost(rom.data(), Len(), loc.location, &transfer, &count),
            Lz(placed.map, 0) + Build() + Lz(placed.script, 1) + 1426744);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(transfer, 0);
  EXPECT_EQ(QvPacketReloadCost(rom.data(), Len(), loc.location), Lz(placed.map, 0) + Build() + Lz(placed.script, 1));
}

TEST_F(LoadCostLocation, ABrokenMapPacketCostsItsDecompressionOnly) {
  // A reference before any byte: the packet decodes to nothing, so neither
  // the build nor the unpack adds to it.
  const Bytes broken = QvTestLzRefBeforeStart();
  QvTestRomPutBlock(rom, placed.map, broken);
  int64_t transfer = 0;
  int count = 0;
  const int64_t total = QvPacketLocCost(rom.data(), Len(), loc.location, &transfer, &count);
  int64_t want = 0;
  for (int i = 0; i < 8; i++) want += Lz(placed.gfx[size_t(i)], i >= 6 ? 1 : 0);
  want += Lz(placed.tile_asm, 0) + Lz(placed.map, 0);
  want += Lz(placed.bg3_gfx, 1) + Lz(placed.bg3_asm, 0) + Lz(placed.script, 1);
  EXPECT_EQ(Build(), -1);
  EXPECT_EQ(total, want + 1426744);
  EXPECT_EQ(count, 13);
}

TEST_F(LoadCostLocation, UnusableImagesGiveZeroAndClearTheOuts) {
  const int32_t header_end = kQvLocHeaderTable + 14 * int32_t(loc.location) + 14;
  struct Case {
    const uint8_t* rom;
    int32_t len;
    uint32_t location;
  } cases[] = {
      {nullptr, Len(), loc.location},
      {rom.data(), Len(), 512},
      {rom.data(), Len(), 0xFFFFFFFFu},
      {rom.data(), header_end - 1, loc.location},
      {rom.data(), 0, loc.location},
  };
  for (const Case& c : cases) {
    int64_t transfer = 77;
    int count = 77;
    EXPECT_EQ(QvPacketLocCost(c.rom, c.len, c.location, &transfer, &count), 0);
    EXPECT_EQ(transfer, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(QvPacketReloadCost(c.rom, c.len, c.location), 0);
  }
  // The header alone inside: the packets and their tables lie past the end.
  int64_t transfer = 0;
  int count = 0;
  EXPECT_EQ(QvPacketLocCost(rom.data(), header_end, loc.location, &transfer, &count), 1426744);
  EXPECT_EQ(count, 0);
  // The BG3 set is there but its graphics pointer is not: no transfer either.
  EXPECT_EQ(transfer, 0);
  EXPECT_EQ(QvPacketReloadCost(rom.data(), header_end, loc.location), 0);
}

}  // namespace
