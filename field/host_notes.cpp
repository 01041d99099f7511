/*
 * Writes the host's notes into the one engine-wide record, stamped with the current tick, and
 * answers a few questions from it. A new note overwrites the last of its kind, so nothing queues
 * up.
 */
#include "field/host_notes.h"

#include "field/field_state.h"

static QvFieldLeadNotes& Notes() { return QvFieldEngineGet()->notes; }
static uint32_t Now() { return QvFieldEngineGet()->tick; }

void QvFieldHostWalkNote() {
  Notes().walkTick = Now();
  Notes().walkNoted = 1;
}

void QvFieldHostHoldNote() {
  Notes().holdTick = Now();
  Notes().holdNoted = 1;
}

void QvFieldHostLeadMove(double x, double y) {
  QvFieldLeadNotes& n = Notes();
  n.moveTick = Now();
  n.moveX = x;
  n.moveY = y;
  n.moveNoted = 1;
}

void QvFieldHostControlNote(int32_t lock) {
  QvFieldLeadNotes& n = Notes();
  n.controlTick = Now();
  n.controlLock = lock;
  n.controlNoted = 1;
}

// Both kinds of placement share one slot: an ordinary placement after an always one in the same
// tick replaces its position and its always flag too.
static void Place(double x, double y, int always) {
  QvFieldLeadNotes& n = Notes();
  n.placeTick = Now();
  n.placeX = x;
  n.placeY = y;
  n.placePending = 1;
  n.placeAlways = always;
}

void QvFieldHostLeadPlace(double x, double y) { Place(x, y, 0); }
void QvFieldHostLeadPlaceAlways(double x, double y) { Place(x, y, 1); }

int QvFieldLeadRedirected() { return Notes().redirected ? 1 : 0; }
int32_t QvFieldLeadPlaceCount() { return Notes().placements; }

// The tick counts up before anything is applied, so tick 0 has applied
// nothing (the applied tick starts at 0 too).
int QvFieldLeadNoteApplied() { return Now() != 0 && Notes().appliedTick == Now() ? 1 : 0; }
