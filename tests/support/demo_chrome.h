// The demo's made-up menu chrome: a navy backdrop, blue windows with a white
// edge that the window gradients shade, the member panels of the main menu
// and the equipment screen, the form screen's three slots and the load
// screen's rows, written into the demo's table pack. Nothing in it comes
// from the game.
#pragma once

struct QvTestTablePack;

// Fills the pack's chrome tiles, palettes, tile maps, gradient run lists,
// load-screen bands and the chrome's tile base (768).
void QvTestDemoChromeSet(QvTestTablePack& pack);
