// The block uploads that the field's hold code $0146 asks for, one a frame,
// from the staging area to video memory through the installed sink.
#pragma once

#include <cstdint>

struct QvWram;

// With $0146 at most 4 nothing; bit 3: 2,048 bytes from $C800 to word $7000;
// else bit 4: the same to $7400; else bit 5: ($0BE8:$0BE7) bytes (0 means
// 65,536) from $D800 to word ($0BE6:$0BE5). The bit served is cleared and
// returned (8, 16, 32), else 0.
int QvFieldBlockUpload(QvWram* w);
