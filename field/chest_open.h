// Opening the chest the lead faces: its treasure flag, the item or the gold,
// the bytes the dialogue window opens with, and the message the host's text
// box shows; then, a frame later, the chest tile turned open.
//
// The host's chest flag is bit 1 of $0117 in the lead step's private image
// (QvFieldLeadStepImage, pad_word.h): raised by an opening, read and
// cleared by the host on the next frame when it turns the tile, and dropped
// with the message by QvFieldChestRequestsClear on each location load.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvWram;

inline constexpr int32_t kQvChestMessageMax = 96;

// The 24-bit gold total at $2C53-$2C55 grows by amount; a total of $990000
// or more becomes $98FFFF. Nothing for a null image or an amount of 0 or less.
void QvFieldGoldAdd(QvWram* w, int32_t amount);
// One of the item added to the bag (the inventory routine's add), only for
// ids 1-255.
void QvFieldItemAdd(QvWram* w, int32_t item);

// The lead at (x, y) pixels, facing 0 up, 1 down, 2 left, 3 right (AND 3),
// acts: the chest of the location's first 16 records on the tile it faces
// (facing up, the tile two rows up when the one above holds none) opens on
// the record's state image. Returns 0 item, 1 gold, 2 empty (opened
// before); -1 for no chest, a chest this routine does not open (marked
// opened all the same), a record without a state or image, an open
// dialogue window ($0129) or a lead the pad does not drive ($011F = 0).
int QvFieldChestOpen(const QvFieldScene* s, int32_t location, double x, double y, int32_t facing);

// The chest tile at $3000 + position: 254 becomes 255 (result 0), 224
// becomes 225 (result 1); any other tile stays (-1). $0161 = 0 for a tile of
// 254, else 1. -1 and nothing written for a null image or a position outside
// 0-$FFFF.
int QvFieldChestTileOpen(QvWram* w, int32_t position);

// The message of the last opening for the host's text box (kQvChestMessageMax
// bytes with its zero); *length (when not null) its length.
const char* QvFieldChestMessageText(int32_t* length);
// Messages built since the start (or the last test reset).
uint32_t QvFieldChestMessageCount();
// 1 from an opening until the host takes the message.
int QvFieldChestMessageWaiting();
void QvFieldChestMessageTaken();

// 1 while the host's chest flag is raised (0 before the lead's first step).
int QvFieldChestRequested();
// The host's next frame: 1 when the flag was raised, which it clears (the
// host then turns the tile at $015E x 256 + $015D with QvFieldChestTileOpen).
int QvFieldChestRequestTake();
// Drops the pending chest request and a message not yet taken (the chest
// half of the location load's walkRequestsClear).
void QvFieldChestRequestsClear();

// Test-only: forgets the message, its count and flag, the switch read and
// which notes were said.
void QvFieldChestOpenTestReset();
