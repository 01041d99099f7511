// The objects' sprite palettes: the eight palette slots shared out by object
// class, the linked list of the objects that share a slot's colours, the
// upload of an object's colours from the ROM, and the admit sweep that brings
// every visible object near the view back into the sprite system.
//
// Work RAM: $0B80-$0B87 the slot table (the offset of each slot's last
// holder, $80 free); $0B00/$0B01+2n an object's previous and next sharer ($80
// none); $0F81+2n its palette bits (slot x 2); $1400+2n the palette address
// in bank $24; $0154 bit 7 switches assignment and release off.
//
// Which argument names an object differs per routine, as the game's have it:
// QvFieldPalAssign and QvFieldPalRelease take the index n (0-63), the others
// the offset 2n (0, 2, ..., 126). Anything else names no object: the routine
// does nothing and answers 0.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvWram;

// Assigns the object (index) a palette by its class $1100+2n: classes 0, 1
// and 2 own slots 5, 6 and 7, classes 3, 4 and 7-11 share or take one of
// slots 0-4, classes 5 and 6 one of slots 1-3; classes 12 and above (bit 7
// included) get none. 1 done, 0 none (the palette bits stay as they were).
int QvFieldPalAssign(QvWram* w, int n);
// Joins the first slot in [first, end) whose holder has the object's colours,
// else takes the first free one. 1 done, 0 none. The range is clipped to the
// eight slots.
int QvFieldPalSearch(QvWram* w, int o, int first, int end);
// Makes the object the only holder of slot (0-7) and uploads its colours.
// 1 done, 0 for a bad object or slot.
int QvFieldPalTake(QvWram* w, int o, int slot);
// Takes the object (index) out of the sharers of the slot its palette bits
// name, handing the slot to the previous sharer or freeing it. An object that
// is not among that slot's sharers (it got no palette) leaves every link as
// it is.
void QvFieldPalRelease(QvWram* w, int n);
// 1 when the two objects' palette words $1400+2n are equal.
int QvFieldPalSame(const QvWram* w, int a, int b);
// Copies the object's 12 colours from the registered ROM ($24: word
// $1400+2n) into colours 1-12 of sprite palette s2 / 2 (s2 = slot x 2, 0-14)
// of both colour buffers ($2100 and $2300 halves). 1 copied; 0 without a ROM
// that holds them, or for a bad object or slot.
int QvFieldPalUpload(QvWram* w, int o, int s2);

// The sprite bytes of an object (offset 2n) coming into view: out of both
// priority lists, shown, its walk frames and piece buffer reset, no frame
// drawn yet.
void QvFieldObjAdmitBytes(QvWram* w, int o);

// The admit sweep over the state's objects: each one drawn, set up and
// inside the view widened by the admit box is marked shown and given a
// palette; with the frame-legs mode on it also gets its slot, screen
// position, priority list and a complete frame upload, and the OAM is built
// at the end. Returns the objects admitted.
int QvFieldPalSweepRun(QvFieldState* s);

// The frame tick's palette slots (object index n).
int QvFieldPalAssignHook(void* user, QvWram* w, int n);
void QvFieldPalReleaseHook(void* user, QvWram* w, int n);

// Test-only: reads QV_PALTRACE again.
void QvFieldPalTestReset();
