// The overworld's record: one per run (the run driver embeds it), built for
// world 0-7 by worldInit from the asset container and, when there is one,
// the ROM's packets; the world entry then puts the work RAM into the state
// in which the world map starts.
//
// World N is the game's location $1F0 + N. The map is 1,536 x 1,024 pixels
// in 16-pixel cells and wraps in both directions.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvAssetContainer;
struct QvWram;

inline constexpr int32_t kQvWorldLocationFirst = 0x1F0;
inline constexpr int32_t kQvWorldMapWidth = 1536;
inline constexpr int32_t kQvWorldMapHeight = 1024;
inline constexpr uint32_t kQvWorldVramSize = 0x10000;
inline constexpr int32_t kQvWorldSlots = 64;  // object slots of 64 bytes at $0B30
inline constexpr int32_t kQvWorldSlotSize = 64;
inline constexpr uint32_t kQvWorldSlotBase = 0x7E0B30;
inline constexpr int32_t kQvWorldObjectTableSize = kQvWorldSlots * kQvWorldSlotSize;
inline constexpr int32_t kQvWorldCameraLines = 240;
inline constexpr int32_t kQvWorldOamBytes = 544;  // $0700-$091F
inline constexpr int32_t kQvWorldOamEntries = 128;
inline constexpr int32_t kQvWorldObjectListMax = 256;

// The camera record: the live one and the previous frame's copy.
struct QvWorldCamera {
  int16_t bg1x, bg2x;  // $0020, $0022: wrap at 1,536
  int16_t bg1y, bg2y;  // $0026, $0028: wrap at 1,024
  int16_t bg3x, bg3y;  // $0024, $002A
  uint8_t count;       // run count of a count-driven drift ($0D12 after a sync)
  int32_t panX, panY;  // the signed words $1BF1, $1BF3
  int32_t stepDx, stepDy, stepMoved;  // the last streaming step's request
  uint8_t drift;                      // a fixed-speed drift runs
  uint16_t driftFracX, driftFracY;
  uint8_t waveStarted;
  uint8_t waveFlag;  // BG3 x comes line by line from `lines`
  uint16_t phase;
  uint16_t wobble;  // kept within $A925-$A9A4
  uint16_t lines[kQvWorldCameraLines];
};
// The streaming reads the layers' positions as words 0-3.
static_assert(offsetof(QvWorldCamera, bg2x) == 2);
static_assert(offsetof(QvWorldCamera, bg1y) == 4);
static_assert(offsetof(QvWorldCamera, bg2y) == 6);

// The leader's walk, in pixels.
struct QvWorldWalk {
  uint16_t x, y;
  int16_t stepX, stepY;
  uint16_t targetX, targetY;
  uint8_t state;   // 1 ready, 2 moving
  uint8_t moving;  // 0 or $80
};

// One column or row of tile words waiting for the host image.
struct QvWorldStrip {
  uint8_t layer;
  uint8_t kind;       // 0 column, 1 row
  uint16_t position;  // entry index within the layer's 2,048
  int32_t dataOffset;
};
static_assert(sizeof(QvWorldStrip) == 8);

inline constexpr int32_t kQvWorldStreamEntries = 2048;  // two 32 x 32 screens a layer
inline constexpr int32_t kQvWorldStripData = 1024;
inline constexpr int32_t kQvWorldStripQueue = 8;

// The two layers' video-memory windows mirrored on the host, with the tile
// counters the game keeps at $00E3-$00EA.
struct QvWorldStream {
  uint16_t image[2][kQvWorldStreamEntries];
  uint16_t tileX[2];  // 0..191
  uint16_t tileY[2];  // 0..127
  uint8_t stripData[kQvWorldStripData];
  int32_t stripUsed;
  QvWorldStrip queue[kQvWorldStripQueue];
  int32_t queueCount;
};
static_assert(offsetof(QvWorldStream, tileX) == 8192);
static_assert(offsetof(QvWorldStream, tileY) == 8196);
static_assert(offsetof(QvWorldStream, stripData) == 8200);
static_assert(offsetof(QvWorldStream, stripUsed) == 9224);
static_assert(offsetof(QvWorldStream, queue) == 9228);
static_assert(offsetof(QvWorldStream, queueCount) == 9292);

// One piece of an object for the widescreen renderer.
struct QvWorldObjEntry {
  int16_t x, y;   // the piece's screen position
  uint16_t tile;  // OAM layout: tile 0-8, palette 9-11, priority 12-13, flips 14-15
  uint8_t size;   // 16 or 32
  int32_t owner;  // slot 0-63, $40 + node, or 256 + ghost
  int16_t objX, objY;
};

struct QvWorldSpritePos {
  int16_t x, y;
};

// The frame's sprites as the renderer takes them: the OAM, its owners and
// positions, and the wider object list.
struct QvWorldSnap {
  uint8_t oam[kQvWorldOamBytes];
  int32_t owner[kQvWorldOamEntries];  // -1 without an owner
  QvWorldSpritePos pos[kQvWorldOamEntries];
  QvWorldObjEntry objects[kQvWorldObjectListMax];
  int32_t objectCount;
};

// A sprite of a world sprite set: the header bytes the set stores, at their
// own indexes (byte 3 width, 4 height, 5 and 6 signed x and y offsets; 0-2
// keys), and its RGBA pixels inside the container's payload.
struct QvWorldSprite {
  uint8_t header[7];
  const uint8_t* pixels;
};

inline constexpr int32_t kQvWorldSpriteMax = 16;
inline constexpr int32_t kQvWorldBirdMax = 4;
inline constexpr int32_t kQvWorldBoatMax = 4;
inline constexpr int32_t kQvWorldBalloonMax = 16;

// World 7's maps of the other worlds, inside their own blobs.
struct QvWorldVariantPair {
  const uint8_t* mapA;
  const uint8_t* mapB;
};

struct QvWorldPoseLog {
  int32_t lastPose, currentPose;
  int32_t renderCounts[8];
  int32_t poses[8];
  int32_t count;
  int32_t renderCounter;
};

struct QvWorld {
  QvWram* wram;   // the program-wide image, $7E:0000 at 0
  uint8_t* vram;  // 64 KB, owned: freed by the next worldInit or QvWorldFree
  QvWorldCamera camera;
  QvWorldWalk walk;
  QvWorldCamera prevCamera;  // taken at the start of the last unfrozen frame
  uint16_t prevLeaderX, prevLeaderY;
  uint32_t prevValid;
  QvWorldStream stream;
  uint16_t palette[256];       // BGR555, a copy of $7F:8C00-$7F:8DFF
  uint8_t paletteRgb[256 * 3];
  int16_t exitUnderLeader;     // offset of the exit record at $7E00, -1 none
  uint32_t loaded;
  uint8_t worldId;
  uint32_t variantMaps;
  QvWorldVariantPair variant[8];
  QvWorldSprite sprites[kQvWorldSpriteMax];
  int32_t spriteCount;
  QvWorldSprite birds[kQvWorldBirdMax];
  int32_t birdCount;
  QvWorldSprite boats[kQvWorldBoatMax];
  int32_t boatCount;
  QvWorldSprite balloons[kQvWorldBalloonMax];
  int32_t balloonCount;
  uint16_t leaderFacing;
  uint8_t lastWalkState;
  QvWorldPoseLog poseLog;
  uint8_t objects[kQvWorldObjectTableSize];
  uint8_t extraObjects[kQvWorldObjectTableSize];
  uint32_t extraPresent;
  uint32_t highVramPresent;
  QvWorldSnap snap;
  uint32_t entryWord;
  uint8_t entryByte;
  uint32_t entryPresent;
};

// ---- World load ----

// The world blob (kind 17): its fixed part, then the blocks each format adds.
inline constexpr uint32_t kQvWorldBlobKind = 17;
inline constexpr uint32_t kQvWorldSpriteKind = 18;
inline constexpr uint32_t kQvWorldExtraKind = 27;
inline constexpr int32_t kQvWorldBlobExitCount = 20502;
inline constexpr int32_t kQvWorldBlobExits = 20503;
inline constexpr int32_t kQvWorldBlobGfxSize = 28672;
// The least a blob of n exits holds beyond its exits: the tile graphics.
inline constexpr int32_t kQvWorldBlobMinTail = 49175 - kQvWorldBlobExits;

// Builds the record of world n: 1, or 0 with the record zeroed when the blob
// is missing or too short.
int worldInit(const QvAssetContainer* c, QvWorld* world, int32_t n);
// Frees the video-memory image and zeroes the record.
void QvWorldFree(QvWorld* world);

// The packet at entry `packet` of a table of 3-byte ROM addresses (a console
// address in bank C6), decompressed into dst: dst, or null when the entry
// lies outside the ROM or the packet is empty; its length to *len.
uint8_t* QvWorldPacketFetch(const uint8_t* rom, int32_t romLen, uint32_t table, uint32_t packet, uint8_t* dst,
                            int32_t cap, int32_t* len);
// Palette entries [first, end) to 8-bit RGB.
void QvWorldPaletteToRgb(QvWorld* world, int32_t first, int32_t end);
// After a menu or a world screen: the tables of the blob back in the work RAM.
void QvWorldReload(const QvAssetContainer* c, QvWorld* world);
// The video-memory image rebuilt from the blob, then the ROM's graphics.
void QvWorldVramReload(const QvAssetContainer* c, QvWorld* world);
// The world extra's object table back into the slots.
void QvWorldObjectsRestore(QvWorld* world);

// ---- Graphics from the ROM ----

void QvWorldGfxLoad(QvWorld* world);
// With cycles: prices the special-location graphics and loads nothing.
void QvWorldSpecialGfxLoad(QvWorld* world, const uint8_t* rom, int32_t romLen, int64_t* cycles);
int64_t QvWorldSpecialGfx(QvWorld* world);

// ---- World entry ----

void QvWorldEnter(QvWorld* world, int32_t x, int32_t y);
// 1 for the seeded start (the game's loader script builds the objects), 0
// for the snapshot start (the blob's object table stands).
int QvWorldSeedBoot();
// The run driver says while it rebuilds the world from a start capture.
void QvWorldCaptureEntrySet(int on);
int QvWorldCaptureEntry();
void QvWorldDirtyFill();
void QvWorldSpriteListInit(QvWram* w);
void QvWorldSpriteTablesInit(QvWram* w);
// The per-slot shown flags and display words that the object classes set.
uint8_t* QvWorldSlotShownFlags();
uint16_t* QvWorldSlotDisplayWords();
void QvWorldCameraPlace(QvWorldCamera* camera, QvWorldWalk* walk, int32_t tileX, int32_t tileY);
void QvWorldEntrySong(QvWorld* world, int32_t tileX, int32_t tileY);
int QvWorldLoaderSong(const QvWram* w, uint8_t* song);
