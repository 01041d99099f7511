// The host's refresh of the console tilemaps from the location's background
// model: once marked, the next refresh writes the scene's maps into the
// video-memory image (unless refreshes are switched off) and drops the mark.
#pragma once

struct QvFieldScene;

// Marks the tilemaps for the next refresh.
void QvFieldTilemapRefreshMark();
// Switches the writes of the refresh off (on) or back on (0); the mark is
// still dropped.
void QvFieldTilemapRefreshDisable(int on);
// When marked and the record has a background model and a field state: the
// scene's maps as tilemaps into QvVramImageGet() with the block records at
// $7E:B000 and the BG3 records at $7E:C000 of the state's image, the screen
// flags $1D35 and BG3 when $0BCA bit 0 is set and $01BB is 0. Clears the
// mark. 1 when the maps were written.
int QvFieldTilemapRefresh(QvFieldScene* fs);

// Test-only: no mark, refreshes on.
void QvFieldTilemapRefreshTestReset();
