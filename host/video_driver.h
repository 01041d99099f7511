// What SDL's video driver can show.
#pragma once

// 1 for the drivers whose windows nobody sees and nobody can close ("dummy",
// "offscreen"), and for none at all: a run on one has no display.
int QvVideoDriverShowsNothing(const char* driver);
