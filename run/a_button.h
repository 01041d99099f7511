// The A button in the field: it advances or closes the box that waits, or,
// with no box waiting, talks to the object the player object faces and
// tries the chest in front of the lead.
#pragma once

struct QvRun;
struct QvFrameLoop;

// Acts on the frame's A edge (nothing without a location, with a game over
// pending or while the gates forbid the lead's input).
void QvRunAButton(QvRun* run, QvFrameLoop* loop);
