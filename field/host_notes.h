// The host's notes about the lead (engine-wide, QvFieldEngine::notes), each
// stamped with the field tick it was made in; the player-control ops and the
// tick apply a note in the tick after that one and ignore older notes.
#pragma once

#include <cstdint>

// The host ran the lead's walk step in this tick.
void QvFieldHostWalkNote();
// The host held the lead in this tick.
void QvFieldHostHoldNote();
// The host moved the lead to (x, y) pixels in this tick.
void QvFieldHostLeadMove(double x, double y);
// The host's lock state of the lead in this tick.
void QvFieldHostControlNote(int32_t lock);
// The lead is to be placed at (x, y) pixels: ordinary (only while the lead
// is not at player control or was redirected) or always.
void QvFieldHostLeadPlace(double x, double y);
void QvFieldHostLeadPlaceAlways(double x, double y);

// The lead's script left its player-control op for another function.
int QvFieldLeadRedirected();
// How many times scripts placed the lead by coordinates.
int32_t QvFieldLeadPlaceCount();
// A placement note was applied in the current tick.
int QvFieldLeadNoteApplied();
