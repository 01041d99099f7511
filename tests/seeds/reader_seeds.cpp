/*
 * Composes sample inputs in memory and writes each as one file into the given directory, mixing
 * well-formed data with truncated or malformed variants. Most container seeds follow one path:
 * builders make records, the container is turned into bytes, Tagged puts control bytes in front
 * and Write stores the result. Two of the settings seeds go through the program's live options
 * record instead, which is replaced for the save and then put back. The public writers share no
 * other state and can run in any order.
 */
#include "seeds/reader_seeds.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "host/options.h"
#include "host/settings_file.h"
#include "support/container_writer.h"
#include "support/host_sound_data.h"
#include "support/naming_assets.h"
#include "support/song_load_rig.h"
#include "support/synthetic_font.h"
#include "support/synthetic_sheet.h"
#include "support/temp_files.h"
#include "support/wram_capture_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(const char* dir, const char* name, const Bytes& bytes) {
  QvTestWriteFile(std::string(dir) + "/" + name, bytes);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The tag bytes, then the rest.
Bytes Tagged(const Bytes& tags, const Bytes& rest) {
  // Tags go first and the rest is copied unchanged, so with a single tag byte the payload starts
  // at offset 1, with three at offset 3.
  Bytes out = tags;
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The settings file the program itself writes for the record.
void SaveSettings(const char* dir, const char* name, const QvOptions& o) {
  const std::string path = std::string(dir) + "/" + name;
  QvTestEnv env("QV_SETTINGS", path.c_str());
  QvOptionsPathTestReset();
  QvOptions* live = QvOptionsGet();
  // The live record is shared by the whole program, so it is copied here and put back after the
  // save; otherwise one seed's values would stay in force for later code.
  const QvOptions kept = *live;
  *live = o;
  // A failed save is only reported: control goes on, so the live record is restored on this path
  // too.
  if (!QvOptionsSave()) fprintf(stderr, "qv_fuzz_seeds: cannot write %s\n", path.c_str());
  *live = kept;
  QvOptionsPathTestReset();
}

}  // namespace

void QvTestSettingsFileSeeds(const char* dir) {
  // The record is zeroed before the defaults are filled in, so no field is left indeterminate.
  QvOptions o{};
  QvOptionsDefaults(&o);
  // Saved before the assignments below, since the same record is then changed in place for the
  // second seed.
  SaveSettings(dir, "defaults", o);
  // Every word away from its default.
  o.fullscreen = 1;
  o.window_scale = 5;
  o.scale = 3;
  o.aspect = 1;
  o.filter = 1;
  o.render_scale = 4;
  o.interpolation = 1;
  o.widescreen = 4;
  o.steam_margins = 1;
  o.fill_bottom_lines = 1;
  o.scene_adjustments = 1;
  o.vsync = 0;
  o.display_sync = 1;
  o.backend = 2;
  snprintf(o.render_driver, sizeof o.render_driver, "opengles2");
  o.volume = 35;
  o.mute = 1;
  for (int i = 0; i < kQvButtons; i++) {
    o.keys[i][0] = 4 + i;      // A ...
    o.keys[i][1] = 89 + i;     // the keypad's keys
    // The remainder keeps pad codes within 0 to 14, however many buttons there are; a button 15
    // would get code 0 again.
    o.pad[i] = i % 15;
  }
  o.pad_stick = 0;
  o.virtual_pad = 1;
  o.opacity = 10;
  o.size = 150;
  o.sync = 1;
  o.instant_sound_uploads = 1;
  SaveSettings(dir, "changed", o);
  // Edited by hand: comments, blanks, CR LF, unknown and overlong sections,
  // lines without '=', values out of range and numbers past 32 bits.
  Write(dir, "hand_edited",
        Text("; by hand\r\n# another comment\r\n\r\n[video]\r\n  window_scale = 99 \r\nscale=integer\r\n"
             "widescreen=21:9\r\nrender_driver=a-driver-name-longer-than-thirty-one-characters\r\nnot a key\r\n"
             "[sound\r\nvolume=-5\r\n[sound]\r\nvolume=99999999999999\r\nmute=yes\r\n"
             "[a-section-name-much-longer-than-thirty-two-characters]\r\nvolume=7\r\n"
             "[controls]\r\nkey_a=Keypad 1\r\nkey2_start==\r\npad_b=leftshoulder\r\npad_x=nonsense\r\n"
             "[touch]\r\nopacity=0\r\nsize=1000\r\n[timing]\r\nsync=free\r\ninstant_sound_uploads=+1\r\n"
             "[unknown]\r\nwhatever=1\r\n=\r\n[]\r\n"));
}

namespace {

// The destination goes in front of the block's bytes, low byte first: 0x4000 becomes 00 40, the
// same form as the hand-made record in the driver-only seed.
Bytes SoundBlockRecord(const QvTestSoundBlock& b) {
  Bytes r = {uint8_t(b.destination), uint8_t(b.destination >> 8)};
  r.insert(r.end(), b.bytes.begin(), b.bytes.end());
  return r;
}

}  // namespace

void QvTestSoundRecordsSeeds(const char* dir) {
  // Three songs over four samples, their sequences, two effect sets and the
  // driver's six blocks.
  QvTestContainer c = QvTestSongContainer(
      {QvTestSongRecord({1, 2}, 0, 0x40), QvTestSongRecord({1, 2, 3}, 0, 0x40), QvTestSongRecord({1, 3, 4}, 2, 0x41)},
      {2});
  // Ids run from 1, matching the sample numbers in the song records above. Id 3, for example, gets
  // the kind 31 record 09 00 43 00 83 00.
  for (uint32_t id = 1; id <= 4; id++) {
    QvTestContainerAdd(c, 30, id, QvTestSoundRecord(uint16_t(0x1000 * id), 9 * id, uint8_t(0x10 * id)));
    QvTestContainerAdd(c, 31, id, {uint8_t(3 * id), 0, uint8_t(0x40 + id), 0, uint8_t(0x80 + id), 0});
  }
  for (uint32_t song = 0; song < 3; song++)
    QvTestContainerAdd(c, 29, song, QvTestSoundRecord(0x2000, 30 + song, 0xA0, {0xE1, 0xE2, 0xE3}));
  QvTestContainerAdd(c, 33, 0, Bytes(6, 0x30));
  QvTestContainerAdd(c, 33, 1, Bytes(9, 0x31));
  const std::vector<QvTestSoundBlock> blocks = QvTestSoundBlocks();
  // A block's position in the list becomes its container index, so the order of the blocks
  // matters.
  for (size_t k = 0; k < blocks.size(); k++) QvTestContainerAdd(c, 28, uint32_t(k), SoundBlockRecord(blocks[k]));
  const Bytes image = QvTestContainerBytes(c);
  // The tag packs three song numbers in two bits each, lowest first: 0x24 is 10 01 00 in binary,
  // giving songs 0, 1 and 2.
  Write(dir, "songs_0_1_2", Tagged({0x24}, image));
  // The low six bits, 0x1A, are 01 10 10 in binary and give songs 2, 2 and 1, so one song comes
  // twice running; the two top bits are set as well.
  Write(dir, "songs_2_2_1_upload", Tagged({0x80 | 0x40 | 0x1A}, image));

  // Driver blocks alone, the last one a single byte.
  QvTestContainer d;
  // Index 5 is the last of the six blocks. Its replacement is a two-byte destination, 0x4000,
  // followed by the single byte 0xEE.
  for (size_t k = 0; k < blocks.size(); k++)
    QvTestContainerAdd(d, 28, uint32_t(k), k == 5 ? Bytes{0x00, 0x40, 0xEE} : SoundBlockRecord(blocks[k]));
  Write(dir, "driver_only", Tagged({0x80}, QvTestContainerBytes(d)));
}

void QvTestNamingAssetsSeeds(const char* dir) {
  QvTestContainer c;
  // Each portrait gets a different first size, from 8 for index 0 up to 36 for index 7, while the
  // second stays at 40.
  for (uint32_t m = 0; m < 8; m++)
    QvTestContainerAdd(c, kQvTestKindNamingPortrait, m, QvTestNamingRgb8(int32_t(8 + 4 * m), 40, uint8_t(m)));
  QvTestNamingMark cursor(6, 5);
  // Cells count from zero, so (0, 0) and (5, 4) are opposite corners of the 6 by 5 mark.
  cursor.Cell(0, 0, {9, 8, 7}).Cell(5, 4, {1, 1, 1}).Cell(2, 2, {200, 0, 0}, 0);
  QvTestContainerAdd(c, kQvTestKindNamingMarks, 0, cursor.Bytes());
  QvTestNamingMark arrow(3, 4);
  arrow.Cell(1, 0, {0, 200, 0}).Cell(1, 3, {0, 0, 200});
  QvTestContainerAdd(c, kQvTestKindNamingMarks, 1, arrow.Bytes());
  QvTestContainerAdd(c, kQvTestKindNamingBackground, 0, QvTestNamingRgb16(64, 30, 0x25));
  QvTestContainerAdd(c, kQvTestKindNamingOverlay, 0, QvTestNamingOverlay(230, 200, 40, 40, 0x26));
  Write(dir, "all_pictures", Tagged({0x3A, 0x93, 9}, QvTestContainerBytes(c)));

  // Short records and the fallback panels over a window picture.
  QvTestContainer s;
  // Only index 3 gets a portrait here. The negative last arguments in this container make its
  // records short.
  QvTestContainerAdd(s, kQvTestKindNamingPortrait, 3, QvTestNamingRgb8(20, 20, 3, -7));
  QvTestNamingMark cut(4, 4);
  cut.Extra(-3);
  QvTestContainerAdd(s, kQvTestKindNamingMarks, 0, cut.Bytes());
  QvTestContainerAdd(s, kQvTestKindNamingOverlay, 0, QvTestNamingOverlay(200, 150, 80, 90, 0x26, -100));
  const Bytes window = QvTestWindowPicture(40);
  QvTestTextAssetsAdd(s, nullptr, nullptr, &window);
  Write(dir, "short_and_panels", Tagged({0x0B, 0x00, 16}, QvTestContainerBytes(s)));
}

void QvTestFieldSpritesSeeds(const char* dir) {
  // Sprite 0: three solid frames and a walk, a stand and a run cycle; sprite
  // 1: a mode-0 sheet with flipped cells and a counted animation; sprite 2: a
  // blob whose records run past its end.
  QvTestContainer c;
  QvTestContainerAdd(c, kQvAssetSpriteSheet, 0,
                     QvTestSheetBlocks({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 4, -8, -16));
  // All seven animations start with one identical record; entries 1 and 6 are then replaced by
  // cycles of two and three records, so the lists differ in length.
  std::vector<std::vector<QvTestAnimRecord>> walk(7, {{0, 0, 0, 0, 2}});
  walk[1] = {{1, 1, 2, 2, 3}, {2, 2, 1, 1, 3}};
  walk[6] = {{2, 1, 2, 1, 1}, {0, 1, 0, 1, 1}, {1, 2, 1, 2, 1}};
  QvTestContainerAdd(c, kQvAssetSpriteAnim, 0, QvTestAnimBlob(walk));
  QvTestSheetBuilder b(0);
  b.Colour(1, 255, 0, 0).Colour(2, 0, 255, 0).Colour(15, 9, 9, 9);
  const int32_t t0 = b.Tile({"11......", "1.2", "..2", "", "", "", "", "fffffff1"});
  const int32_t f0 = b.Frame();
  b.Cell(f0, 0, t0).Cell(f0, 1, t0, kQvTestSheetFlipX).Cell(f0, 2, t0, kQvTestSheetFlipY).Group(f0, 0, -8, -16);
  const int32_t f1 = b.Frame();
  // The two groups sit at -128 and 127, the ends of the signed byte range.
  b.Cell(f1, 4, t0).Group(f1, 1, -128, -128).Group(f1, 2, 127, 127);
  QvTestContainerAdd(c, kQvAssetSpriteSheet, 1, b.Bytes());
  QvTestContainerAdd(c, kQvAssetSpriteAnim, 1, QvTestAnimBlob({{{0, 0, 0, 0, 1}}, {{1, 0, 1, 0, 2}, {0, 1, 0, 1, 2}}}));
  Bytes cut = QvTestAnimBlob({{{1, 1, 1, 1, 4}, {0, 0, 0, 0, 4}}});
  // Dropping three bytes leaves the blob's last record incomplete. The blob must hold at least
  // three bytes, or the unsigned subtraction would wrap.
  cut.resize(cut.size() - 3);
  QvTestContainerAdd(c, kQvAssetSpriteSheet, 2, QvTestSheetBlocks({{9, 9, 9}}, 1, 0, 0));
  QvTestContainerAdd(c, kQvAssetSpriteAnim, 2, cut);
  // Four seeds share this one image and differ only in their four tag bytes.
  const Bytes image = QvTestContainerBytes(c);
  Write(dir, "walk", Tagged({0x00, 0, 0, 0x31}, image));
  Write(dir, "numbered", Tagged({0x55, 1, 0, 0x00}, image));
  Write(dir, "counted", Tagged({0xFE, 0, 5, 0x2E}, image));
  Write(dir, "frames", Tagged({0x03, 0, 0, 0x13}, image));
}

void QvTestTextAssetsSeeds(const char* dir) {
  QvTestFontBuilder font(6);
  font.Width(0, 12).Row(0, 3, "1..2...3").Fill(26, 2).Width(83, 0).Row(72, 11, "3333");
  const Bytes fontBytes = font.Bytes();
  Bytes tiles = QvTestTileFont();
  QvTestTileRow(tiles, 0x41, 0, "1.2.3.1.");
  // Tile 0xFF, row 7, is the last row of the last tile in a font of 256 tiles.
  QvTestTileRow(tiles, 0xFF, 7, "33333333");
  const Bytes window = QvTestWindowPicture(80);
  QvTestContainer c;
  QvTestTextAssetsAdd(c, &fontBytes, &tiles, &window);
  const std::string a = "Hello there. The lanterns are lit\nand the road is open.";
  const std::string b = "Choose:\n  Yes\n  No";
  const std::string d = "A very long line of words that the layout must wrap over more than one page of the box, "
                        "again and again, until it runs out of words to wrap.";
  // The list also holds an empty string and a lone three-byte UTF-8 sign, E2 80 99, the right
  // single quotation mark.
  QvTestContainerAdd(c, kQvAssetDialogue, 0,
                     QvTestRecordList({Bytes(a.begin(), a.end()), Bytes(b.begin(), b.end()), {}, {0xE2, 0x80, 0x99}}));
  QvTestContainerAdd(c, kQvAssetDialogue, 1, QvTestRecordList({Bytes(d.begin(), d.end())}));
  Write(dir, "fonts_and_strings", Tagged({0x43}, QvTestContainerBytes(c)));

  // Records a byte short: no font, no tile font, a window of fewer rows than
  // it claims.
  QvTestContainer s;
  const Bytes shortFont = QvTestFontBuilder(8).Extra(-1).Bytes();
  // A whole tile font is 4096 bytes, 16 for each of 256 tiles, so this one lacks its final byte.
  const Bytes shortTiles(4095, 0x55);
  const Bytes shortWindow = QvTestWindowPicture(30, -1);
  QvTestTextAssetsAdd(s, &shortFont, &shortTiles, &shortWindow);
  QvTestContainerAdd(s, kQvAssetDialogue, 0, QvTestRecordList({Bytes(b.begin(), b.end())}));
  Write(dir, "short_records", Tagged({0x0E}, QvTestContainerBytes(s)));
}

void QvTestStartCaptureSeeds(const char* dir) {
  // A capture of location $123 with the lead (object 3) placed, its RAM block
  // cut after its last nonzero byte (the reader takes what the file holds).
  Bytes ram = QvTestCaptureRam(0x123, 3, 0x0500, 0x0300);
  // These bytes must be set before the trimming below, which looks for the last nonzero byte. The
  // one at 0x101FF ends the 512-byte flag block, so at least 0x10200 bytes are kept.
  ram[0x1606] = 0x0E;
  ram[0x10000] = 0x11;  // the flag block's first byte
  ram[0x101FF] = 0x22;
  // The loop tests n before it reads ram[n - 1], so an all-zero image would stop at length 0
  // rather than read before the start.
  size_t n = ram.size();
  while (n > 0 && ram[n - 1] == 0) n--;
  Bytes cutRam(ram.begin(), ram.begin() + long(n));
  // The RAM entry still carries the number 131072, although the bytes given with it were cut
  // shorter.
  Write(dir, "capture", Tagged({0x02}, QvTestCaptureFile({{"CPU", Bytes(20, 1)}, {"RAM", cutRam, 131072}})));
  // A world capture (location $1F0 and above).
  Bytes world = QvTestCaptureRam(0x1F0, 0, 0x0100, 0x0100);
  n = world.size();
  while (n > 0 && world[n - 1] == 0) n--;
  Write(dir, "world_capture", Tagged({0x03}, QvTestCaptureFile({{"RAM", Bytes(world.begin(), world.begin() + long(n))}})));
  // A whole flag file, and one a byte short.
  Bytes flags(512);
  // The product wraps at 256, so k = 37 gives 3. As 7 is odd, the first 256 bytes are all
  // different, and the second half repeats them.
  for (size_t k = 0; k < flags.size(); k++) flags[k] = uint8_t(k * 7);
  Write(dir, "flag_file", Tagged({0x01}, flags));
  flags.pop_back();
  Write(dir, "flag_file_short", Tagged({0x01}, flags));
  // A header without its colon.
  Write(dir, "capture_no_colon", Tagged({0x03}, QvTestCaptureFile({{"RAM", Bytes(16, 5), -1, ';'}})));
}

void QvTestWalkInputSeeds(const char* dir) {
  Write(dir, "file_wait_and_hold", Tagged({0x00}, Text("H80:3,W1234=5,H100:1,WFFFFF=0,X,H8000")));
  Write(dir, "file_steps", Tagged({0x00}, Text("r:3,a:1,d:2,l:1,u:1,b:1,s:1,m:1,e:1,q:1,x:1,z:1,A:2,H900:4")));
  // The tag is 1 for pipe text and 0 for the walk file seeds above. Each pipe command ends in a
  // newline.
  Write(dir, "pipe", Tagged({0x01}, Text("P1234 0506\nS snap.bin\n80 1\n100 0\nP1FFFE 010203\n8000 1\nE\n")));
  // The first line is 103 characters long, and the 70 hex digits of the second are far more than a
  // 64-bit number can hold.
  Write(dir, "pipe_long_line",
        Tagged({0x01}, Text("P0 " + std::string(100, 'A') + "\n" + std::string(70, '8') + " 1\nE 1\n")));
}

void QvTestDebugTapesSeeds(const char* dir) {
  // Mixes plain frame numbers and a line of several with a negative one and one too large for 32
  // bits.
  Write(dir, "frames", Text("10\n3 250 251\n-4\n4096\n99999999999\n7\n"));
  // Two command groups (ports 3, 2, 1, 0), the second sent twice.
  std::string apu;
  char line[64];
  const unsigned groups[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {5, 6, 7, 8}};
  // The cycle count runs on across the groups, rising by 10 a line: the first line is "3 1 100"
  // and the twelfth "0 8 210". The repeated group thus differs from its twin only in time.
  unsigned cycle = 100;
  for (const auto& g : groups)
    for (int k = 0; k < 4; k++, cycle += 10) {
      snprintf(line, sizeof line, "%d %x %u\n", 3 - k, g[k], cycle);
      apu += line;
    }
  Write(dir, "apu_stores", Text(apu));
}
