// The objects' sprite graphics in video memory: the piece-buffer slots that
// give an object its tile base, the staging entries of bank $7F that a frame
// upload fills, the frame-upload queue that copies a new frame's tiles into
// staging within a per-frame budget and rebuilds the object's pieces, the
// queue of video-memory transfers that the next frame sends on, the upload
// of an object's frame at once, and the reset of the object and sprite
// tables of a new field state.
//
// Objects are named by their offset o = 2n, as the game's routines take them;
// an offset that is odd or not below 128 names no object and leaves
// everything as it is.
#pragma once

#include <cstdint>

struct QvVramPlain;
struct QvWram;

// Where the pieces of an object lie in bank $7F (plus its $1700+2n word):
// the staging copy that an upload writes, and the live pieces.
inline constexpr uint16_t kQvPiecesStaging = 0x4800;
inline constexpr uint16_t kQvPiecesLive = 0x4BC0;
// The first staging entry; each entry holds $200 bytes.
inline constexpr uint16_t kQvStagingBase = 0x3800;

// Which priority byte of the object a piece's attributes take: $0C01+2n for
// a piece reaching above the object (dy > 231) or for a piece after the
// fourth; else $0C00+2n.
enum : int { kQvPieceRuleByDy = 0, kQvPieceRuleByPiece = 1 };

// A run of a frame's tiles copied into staging: destination offset in the
// staging area, byte offset of its first tile word in the assembly entry, the
// tile count, and whether the destination is taken from the object being
// uploaded ($016D) instead of the one named.
struct QvFieldTileRow {
  uint16_t dest;
  uint16_t tileWords;
  int32_t count;
  int32_t current;
};

// ---- Piece-buffer slots ----

// Gives an ordinary object (class 3 or 4 in $1100+2n, not off) a
// piece-buffer slot: a pair from 12 up for size classes 1-3, the highest free
// single slot from 25 down for class 0. -1 for other classes, 0 when full, 1
// done.
int QvFieldSlotAssign(QvWram* w, int o);
// Frees the slot that $1700+2n names (and the second slot of its pair) when
// the object owns it: 1 done, else 0.
int QvFieldSlotFree(QvWram* w, int o);

// ---- Staging entries ($0BC0-$0BC3) ----

// The first run of `entries` (1-4) free entries: they take 2n and
// $0D80+2n becomes $3800 + $200 x its start. 1 done, 0 when none fits.
int QvFieldStagingAlloc(QvWram* w, int o, int entries);
// Frees the run of `entries` that begins at the object's first entry (among
// the first 5 - entries); entries held by other objects stay. 1 when the
// object held one there, else 0.
int QvFieldStagingRelease(QvWram* w, int o, int entries);
// Frees the object's first entry and every later one it also holds; returns
// how many.
int QvFieldStagingReleaseAll(QvWram* w, int o);

// ---- The frame upload ----

// The frame lookup an upload asks for the frame the object shows now
// (negative: none). Null, the default, is the animation family's
// QvFieldAnimFrame; tests put their own frames in.
struct QvFieldUploadHooks {
  void* user;
  int (*animFrame)(void* user, QvWram* w, const uint8_t* rom, int32_t romLen, int o);
};
// Copies the slots (null clears them).
void QvFieldUploadHooksSet(const QvFieldUploadHooks* hooks);

// Runs the upload queue (head $0176, tail $0177, links $1081+2n) within the
// budget line $016B; line is the scan line of the first step, -1 for the
// game's 56. Returns the steps run, -1 when a step failed, -2 past 64 steps;
// 0 while transfers still wait ($09A0 nonzero).
int QvFieldUploadRun(QvWram* w, const uint8_t* rom, int32_t romLen, int line);
// One upload step of the object by its size class: 0 finished (the object
// leaves the queue), 1 more passes to come.
int QvFieldUploadStep(QvWram* w, const uint8_t* rom, int32_t romLen, int o);
int QvFieldUploadSmall(QvWram* w, const uint8_t* rom, int32_t romLen, int o);
int QvFieldUploadMedium(QvWram* w, const uint8_t* rom, int32_t romLen, int o);
int QvFieldUploadLarge(QvWram* w, const uint8_t* rom, int32_t romLen, int o);

// Copies a run of a frame's tiles from the object's graphics into staging;
// a tile word with bit 14 set is mirrored through the ROM's bit-reverse table
// at $C0:FD00.
void QvFieldTileRowCopy(QvWram* w, const uint8_t* rom, int32_t romLen, int o, uint16_t entry, uint8_t bank,
                     const QvFieldTileRow* row);
// Writes `pieces` pieces of the object from the assembly entry into bank $7F
// at dest + $1700+2n; with record (an upload) the frame and the priority pair
// go to the OAM build's owner tables.
void QvFieldPieceBuild(QvWram* w, const uint8_t* rom, int32_t romLen, int o, uint16_t entry, uint8_t bank,
                       int pieces, int tileWordBytes, int rule, int secondRow, uint16_t dest, int record);
// The assembly entry of the object's frame $0F01+2n: $1380+2n + stride x
// frame, 16 bits.
uint16_t QvFieldFrameEntry(const QvWram* w, int o, int stride);

// ---- The video-memory transfer queue ($0940-$09AF, 8 entries) ----

// Queues the two transfers of a frame upload at index $0179: the object's
// staging to its tile base, then staging + c to the tile base + b, of d and
// e bytes. 1 done; 0 when all 8 entries are taken.
int QvFieldVramQueuePush(QvWram* w, int o, uint16_t b, uint16_t c, uint16_t d, uint16_t e);
// Sends the queued transfers (up to the first entry whose count is 0) into
// the image, or through the video-memory sink without one; clears $09A0.
// Returns the entries sent.
int QvFieldVramQueueFlush(QvWram* w, QvVramPlain* image);

// ---- Whole frames at once ----

// Sends the object's frame $0F01+2n straight to the video-memory sink; the
// work RAM is left as it was.
void QvFieldObjSpriteUpload(QvWram* w, const uint8_t* rom, int32_t romLen, int o);
// Builds the pieces of the object's frame $0F01+2n into its live pieces and
// marks them valid ($1B00+2n = $80).
void QvFieldObjFrameDraw(QvWram* w, const uint8_t* rom, int32_t romLen, int o);

// ---- Tables of a new field state ----

// Clears the OAM build's owner tables; the slot, staging and list tables take
// $80 and each of the first `count` objects is off screen with no frame
// uploaded.
void QvFieldSpriteListsReset(QvWram* w, int count);
