#include "seeds/memory_seeds.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/le.h"
#include "data/asset_container.h"
#include "data/table_registry.h"
#include "field/vm.h"
#include "render/text_font.h"
#include "support/container_writer.h"
#include "support/lz_writer.h"
#include "support/synthetic_font.h"
#include "support/synthetic_location.h"
#include "support/synthetic_scene.h"
#include "support/synthetic_script.h"
#include "support/synthetic_sheet.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"
#include "support/wide_data_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(const char* dir, const char* name, const Bytes& bytes) {
  QvTestWriteFile(std::string(dir) + "/" + name, bytes);
}

void WriteText(const char* dir, const char* name, const std::string& text) {
  Write(dir, name, Bytes(text.begin(), text.end()));
}

Bytes Tagged(uint8_t tag, const Bytes& rest) {
  Bytes out(rest.size() + 1, tag);
  for (size_t i = 0; i < rest.size(); i++) out[i + 1] = rest[i];
  return out;
}

// A patch list of the table-pack and wide-data targets: a tag byte, then
// (u16 offset, u8 value) triples.
struct Patch {
  uint16_t at;
  uint8_t value;
};

Bytes PatchList(uint8_t tag, const std::vector<Patch>& patches) {
  Bytes out = {tag};
  for (const Patch& p : patches) {
    out.push_back(uint8_t(p.at));
    out.push_back(uint8_t(p.at >> 8));
    out.push_back(p.value);
  }
  return out;
}

// A scene whose three layers and priority map use every standard record,
// flipped quadrants and BG3 records included.
QvTestSceneDesc PatternScene() {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int y = 0; y < d.height[0]; y++) {
    for (int x = 0; x < d.width[0]; x++) {
      QvTestSceneCell(d, 0, x, y, uint16_t(1 + (x + y) % 7));
      QvTestSceneCell(d, 1, x, y, uint16_t((x * 3 + y) % 9 == 0 ? 4 : 511));
      QvTestSceneCell(d, 2, x, y, uint16_t(1 + (x ^ y) % 2));
      QvTestSceneCell(d, 3, x, y, uint8_t((x + 2 * y) % 3));
    }
  }
  return d;
}

// Function f of the object: the ops, then the closing bytes.
void Function(QvTestScript& sc, int object, int f, std::initializer_list<uint8_t> ops) {
  sc.Func(object, f);
  sc.Ops(ops);
}

}  // namespace

void QvTestAssetContainerSeeds(const char* dir) {
  // Record lists of several shapes (empty records, an empty list, one long
  // record), a bare payload and an empty one.
  QvTestContainer lists;
  QvTestContainerAdd(lists, kQvAssetDialogue, 0, QvTestRecordList({{'a', 'b'}, {}, {1, 2, 3}}));
  QvTestContainerAdd(lists, kQvAssetDialogue, 1, QvTestRecordList({}));
  QvTestContainerAdd(lists, kQvAssetEventScript, 2, QvTestRecordList({Bytes(300, 0x42), {7}}));
  QvTestContainerAdd(lists, kQvAssetDataStamp, 0, QvTestStampBytes(0x0123456789ABCDEFull));
  QvTestContainerAdd(lists, kQvAssetRomExcerpt, 0x1000, Bytes(16, 0xE1));
  QvTestContainerAdd(lists, kQvAssetCollision, 3, {});
  Write(dir, "record_lists", QvTestContainerBytes(lists));

  // The same kind and index twice, and a version the reader may refuse.
  QvTestContainer twice;
  twice.version = 2;
  QvTestContainerAdd(twice, kQvAssetDialogue, 5, QvTestRecordList({{'x'}}));
  QvTestContainerAdd(twice, kQvAssetDialogue, 5, QvTestRecordList({{'y', 'z'}}));
  Write(dir, "version2_twice", QvTestContainerBytes(twice));

  Write(dir, "scene", QvTestContainerBytes(QvTestSceneContainer(QvTestSceneStandard())));
}

void QvTestDialogueTextSeeds(const char* dir) {
  // The font's widths: a few narrow and wide glyphs among 6-pixel ones.
  QvTestFontBuilder font(6);
  font.Width(0, 12).Width(8, 2).Width(11, 3).Width(40, 9).Width(83, 0);
  const Bytes record = font.Bytes();
  const Bytes widths(record.begin(), record.begin() + kQvTextGlyphs);
  auto seed = [&](const char* name, const std::string& text) {
    Bytes b = widths;
    b.insert(b.end(), text.begin(), text.end());
    Write(dir, name, b);
  };
  // Lines that wrap, a new line (10), a page wait (11), a page end (12),
  // indented lines (a blank, code 2) and a word longer than a line.
  seed("layout",
       "Hello there, traveller. The road north is long and the bridge is out,"
       " so take the ferry.\n Indented line\x0B"
       "\x02Second page after the wait\x0C"
       "Third page: Supercalifragilisticexpialidociousandthensome wraps.\n"
       "a\nb\nc\nd\ne\nf");
  // Numbers of 1-3 bytes, every party name, the item, and unknown codes.
  seed("expand",
       "You got \x01\x0D gil, \x01\x0E steps, \x01\x0F points!\n"
       "\x01\x13 \x01\x14 \x01\x15 \x01\x16 \x01\x17 \x01\x18 \x01\x19\x0B"
       "\x01\x1A and \x01\x1B, \x01\x1C, \x01\x1D, \x01\x20 found \x01\x1F.\x01\x05\x01");
  // Code 3 controls (recorded, then past the 32 it keeps), an end at code 4.
  std::string controls = "Start\x03" "BC";
  for (int k = 0; k < 34; k++) controls += std::string("w\x03") + char('A' + k % 16) + char('A' + k / 16);
  controls += " end\x04 after the end\x03";
  seed("controls", controls);
  // The UTF-8 signs the mapping knows, one it does not, and stray bytes.
  seed("utf8",
       "Wait\xE2\x80\xA6 \xE2\x80\x9Dquoted\xE2\x80\x9D \xE2\x80\x94 \xE2\x99\xA5 \xE2\x99\xAB \xE2\x88\x9E "
       "\xE2\x82\xAC \xC3\xA9 \xFF\x80 tail \xE2\x80");
}

void QvTestEventScriptSeeds(const char* dir) {
  Write(dir, "location_script", QvTestFieldLocationScript());
  Write(dir, "busy_objects", QvTestFieldLocationBusyScript(5));

  // Variables, arithmetic and branches in the init phase; calls between
  // objects, waits and loops in the run phase.
  QvTestScript calls(3);
  Function(calls, 0, 0, {0x50, 0x00, 0x05, 0x00, 0x51, 0x02, 0x00, 0x5B, 0x00, 0x01, 0x56, 0x10, 0x00, 0x03, 0x00});
  Function(calls, 0, 1, {0x04, 0x02, 0x32, 0x5F, 0x00, 0x01, 0x12, 0x00, 0x00, 0x00, 0x02, 0xAD, 0x02, 0x11, 0x0D, 0xB2});
  Function(calls, 1, 0, {0x4F, 0x04, 0x07, 0x63, 0x04, 0x03, 0x00});
  Function(calls, 1, 1, {0xAD, 0x01, 0x10, 0x02, 0xAD, 0x03, 0xB2});
  Function(calls, 1, 2, {0x02, 0x04, 0x13, 0x67, 0x04, 0x0F, 0x6B, 0x04, 0x55, 0xB9, 0x00});
  Function(calls, 2, 0, {0x0C, 0x02, 0x0F, 0x17, 0x00});
  Function(calls, 2, 1, {0x05, 0x00, 0x24, 0x1B, 0x1D, 0xBA, 0x0B, 0x02, 0xB2});
  Function(calls, 2, 3, {0x07, 0x01, 0x41, 0xBC, 0x00});
  Write(dir, "calls_vars", calls.Bytes());

  // Every op byte once, each with zero operands at its own length, sixteen
  // to an object: function 0 sets a variable and returns into the run of
  // ops, which ends in a halt; functions 1-15 start at the run's ops, so
  // that a call can start any of them.
  QvTestScript all(16);
  for (int o = 0; o < 16; o++) {
    Function(all, o, 0, {0x50, uint8_t(2 * o), uint8_t(o + 1), 0x00, 0x00});
    for (int k = 0; k < 16; k++) {
      const uint8_t op = uint8_t(16 * o + k);
      if (op == 0x00) continue;  // function 0 already returns
      if (k) all.Func(o, k);
      uint8_t probe[32] = {op};
      const int32_t len = QvVmOpLength(probe, int32_t(sizeof probe), 0);
      all.Ops({op});
      all.Fill(0x00, len > 1 ? len - 1 : 0);
    }
    all.Ops({0xB2});
  }
  Write(dir, "every_op", all.Bytes());
}

void QvTestLzSeeds(const char* dir) {
  // Byte 0: the destination's capacity; byte 1: the packet's offset in the rest.
  std::string text;
  for (int k = 0; k < 6; k++) text += "abcabcabd the quick brown fox ";
  const Bytes data(text.begin(), text.end());
  auto seed = [&](const char* name, uint8_t cap, const Bytes& lead, const Bytes& packet) {
    Bytes b = {cap, uint8_t(lead.size())};
    b.insert(b.end(), lead.begin(), lead.end());
    b.insert(b.end(), packet.begin(), packet.end());
    Write(dir, name, b);
  };
  seed("long_mode", 255, {}, QvTestLzCompress(data));
  QvTestLzOptions segmented;
  segmented.short_mode = true;
  segmented.groups_per_segment = 2;
  segmented.first_segment_groups = 1;
  seed("short_segments_offset", 200, {0xAA, 0xBB, 0xCC}, QvTestLzCompress(data, segmented));
  // Nineteen bytes out into a destination of ten.
  seed("overlap_capped", 10, {}, QvTestLzOverlapPacket());
  Bytes broken = QvTestLzRefBeforeStart();
  const Bytes empty = QvTestLzEmptyPacket(true);
  broken.insert(broken.end(), empty.begin(), empty.end());
  seed("ref_before_start", 64, {}, broken);
}

void QvTestRomMemPatchSeeds(const char* dir) {
  // The first byte also sets the image's length (mod 64): '1' 49, '0' 48, '+' 43.
  WriteText(dir, "set_and_or", "10=DEADBEEF,2F|=0102,3E=AABBCCDD,5=1,zz=00,7=0A0B");
  WriteText(dir, "to_the_end", "0=5A5A,1|=0F,20=0102030405060708090A0B0C0D0E0F10,30=FF,2f=ee");
  WriteText(dir, "signs_and_huge", "+1f=AB, -1=CD,7FFFFFFFFFFFFFFF=00,3|EF,2a|=");
}

void QvTestSceneBuildSeeds(const char* dir) {
  Write(dir, "patterned", QvTestContainerBytes(QvTestSceneContainer(PatternScene())));

  // Animated tiles and colours, a trailer after the maps, no BG3 layer.
  QvTestSceneDesc anim = PatternScene();
  anim.animTiles.assign(8 * 64, 0);
  for (int i = 0; i < 8; i++) memset(&anim.animTiles[size_t(64 * i)], 10 + i, 64);
  anim.animTable = {2, 1, 0, 2, 6, 0, 0, 4, 0, 0};
  anim.with_pal_anim = true;
  anim.palAnim = {1, 1, 1, 1, 2, 0, 1, 2, 0, 200, 0, 0, 0, 200, 0, 0};
  anim.with_trailer = true;
  anim.trailer[0] = 1;
  anim.trailer[1] = 2;
  anim.hasL3 = false;
  anim.designation = 0x13;
  anim.maths = 0x22;
  Write(dir, "animated_no_bg3", QvTestContainerBytes(QvTestSceneContainer(anim)));

  // Layers of different sizes, wider than the screen, with narrow bounds.
  QvTestSceneDesc sizes = QvTestSceneStandard();
  const int32_t w[3] = {24, 8, 32}, h[3] = {10, 20, 4};
  for (int l = 0; l < 3; l++) {
    sizes.width[l] = w[l];
    sizes.height[l] = h[l];
    QvTestSceneFill(sizes, l, 511);
  }
  sizes.priority.clear();
  for (int l = 0; l < 3; l++)
    for (int y = 0; y < h[l]; y++)
      for (int x = 0; x < w[l]; x++) QvTestSceneCell(sizes, l, x, y, uint16_t((x + y + l) % 8));
  sizes.bounds[0] = 2;
  sizes.bounds[2] = 20;
  sizes.bounds[3] = 9;
  Write(dir, "layer_sizes", QvTestContainerBytes(QvTestSceneContainer(sizes)));
}

void QvTestSheetDecodeSeeds(const char* dir) {
  // Mode 0: two frames, flipped cells and groups at the canvas's edges.
  QvTestSheetBuilder b0(0);
  b0.Colour(1, 255, 0, 0).Colour(2, 0, 255, 0).Colour(15, 9, 9, 9);
  const int32_t t0 = b0.Tile({"11......", "1.2", "..2", "", "", "", "", "fffffff1"});
  const int32_t t1 = b0.TileFill(3);
  const int32_t f0 = b0.Frame();
  b0.Cell(f0, 0, t0).Cell(f0, 1, t0, kQvTestSheetFlipX).Cell(f0, 2, t0, kQvTestSheetFlipY);
  b0.Cell(f0, 3, t1, kQvTestSheetFlipX | kQvTestSheetFlipY).Group(f0, 0, -8, -16);
  const int32_t f1 = b0.Frame();
  b0.Cell(f1, 4, t1).Cell(f1, 9, t0).Group(f1, 1, -128, -128).Group(f1, 2, 127, 127);
  Write(dir, "mode0_flips", b0.Bytes());

  // Mode 3: 24 groups a frame, raw cell words with the unused bits set.
  QvTestSheetBuilder b3(3);
  for (int k = 1; k < 16; k++) b3.Colour(k, uint8_t(16 * k), uint8_t(255 - 16 * k), uint8_t(k));
  std::array<uint8_t, 64> ramp{};
  for (int k = 0; k < 64; k++) ramp[size_t(k)] = uint8_t(k % 17);
  const int32_t r = b3.TileBytes(ramp);
  for (int f = 0; f < 3; f++) {
    const int32_t fr = b3.Frame();
    for (int c = 0; c < 96; c += 5 + f) b3.Cell(fr, c, r, c % 4);
    b3.CellWord(fr, 7, uint16_t(0x3800 | r));
    for (int g = 0; g < 24; g++) b3.Group(fr, g, 8 * (g % 6) - 24, 8 * (g / 6) - 16 + f);
  }
  Write(dir, "mode3_groups", b3.Bytes());

  Write(dir, "blocks", QvTestSheetBlocks({{200, 10, 10}, {10, 200, 10}, {10, 10, 200}}, 4, -8, -8));

  // More frames than the record holds, and tile indices past the tile count.
  QvTestSheetBuilder cut(1);
  const int32_t ct = cut.TileFill(5);
  const int32_t cf = cut.Frame();
  cut.Cell(cf, 0, ct).Cell(cf, 1, 40).Group(cf, 0, 0, 0);
  cut.FrameCount(3).Extra(-7);
  Write(dir, "short_record", cut.Bytes());
}

void QvTestTablePackSeeds(const char* dir) {
  // Even first byte: a whole image. A pack of header, #defines and pool only,
  // alone and inside an asset container (a complete pack is too large for a
  // seed; the patches below start from the target's own).
  QvTestTablePack head = QvTestTablePackMake();
  for (QvTestPackTable& t : head.tables) t.omit = true;
  Write(dir, "head_only", Tagged(2, QvTestTablePackFile(head)));
  Write(dir, "head_in_assets", Tagged(4, QvTestTablePackInAssets(head)));

  // Odd first byte: patches of the target's own pack, whose records follow
  // the directory in this order: header, #define list, pool, tables.
  const uint32_t dirEnd = uint32_t(kQvAssetHeaderSize) + 16u * uint32_t(3 + kQvTableCount);
  const uint32_t header = dirEnd;
  const uint32_t defines = header + 32;
  uint32_t pool = defines + 4;
  for (const QvTableDefine& d : qvTableDefines) pool += 1 + uint32_t(strlen(d.name)) + 8;
  const uint32_t firstTable = pool + 4;
  const uint32_t firstValue = defines + 4 + 1 + uint32_t(strlen(qvTableDefines[0].name));
  auto at = [](uint32_t v) { return uint16_t(v); };
  Write(dir, "patch_fingerprint", PatchList(1, {{at(header + 24), 0x5A}}));
  Write(dir, "patch_define_value", PatchList(3, {{at(firstValue), 0x7F}}));
  Write(dir, "patch_pool_and_dir", PatchList(5, {{at(pool + 3), 'x'}, {at(kQvAssetHeaderSize + 16 * 2 + 12), 2}}));
  // The first table's name length and its size field.
  const size_t n0 = strlen(qvTableDescs[0].name);
  const uint32_t size0 = firstTable + uint32_t((n0 + 4) & ~size_t(3));
  Write(dir, "patch_first_table", PatchList(7, {{at(size0), 0xFF}, {at(firstTable), uint8_t(n0 + 1)}}));
}

void QvTestWalkScriptSeeds(const char* dir) {
  WriteText(dir, "every_step", "g:3,2 a:2 r:3 l u d w2 b s m:2 g:0,0");
  // Steps, then held-button items as comma-separated pieces.
  WriteText(dir, "steps_and_holds", "g:5,0; w0 r:1 a s2,b,100@4:8, 80@ 2: 10,3ff@0:4294967295,x");
  WriteText(dir, "goto_blanks_saturate", "d:3 g: 2 , 9 w999999999999 r g:5");
}

void QvTestWideDataSeeds(const char* dir) {
  // Even first byte: a whole file. Two rooms without tables or banks, images
  // and palettes.
  QvTestWideFile small;
  for (uint16_t number : {3, 12}) {
    QvTestWideRoomRecord room;
    room.number = number;
    room.width = number == 3 ? 4 : 18;
    room.height = number == 3 ? 4 : 2;
    for (int k = 0; k < 5 * room.width * room.height; k++) room.cells.push_back(uint16_t(k * 37 % 700));
    room.item_ids = {1, 300};
    room.items = {{}, {}};
    for (int k = 0; k < 16; k++) room.items[1][size_t(k)] = uint8_t(k + 1);
    small.Room(room);
  }
  small.spcl = small.pals = true;
  small.AddImage("im0", 4, 2, Bytes(4 * 4 * 2, 0x80));
  small.AddImage("wide", 3, 1, Bytes(3 * 4, 0x7F));
  small.Palette(3, 100);
  small.Palette(12, 0);
  Write(dir, "rooms_images_palettes", Tagged(0, small.Bytes()));

  // A table and a bank that a room's cells and slots use.
  QvTestWideFile banked;
  banked.Table(4, 1);
  banked.Bank(0x40);
  QvTestWideRoomRecord room;
  room.number = 107;
  room.width = 16;
  room.height = 2;
  for (int k = 0; k < 5 * 16 * 2; k++) room.cells.push_back(uint16_t(k % 3 == 0 ? 0 : 257 + k * 11 % 255));
  room.tables = {4, 255, 4, 1, 255, 255};
  room.banks = {{1, 0}, {2, 0}};
  banked.Room(room);
  Write(dir, "table_and_bank", Tagged(2, banked.Bytes()));

  // Odd first byte: patches of the target's own file. The room count, then
  // (past the header) bytes among the rooms; the second list's length is a
  // multiple of 7, so the file is cut short too.
  Write(dir, "patch_rooms", PatchList(1, {{8, 5}, {40, 0xFF}, {41, 0x01}, {300, 0}}));
  Write(dir, "patch_cut", PatchList(3, {{12, 2}, {60, 200}}));
}
