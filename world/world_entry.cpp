// The world entry: the work RAM put into the state in which the world map
// starts, the leader and camera placed at the entry pixel, the world's
// music started and the object slots filled for the seeded or the snapshot
// start.
#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "base/hash.h"
#include "base/le.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_snapshot.h"
#include "world/world_stream.h"

namespace {

// One entry for each world object slot. The accessors below hand out these arrays by pointer, and
// QvWorldSpriteTablesInit zeroes both, so a value lasts only until the next call of it.
uint8_t g_shown[kQvWorldSlots];
uint16_t g_display[kQvWorldSlots];
// While this is set, QvWorldSeedBoot returns 0 unless QV_OWSEEDBOOT is on, and QvWorldEnter leaves
// the music and the bytes at $1BEC and $1BF6 alone.
int g_captureEntry;

QvEnvSwitch g_mailTrace{"QV_MAILTRACE"};
QvEnvSwitch g_songTrace{"QV_OWSONG"};

// The range includes its last address, so callers pass start + length - 1.
void Fill(QvWram* w, uint32_t from, uint32_t to, uint8_t value) {
  for (uint32_t a = from; a <= to; a++) QvWramWrite8(w, a, value);
}

void Post(QvWram* w) { QvSoundPost(QvWramBytes(w)); }

}  // namespace

uint8_t* QvWorldSlotShownFlags() { return g_shown; }
uint16_t* QvWorldSlotDisplayWords() { return g_display; }

void QvWorldCaptureEntrySet(int on) { g_captureEntry = on ? 1 : 0; }
int QvWorldCaptureEntry() { return g_captureEntry; }

// QV_OWSNAP wins over QV_OWSEEDBOOT, and both win over the capture flag. With none of them set the
// start is seeded. Both the song choice and the slot fill ask here, so the answer must not change
// during one entry.
int QvWorldSeedBoot() {
  static QvEnvSwitch snap{"QV_OWSNAP"};
  static QvEnvSwitch seed{"QV_OWSEEDBOOT"};
  if (QvEnvOn(&snap)) return 0;
  if (QvEnvOn(&seed)) return 1;
  return g_captureEntry ? 0 : 1;
}

// A test of stale memory: the map's refill area filled before a world load.
void QvWorldDirtyFill() {
  static QvEnvSwitch dirty{"QV_OWDIRTY"};
  const char* v = QvEnvValue(&dirty);
  // Unset, empty and values that begin with 0 leave the memory as it is.
  if (!v || !*v || *v == '0') return;
  QvWram* w = QvWramGet();
  if (w) Fill(w, 0x7E5E2D, 0x7E5E2D + 1408 - 1, 0xA5);
}

// Writes the template of a linked list of 64 nodes, 16 bytes each from $B000: a word pair for each
// node, previous then next, at $7E:B400. QvWorldSpriteTablesInit copies the pairs into the nodes.
void QvWorldSpriteListInit(QvWram* w) {
  if (!w) return;
  for (uint32_t i = 0; i < 64; i++) {
    // Node 5 stands at $B050 and gets $B040 and $B060. For node 0 the unsigned i - 1 wraps, and
    // the line for the first node replaces the result.
    uint16_t prev = uint16_t(0xB000 + 16 * (i - 1));
    uint16_t next = uint16_t(0xB010 + 16 * i);
    if (i == 0) prev = 0xB504, next = 0xB010;
    // The computed next would be $B400, which lies past the last node, so the end links back to
    // $B504 as the first node does.
    if (i == 63) prev = 0xB3E0, next = 0xB504;
    QvWramWrite16(w, 0x7EB400 + 4 * i, prev);
    QvWramWrite16(w, 0x7EB402 + 4 * i, next);
  }
}

// Puts the sprite lists back to their starting order. The links come from the template, so
// QvWorldSpriteListInit must have run first. The two arrays are cleared even without work RAM.
void QvWorldSpriteTablesInit(QvWram* w) {
  memset(g_shown, 0, sizeof g_shown);
  memset(g_display, 0, sizeof g_display);
  if (!w) return;
  // The pair at $B500 points to itself, an empty ring. The pair at $B504 names the last node,
  // $B3F0, and the first, $B000, which closes the ring of 64.
  QvWramWrite16(w, 0x7EB500, 0xB500);
  QvWramWrite16(w, 0x7EB502, 0xB500);
  QvWramWrite16(w, 0x7EB504, 0xB3F0);
  QvWramWrite16(w, 0x7EB506, 0xB000);
  for (uint32_t i = 0; i < 64; i++) {
    QvWramWrite16(w, 0x7EB000 + 16 * i, QvWramRead16(w, 0x7EB400 + 4 * i));
    QvWramWrite16(w, 0x7EB002 + 16 * i, QvWramRead16(w, 0x7EB402 + 4 * i));
  }
  QvWramWrite16(w, 0x7E0008, 0);
}

// The map wraps: a leader near the left or top edge sees the far side of it.
void QvWorldCameraPlace(QvWorldCamera* camera, QvWorldWalk* walk, int32_t tileX, int32_t tileY) {
  const int32_t x = 8 * tileX, y = 8 * tileY;
  if (walk) {
    *walk = QvWorldWalk{};
    // Target and position are equal, so the leader starts with no distance left to walk.
    walk->x = walk->targetX = uint16_t(x);
    walk->y = walk->targetY = uint16_t(y);
    walk->state = 1;
  }
  if (!camera) return;
  camera->panX = camera->panY = 0;
  // The leader stands at the middle of the 256 by 224 picture. Subtracting 128 or 112 could go
  // below zero, so the map size of 1536 by 1024 is added then: tile 10 gives x = 80 and a camera
  // at 80 + 1408 = 1488.
  const int16_t cx = int16_t(x >= 128 ? x - 128 : x + 1408);
  const int16_t cy = int16_t(y >= 112 ? y - 112 : y + 912);
  camera->bg1x = camera->bg2x = cx;
  camera->bg1y = camera->bg2y = cy;
}

// The chain of flag tests at the loader script's start: the first whose
// work-RAM byte has a mask bit set jumps to the block that plays the song.
int QvWorldLoaderSong(const QvWram* w, uint8_t* song) {
  if (!w) return 0;
  for (uint32_t at = 0x7F040C; at < 0x7F0440 && QvWramRead8(w, at) == 0x27; at += 5) {
    const uint16_t addr = QvWramRead16(w, at + 1);
    const uint8_t mask = QvWramRead8(w, at + 3);
    if (!(QvWramRead8(w, 0x7E0000 + addr) & mask)) continue;
    // A matching test settles the answer: if the bytes after it are not the expected jump and song
    // block, the result is 0 and song is left unwritten.
    if (QvWramRead8(w, at + 5) != 0x1A) return 0;
    const uint16_t target = QvWramRead16(w, at + 6);
    // The cast wraps the sum at 16 bits, so the read stays in bank $7F.
    if (QvWramRead8(w, 0x7F0000 + uint16_t(target + 1)) != 0x3D) return 0;
    if (song) *song = QvWramRead8(w, 0x7F0000 + uint16_t(target + 2));
    return 1;
  }
  return 0;
}

// Chooses the entry song. A snapshot start first tries the loader script and returns if that names
// a song; otherwise the music region under the leader decides. A seeded start posts nothing here
// and only traces the choice.
void QvWorldEntrySong(QvWorld* world, int32_t tileX, int32_t tileY) {
  if (!world || !world->wram) return;
  QvWram* w = world->wram;
  const uint8_t playing = QvWramRead8(w, 0x7E29AE);
  QvWramWrite8(w, 0x7E02AE, playing);
  const int seeded = QvWorldSeedBoot();
  uint8_t song = 0;
  if (!seeded && QvWorldLoaderSong(w, &song)) {
    QvWorldSongPlay(w, song);
    if (QvEnvOn(&g_mailTrace))
      fprintf(stderr, "mailtrace   ENTRY loader-script song %02X ($0104=%02X) $1E00=%02X %02X %02X %02X\n",
              unsigned(song), unsigned(QvWramRead8(w, 0x7E0104)), unsigned(QvWramRead8(w, 0x7E1E00)),
              unsigned(QvWramRead8(w, 0x7E1E01)), unsigned(QvWramRead8(w, 0x7E1E02)),
              unsigned(QvWramRead8(w, 0x7E1E03)));
    Post(w);
    if (QvEnvOn(&g_songTrace))
      printf("owsong: loader script $0104=%02X -> PLAY song %02X (no zoning)\n", unsigned(QvWramRead8(w, 0x7E0104)),
             unsigned(song));
    return;
  }
  // A nonzero byte at $7F:01ED keeps the playing song, whatever the region says.
  const int hold = QvWramRead8(w, 0x7F01ED) != 0;
  // Two 8-pixel tiles make one cell, so tile 25 falls in cell 12.
  const int32_t cellX = tileX / 2, cellY = tileY / 2;
  const uint8_t region = QvWorldMusicRegionAt(w, cellX, cellY);
  song = hold ? playing : QvWramRead8(w, 0x7E1B9B + (region & 15));
  if (!seeded) {
    // With the hold on, $02AE already has the playing song from above.
    if (!hold) QvWramWrite8(w, 0x7E02AE, song);
    // The four command bytes must all be in place before Post hands the work RAM to the sound
    // side.
    QvWramWrite8(w, 0x7E1E00, 0x10);
    QvWramWrite8(w, 0x7E1E01, song);
    QvWramWrite8(w, 0x7E1E02, 0xFF);
    QvWramWrite8(w, 0x7E1E03, 0x80);
    if (QvEnvOn(&g_mailTrace))
      fprintf(stderr, "mailtrace   ENTRY staged $1E00=%02X %02X %02X %02X (song %02X) buf=%p\n",
              unsigned(QvWramRead8(w, 0x7E1E00)), unsigned(QvWramRead8(w, 0x7E1E01)),
              unsigned(QvWramRead8(w, 0x7E1E02)), unsigned(QvWramRead8(w, 0x7E1E03)), unsigned(song),
              static_cast<void*>(QvWramBytes(w) + 0x1E00));
    Post(w);
    if (QvEnvOn(&g_mailTrace))
      fprintf(stderr, "mailtrace   ENTRY posted -> $1E00=%02X (00 = the driver consumed it)\n",
              unsigned(QvWramRead8(w, 0x7E1E00)));
  }
  if (QvEnvOn(&g_songTrace)) {
    int found = -1;
    // Looks for the first slot of class $2F94, for the trace alone.
    for (int s = 0; s < kQvWorldSlots && found < 0; s++)
      if (QvLe16(world->objects + kQvWorldSlotSize * s) == 0x2F94) found = s;
    if (found >= 0) {
      const uint8_t* slot = world->objects + kQvWorldSlotSize * found;
      printf("owsong: music object at $%04X state=%02X ctr=%04X\n", unsigned(0x0B30 + 64 * found), unsigned(slot[2]),
             unsigned(QvLe16(slot + 3)));
    } else {
      printf("owsong: NO class-$2F94 music object in this world's blocks\n");
    }
    printf("owsong: cell8=(%d,%d) region=%d song=%02X field$29AE=%02X\n", int(cellX), int(cellY), int(region),
           unsigned(song), unsigned(playing));
  }
}

void QvWorldEnter(QvWorld* world, int32_t x, int32_t y) {
  if (!world || !world->wram) return;
  QvWram* w = world->wram;
  static QvEnvSwitch at{"QV_OWAT"};
  // The override is given in tiles: "12,34" enters at pixel (96, 272). A value that does not parse
  // as two numbers leaves the caller's position.
  if (const char* v = QvEnvValue(&at)) {
    int tx = 0, ty = 0;
    if (sscanf(v, "%d,%d", &tx, &ty) == 2) x = 8 * tx, y = 8 * ty;
  }
  world->camera = QvWorldCamera{};
  // No earlier camera belongs to this entry; QvWorldFrame sets this again on its first unfrozen
  // frame.
  world->prevValid = 0;

  static int entries = 0;
  if (QvEnvOn(&g_mailTrace)) {
    entries++;
    fprintf(stderr, "mailtrace   ENTRY#%d tilemap $5800..6FFF fnv=%08X\n", entries,
            unsigned(QvFnv1a32(QvWramBytes(w) + 0x5800, 0x1800)));
  }

  Fill(w, 0x7E0000, 0x7E00EE, 0);
  QvWramWrite8(w, 0x7E001C, 0x80);
  QvWramWrite8(w, 0x7E001E, 9);
  QvWramWrite8(w, 0x7E002D, 1);
  QvWramWrite8(w, 0x7E0033, 1);
  // The fill above has zeroed both counters, so each ends at 1.
  QvWramWrite8(w, 0x7E003B, QvWramRead8(w, 0x7E003B) + 1);
  QvWramWrite8(w, 0x7E003D, QvWramRead8(w, 0x7E003D) + 1);
  QvWramWrite8(w, 0x7E005E, 0);
  QvWramWrite8(w, 0x7E005F, 0);
  QvWramWrite8(w, 0x7E00E0, 0);
  QvWramWrite8(w, 0x7E00E1, 0xF0);
  QvWramWrite8(w, 0x7E00E2, 0x7E);
  Fill(w, 0x7E0920, 0x7E0B2F, 0);

  QvWorldGfxLoad(world);
  QvWramWrite8(w, 0x7E1B30, 0);
  QvWramWrite8(w, 0x7E1B31, 0);

  // The template comes first, because the next call copies from it.
  QvWorldSpriteListInit(w);
  QvWorldSpriteTablesInit(w);
  // The entry camera is placed only further down, so this build does not use the entry position.
  QvWorldOamBuild(w, world->camera.bg2x, world->camera.bg2y);
  QvWorldGhostsClear();
  QvWorldSnapshot(world);

  QvWramWrite8(w, 0x7E0041, 23);
  QvWramWrite8(w, 0x7E0042, 19);
  // The division drops the pixels within a tile: x = 101 becomes tile 12 and the leader starts at
  // 96.
  const int32_t tileX = x / 8, tileY = y / 8;
  QvWorldCameraPlace(&world->camera, &world->walk, tileX, tileY);
  if (!g_captureEntry) QvWorldEntrySong(world, tileX, tileY);

  Fill(w, 0x7E8621, 0x7E8E20, 0);
  // The camera's tile positions, so they must follow QvWorldCameraPlace: 1488 gives 186.
  QvWramWrite16(w, 0x7E00E3, uint16_t(world->camera.bg1x / 8));
  QvWramWrite16(w, 0x7E00E5, uint16_t(world->camera.bg2x / 8));
  QvWramWrite16(w, 0x7E00E7, uint16_t(world->camera.bg1y / 8));
  QvWramWrite16(w, 0x7E00E9, uint16_t(world->camera.bg2y / 8));

  QvWorldTilemapBuild(&world->stream, w, &world->camera);
  // A negative offset means no exit under the leader, and Exits then starts nothing.
  world->exitUnderLeader = -1;
  if (!g_captureEntry) {
    QvWramWrite8(w, 0x7E1BEC, 0);
    QvWramWrite8(w, 0x7E1BF6, 0);
  }
  // LocationEntry copies these 16 bytes back to $7F:01F0 when the world is left, so changes made
  // here in between are kept.
  for (uint32_t i = 0; i < 16; i++) QvWramWrite8(w, 0x7E1BA7 + i, QvWramRead8(w, 0x7F01F0 + i));
  QvWramWrite8(w, 0x7E1BA6, QvWramRead8(w, 0x7F0000));

  if (QvWorldSeedBoot()) {
    static const uint32_t kCleared[] = {0x027C, 0x027D, 0x0280, 0x0281, 0x0282, 0x1B58, 0x1B59, 0x1BF7,
                                        0x02B1, 0x02B2, 0x02B3};
    for (uint32_t a : kCleared) QvWramWrite8(w, 0x7E0000 + a, 0);
    // The word at $1B32 now reads as -1, which QvWorldFrame takes as no exit found.
    Fill(w, 0x7E1B32, 0x7E1B37, 0xFF);
    QvWramWrite8(w, 0x7E0294, QvWramRead8(w, 0x7E0294) & ~0x04u);
    // Only the class word of each slot is zeroed; the other 62 bytes stay.
    for (uint32_t s = 0; s < uint32_t(kQvWorldSlots); s++) QvWramWrite16(w, kQvWorldSlotBase + 64 * s, 0);
    QvWramWrite16(w, 0x7E004E, 0x0B30);
    // Slot 4 runs the game's loader script at $7F:0400, which builds the
    // world's objects on the first frames.
    const uint32_t slot4 = kQvWorldSlotBase + 4 * 64;
    QvWramWrite16(w, slot4, 0x0F63);
    for (uint32_t b = 2; b < 5; b++) QvWramWrite8(w, slot4 + b, 0);
    for (uint32_t b = 5; b < 64; b++) QvWramWrite8(w, slot4 + b, QvWramRead8(w, kQvWorldSlotBase + b));
    // These bytes spell $7F:0400, low byte first. They must follow the copy from slot 0, which
    // would overwrite them.
    QvWramWrite8(w, slot4 + 7, 0x00);
    QvWramWrite8(w, slot4 + 8, 0x04);
    QvWramWrite8(w, slot4 + 9, 0x7F);
    QvWramWrite8(w, slot4 + 10, 0x00);
  } else {
    memcpy(QvWramBytes(w) + (kQvWorldSlotBase - kQvWramBase), world->objects, size_t(kQvWorldObjectTableSize));
    // The memcpy goes past the QvWramWrite functions, so the changed range is reported by hand.
    QvWramWritten(kQvWorldSlotBase, kQvWorldObjectTableSize);
  }
  if (world->entryPresent) {
    // The word is stored low byte first: 0x11223344 becomes 44 33 22 11 at $0045 to $0048.
    for (uint32_t i = 0; i < 4; i++) QvWramWrite8(w, 0x7E0045 + i, uint8_t(world->entryWord >> (8 * i)));
    QvWramWrite8(w, 0x7E0049, world->entryByte);
  }
}
