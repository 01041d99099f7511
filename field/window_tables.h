// The field's per-line register tables: eight HDMA line tables in bank $7F
// (two buffers of each), rebuilt into the hidden buffer every frame for the
// dialogue window's state ($0126) and made live through $0153 bit 0. Each
// entry is a count byte and a 16-bit source address in bank $7F (indirect
// mode); a count with bit 7 reads a new value each line, without it holds one
// value; a count of 0 ends the table.
#pragma once

#include <cstdint>

struct QvWram;

// Buffer-0 addresses of the eight tables in bank $7F; buffer 1 lies $2B8
// further on.
inline constexpr uint16_t kQvWindowTableT1 = 0x0F80;  // from $7F:14F0 / $7F:14F4
inline constexpr uint16_t kQvWindowTableT2 = 0x0FD7;  // BG1 scroll
inline constexpr uint16_t kQvWindowTableT3 = 0x102E;  // BG2 scroll
inline constexpr uint16_t kQvWindowTableT4 = 0x1085;  // BG3 scroll
inline constexpr uint16_t kQvWindowTableT5 = 0x10DC;  // main/sub screen designation
inline constexpr uint16_t kQvWindowTableT6 = 0x1133;  // window 1 edges
inline constexpr uint16_t kQvWindowTableT7 = 0x118A;  // colour maths
inline constexpr uint16_t kQvWindowTableT8 = 0x11E1;  // the second window-edge table

// What one buffer's tables point at and where its register blocks lie, all
// in bank $7F.
struct QvWindowBuffer {
  uint16_t tableOffset;     // added to each table's buffer-0 address
  uint16_t bg1Words;        // H and V scroll words of each layer
  uint16_t bg2Words;
  uint16_t bg3Words;
  uint16_t waveTable;       // 16 lines of 4 bytes, then the same 64 again
  uint16_t shapeUpper;      // window shape, two bytes a line
  uint16_t shapeBoxTop;     // line 7 of the shape
  uint16_t shapeBottomBox;  // line 129 of the shape
  uint16_t offPair;         // the window's off edges
  uint16_t shapeLower;      // line 100 of the shape
  uint16_t colourWords;     // CGADSUB, COLDATA
  uint16_t colourBoxEnd;
  uint16_t gradient;        // two bytes an entry
  uint8_t registerOffset;
  uint8_t colourOffset;
  uint8_t tableHParity;     // compared with bit 0 of $7F:0351 for T8
};

inline constexpr QvWindowBuffer kQvWindowBuffers[2] = {
    {0x0000, 0x1508, 0x1510, 0x1518, 0x1D27, 0x17C8, 0x17D6, 0x18CA, 0x1534, 0x1890, 0x152C, 0x1530, 0x1538, 0,
     0, 0},
    {0x02B8, 0x150C, 0x1514, 0x151C, 0x1DA7, 0x1AC8, 0x1AD6, 0x1BCA, 0x1536, 0x1B90, 0x152E, 0x1532, 0x1600, 4,
     2, 1},
};

// Rebuilds the hidden buffer's tables and register blocks for the window
// state $0126 and box half-height $0127, and flips $0153 bit 0: 0 when a
// table set was built, -1 when nothing was done (a state the live buffer has
// no table for, or a missing image).
int QvRenderWindowShapeStep(QvWram* w, const uint8_t* rom, int32_t romLen);
