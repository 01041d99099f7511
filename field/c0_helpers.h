// Small bank-C0 helpers of the ported op handlers: little-endian word access,
// the placement of the lead at the entry point and the sprite palette shifts
// of the base colour buffer.
#pragma once

#include <cstdint>

struct QvWram;

// The little-endian word at a 24-bit console address (bytes outside the image
// read 0 and are not written).
uint16_t QvFieldWordRead(const QvWram* w, uint32_t addr);
void QvFieldWordWrite(QvWram* w, uint32_t addr, uint16_t value);

// The object at offset 2n placed at the entry point: tile column $0102 and
// row $0103 into $1801/$1881, the facing $0104 AND 3 into $1600, the
// sub-tile bytes $1880 ($7F with $0104 bit 3, else $FF) and $1800 (0 with
// bit 2, else $80). Nothing for an offset of 128 or more.
void QvFieldC0EntryPlace(QvWram* w, uint32_t offset);

// Sprite palette 6 over palette 5 ($21C0-$21DF to $21A0-$21BF), and palette 7
// over palette 6 ($21E0-$21FF to $21C0-$21DF).
void QvFieldPalShift65(QvWram* w);
void QvFieldPalShift76(QvWram* w);
