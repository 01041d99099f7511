// The shared services of the world module over the work RAM: the leader's
// grid walk and pose, exits and location-entry requests, the world's sound
// and song requests, script objects, terrain attributes and music regions,
// the camera sync, the transfer queue and the reader of animation bytes.
// Work-RAM addresses are the game's ($7E:0000 is 0x7E0000); every call on a
// null work RAM does nothing and answers 0.
#pragma once

#include <cstdint>

struct QvWorldCamera;
struct QvWorldWalk;
struct QvWram;

inline constexpr uint16_t kQvWorldClassLeader = 0x3404;
inline constexpr uint16_t kQvWorldClassScript = 0x0F63;
inline constexpr uint16_t kQvWorldClassExitScan = 0x3264;
inline constexpr uint32_t kQvWorldExitBase = 0x7E7E00;  // 7-byte exit records, count at $1B38
inline constexpr uint16_t kQvWorldNoExit = 0xFFFF;

// One frame of the 8-pixel grid walk, one pixel a frame. The step taken this
// frame goes to the outs (either may be null).
void QvWorldLeaderWalk(QvWorldWalk* walk, const QvWram* w, int32_t up, int32_t down, int32_t left, int32_t right,
                       int32_t* stepX, int32_t* stepY);
// The leader object's pose for a direction (-1 none, 0-3 up, down, left,
// right; -2 no control), the walk state before the frame's walk and whether
// the walk was blocked; then one frame of its animation.
void QvWorldLeaderPose(QvWram* w, int32_t direction, int32_t previousState, int32_t blocked);
// The offset of the first slot of class $3404, else $0D70.
uint32_t QvWorldLeaderSlot(const QvWram* w);
int32_t QvWorldHasClass(const QvWram* w, uint16_t cls);
int32_t QvWorldHasLeader(const QvWram* w);
void QvWorldLeaderRefresh(QvWram* w);
// Pushes the leader's position into the 16-entry trail at $1B5B/$1B7B.
void QvWorldLeaderTrail(QvWram* w);
// The leader's half-tile flags in $0282 from the terrain beside it.
void QvWorldLeaderTileFlags(QvWram* w);
// The 4-bit terrain attribute of the 8 x 8 quarter (column, row); columns
// wrap at 192, rows at 128.
uint8_t QvWorldTerrainAt(const QvWram* w, int32_t column, int32_t row);
// The 4-bit music region of the 16-pixel cell (x 0-95, y 0-63).
uint8_t QvWorldMusicRegionAt(const QvWram* w, int32_t cellX, int32_t cellY);

struct QvWorldExit {
  uint16_t location;  // 9 bits
  uint8_t entry;      // the entry bits (bits 0-1 facing, 2 and 3 half-tile flags)
  uint8_t tileX;
  uint8_t tileY;
  uint8_t flags;
};
// The exit record at $7E00 + offset; 0 for $FFFF (or a record beyond the
// work RAM's first bank).
int32_t QvWorldExitRead(const QvWram* w, uint16_t offset, QvWorldExit* out);
// The game's location-entry request from an exit record's bytes 2-6.
void QvWorldExitFill(QvWram* w, const uint8_t record[5]);
// The same, then $027C = 2: the frame enters the location.
void QvWorldExitRequest(QvWram* w, const uint8_t record[5]);

// Stages the world's sound request ($1BE8-$1BEB) in the mailbox: 1 staged, 0
// refused (one being posted, or a staged one of a lower level number).
int32_t QvWorldSoundRequest(QvWram* w);
// Starts a song unless the music hold flag $7F:01ED is set.
void QvWorldSongPlay(QvWram* w, uint8_t song);
// C2/2F93: a script object for bank:address in the first free slot from 4,
// else the request parked at $1AF7-$1AFA.
void QvWorldScriptSpawn(QvWram* w, uint8_t bank, uint16_t address);
// A class handler's request for the pass post; PassPending takes and clears it.
void QvWorldPassRequest();
int32_t QvWorldPassPending();

// Fills the camera record from the work RAM's scroll words and the drift and
// wave objects.
void QvWorldCameraSync(QvWorldCamera* camera, const QvWram* w);
// Runs the queued video-memory transfers at $0060 into the 64 KB image.
void QvWorldDmaQueueRun(QvWram* w, uint8_t* vram);

// The animation-script bytes at bank:address, or null: bank $C3 from the
// animation block (at least 4 bytes left), other banks from $C0 up from the
// ROM through one of four rotating 8-byte buffers.
const uint8_t* QvWorldAnimBytes(uint8_t bank, uint16_t address);
