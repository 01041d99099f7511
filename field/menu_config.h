// The game's default configuration (window style, battle and pad settings),
// written into a work-RAM image the way a new game starts. The menus own the
// configuration; the field's first location load is what writes it.
#pragma once

struct QvWram;

// The 12 ROM bytes at 0x2FCA6 to $2990-$299B and the 9 at 0x2FCA9 to
// $0408-$0410, through the guarded ROM readers (ROM excerpts first); a null
// image does nothing.
void QvMenuConfigDefaults(QvWram* w);
