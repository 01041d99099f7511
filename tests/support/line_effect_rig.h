// A zeroed work-RAM image and battle context for the line effects: the
// line channels' tables written entry by entry, their register bytes placed
// at their data addresses, and a 256 x 224 frame with its layer ids.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "battle/battle_context.h"
#include "field/wram.h"

struct QvLineEffectRig {
  // The tables of the six channels ($C867 ... $C975; channel 5's at
  // kWindowTable through the context's window-table word).
  static constexpr uint16_t kChannelTable[5] = {0xC867, 0xC8EE, 0xC91B, 0xC948, 0xC975};
  static constexpr uint16_t kWindowTable = 0xC9A2;
  // The data addresses the effects' frames use for the layer and colour
  // channels.
  static constexpr uint16_t kLayerData = 0xBE8D, kColourData = 0xBE95;

  std::unique_ptr<QvWram> w;
  std::unique_ptr<QvBattleContext> ctx;
  std::vector<uint8_t> frame;  // 256 x 224 RGB
  std::vector<uint8_t> ids;    // 256 x 224 BG1 main-plane ids (0 backdrop)

  QvLineEffectRig();
  ~QvLineEffectRig();

  struct Entry {
    uint8_t count;
    uint16_t data;
  };
  // A channel's table at its work-RAM address: the entries, then a 0 count.
  void Table(uint16_t at, std::initializer_list<Entry> entries);
  void Channel(int32_t k, std::initializer_list<Entry> entries);
  // Bytes at a work-RAM address.
  void Bytes(uint16_t at, std::initializer_list<uint8_t> bytes);
  // One register set over all 224 lines for the layer channel (TM, TS, TMW,
  // TSW) and the colour channel (CGWSEL, CGADSUB, COLDATA, spare).
  void Frame(uint8_t tm, uint8_t ts, uint8_t tmw, uint8_t tsw, uint8_t cgwsel, uint8_t cgadsub, uint8_t coldata);
  // A colour of the context's colour copy (BGR555).
  void Colour(int32_t index, uint16_t bgr);
  // A BG3 tile word at map cell (column, row) of the copy at $7C00 and an
  // 8 x 8 2-bit tile filled with colour c (1-3).
  void Bg3Cell(int32_t column, int32_t row, uint16_t word);
  void Bg3SolidTile(int32_t tile, int32_t c);
  // The frame filled with one RGB colour.
  void Fill(uint8_t r, uint8_t g, uint8_t b);
  const uint8_t* Pixel(int32_t x, int32_t y) const { return &frame[3 * (size_t(y) * 256 + size_t(x))]; }
};
