// The demo's made-up texts of the load and save screens: a chapter title for
// every story progress, the empty slot's text and one era name, and keyed
// (blank) slot numerals and member icons, written into the demo's table pack.
// Nothing in it comes from the game.
#pragma once

struct QvTestTablePack;

void QvTestDemoSavePackPut(QvTestTablePack& pack);
