// Seed writer of the sound-state fuzz target: ".apu" companions of both
// kinds made from freshly reset sound sides, and a few cut or bent ones.
#pragma once

void QvTestSoundStateSeeds(const char* dir);
