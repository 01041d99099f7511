// The field's sprite order and the OAM shadow: the 64 row-ordered priority
// lists, the per-object piece layout of a frame, and the build of the game's
// sprite table ($0700-$08FF, high table $0900-$091F) in three priority bands,
// with the owner tables that tell which object built each entry.
//
// Objects are given as the game's object offset 2n (0, 2, ..., 126) unless a
// function says "object" (then the index n, 0-63).
#pragma once

#include <cstdint>

struct QvWram;

// Priority list k (0-63) holds the objects whose screen y low byte lies in
// 4k to 4k + 3; its head is $0E00+2k, the links $0E80/$0E81+2n ($80 none).
// While linked, the list flag $0E01+2n holds the list's offset 2k (bit 7
// clear).
//
// Links an unlinked object at the head of its list: 1, or 0 when it was
// linked already (or for a bad offset).
int QvFieldPrioLink(QvWram* w, int obj);
// Takes a linked object out of its list: 1, or 0 when it was not linked.
int QvFieldPrioUnlink(QvWram* w, int obj);
// An object shown again this frame: QvFieldPrioUnlink, QvFieldScreenPos and
// QvFieldPrioLink in turn, in one call.
void QvFieldPrioRelink(QvWram* w, int obj);
// The same for a run of objects against one camera (QvFieldScreenCamOf): obj
// must be an even offset below 128.
struct QvFieldScreenCam;
void QvFieldPrioRelinkAt(QvWram* w, int obj, const QvFieldScreenCam& cam);

// The OAM build of a field frame: walks the lists from 63 to 0, lays out and
// copies every ready object into its band by the priority byte $0F80+2n
// (bit 3 alone: front, entries 4-27; bit 2: back, 104-127; else middle,
// 28-103) and parks what the previous frame used beyond each band's new end
// at Y = 224. Returns the objects copied, or -1 when a list runs past 128
// links (the OAM then stays as far as it was built). *errors (when given)
// counts the lists cut short and the objects whose layout failed.
int QvFieldOamBuild(QvWram* w, int* errors);

// Lays out the object's pieces (4, 8, ... 24 of them, a multiple of four) for
// this frame from its screen position $0A00/$0A80+2n: OAM X and Y of each
// piece, and its high-table bytes in bank $7F. With refresh the pieces first
// take their offsets, tile and attributes from the staging copy of the last
// frame upload. 0 done, -1 for a bad object, class or count.
int QvFieldPieceLayout(QvWram* w, int obj, int sizeClass, int pieces, int refresh);
// The same for the 24 pieces of a size-class-3 sprite: 0 done, 1 not ready
// this frame, -1 for a bad object.
int QvFieldPieceLayoutWide(QvWram* w, int obj);
// The OAM Y of one piece: y state 0 when the screen y is 256 or more, 1 at
// 128-255, 2 below 128; dy the piece's offset, y the screen y low byte. 224
// (no line) for a bad class or state.
uint8_t QvFieldPieceY(int sizeClass, int yState, int refresh, uint8_t dy, uint8_t y);
// Copies the object's 4 x groups OAM entries (piece bytes +0, +1, +6, +7) to
// the OAM address oamPtr and its groups high-table bytes to highPtr (16-bit
// addresses of bank $7E), and records the owners of the entries that land in
// $0700-$08FF. The entries copied, 0 for bad arguments.
int QvFieldOamCopy(QvWram* w, int obj, int sizeClass, int groups, uint32_t oamPtr, uint32_t highPtr);

// ---- Owner tables (process-wide) ----

struct QvFieldOamOwners {
  int16_t entryObject[128];  // object of each OAM entry at the last build, -1 none
  uint8_t entryFrame[128];
  uint8_t entryPiece[128];
  uint8_t drawnFrame[64];    // frame of each object's last upload, 255 none
  uint8_t drawnPrioA[64];    // its two priority bytes $0C00/$0C01+2n then
  uint8_t drawnPrioB[64];
  uint8_t drawnValid[64];
  int32_t skipped;           // objects the last build skipped, pieces not ready
  int32_t drawnSizes;        // bit c: the last build copied a size-class-c object
};
// The tables themselves, for the run-ahead's save and restore.
QvFieldOamOwners* QvFieldOamOwnersGet();
// Every entry and object without an owner or an upload.
void QvFieldOamOwnersReset();
// A frame upload's pieces were built: its frame and the two priority bytes.
void QvFieldObjDrawnRecord(int object, int frame, int prioA, int prioB);
// The frame of the object's last upload, 255 for none or a bad object.
int QvFieldObjDrawnPrio(int object);
// 1 and the two priority bytes of the object's last upload, or 0.
int QvFieldObjDrawnAttr(int object, int* a, int* b);
// 1 and the owner of the OAM entry at the last build (each out may be null),
// 0 for none or an entry outside 0-127.
int QvFieldOamOwner(int entry, int* object, int* frame, int* piece);
// The same in the sprite renderer's owner-hook shape.
int QvFieldOamOwnerOf(void* user, int32_t entry, int32_t* object);

// ---- What the build needs of the frame-upload family ----

struct QvFieldOamHooks {
  void* user;
  // Frees the run of `entries` staging entries that the object (offset 2n)
  // holds, once the build has taken its new pieces. Null: the slot family's
  // QvFieldStagingRelease.
  int (*stagingRelease)(void* user, QvWram* w, int obj, int entries);
};
// Copies the slots (null clears them).
void QvFieldOamHooksSet(const QvFieldOamHooks* hooks);
