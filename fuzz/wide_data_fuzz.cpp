// The widescreen data reader on hostile images. An input whose first byte is
// even is a whole file image; an odd one is a list of byte patches (u16
// offset, u8 value) applied to a valid file, so that the room, image and
// palette sections behind the header are reached too. Every pointer the
// reader leaves must lead into live memory of the stated size; small rooms
// are also drawn over a scene, so that hostile cells reach the room picture.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "data/wide_data.h"
#include "render/scene.h"
#include "render/wide_room.h"

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// One table, one bank, two small rooms, two images and a palette. The rooms
// and blocks come first after the bank so that patches reach them.
std::vector<uint8_t> ValidFile() {
  std::vector<uint8_t> b = {'Q', 'V', 'W', 'D'};
  for (uint32_t v : {3u, 2u, 1u, 1u}) Put32(b, v);
  b.push_back(4);
  for (int k = 0; k < 8192; k++) b.push_back(uint8_t(k));
  for (int k = 0; k < 65536; k++) b.push_back(uint8_t(k * 7));
  for (uint32_t room : {12u, 107u}) {
    Put16(b, room);
    b.push_back(18);
    b.push_back(2);
    for (int k = 0; k < 5 * 18 * 2; k++) Put16(b, uint32_t(k * 37 % 700));
    for (uint8_t id : {4, 255, 4, 1, 255, 255}) b.push_back(id);
    Put16(b, 2);
    for (int it = 0; it < 2; it++) {
      Put16(b, uint32_t(it * 300));
      for (int k = 0; k < 16; k++) b.push_back(uint8_t(k + it));
    }
    b.push_back(2);
    for (uint32_t slot : {1u, 2u}) {
      b.push_back(uint8_t(slot));
      Put16(b, 0);
    }
  }
  b.insert(b.end(), {'S', 'P', 'C', 'L'});
  Put32(b, 2);
  for (int im = 0; im < 2; im++) {
    b.push_back(3);
    b.insert(b.end(), {'i', 'm', uint8_t('0' + im)});
    Put16(b, 4);
    Put16(b, 2);
    for (int k = 0; k < 4 * 4 * 2; k++) b.push_back(uint8_t(k));
  }
  b.insert(b.end(), {'P', 'A', 'L', 'S'});
  Put32(b, 1);
  Put16(b, 12);
  for (int k = 0; k < 128; k++) Put16(b, uint32_t(k));
  return b;
}

volatile uint32_t g_sink;

void Touch(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t k = 0; k < n; k++) s += p[k];
  g_sink = g_sink + s;
}

// A scene whose tiles and records are all present and drawable.
QvScene* FuzzScene() {
  QvScene* s = static_cast<QvScene*>(calloc(1, sizeof(QvScene)));
  s->tiles = static_cast<uint8_t*>(malloc(size_t(kQvSceneTiles) * 64));
  s->tilePresent = static_cast<uint8_t*>(malloc(kQvSceneTiles));
  s->records = static_cast<QvSceneRecord*>(malloc(sizeof(QvSceneRecord) * kQvSceneRecords));
  for (int k = 0; k < kQvSceneTiles * 64; k++) s->tiles[k] = uint8_t(k % 15);
  memset(s->tilePresent, 1, kQvSceneTiles);
  for (int r = 0; r < kQvSceneRecords; r++)
    for (int q = 0; q < 4; q++) s->records[r].quad[q] = {uint16_t((r * 4 + q) % 800), uint8_t(16 * (r % 8)), 1, 0, 0};
  static uint16_t map[4] = {1, 2, 3, 600};
  s->map[0] = s->map[1] = map;
  s->layerSize[0] = s->layerSize[1] = {2, 2};
  return s;
}

void Check(const QvWideData& d) {
  for (int id = 0; id < 256; id++)
    if (d.tables[id]) Touch(d.tables[id], kQvWideTableSize);
  for (int k = 0; k < d.image_count; k++)
    Touch(d.images[k].pixels, size_t(4) * size_t(d.images[k].width) * size_t(d.images[k].height));
  static QvScene* scene = FuzzScene();
  for (int room = 0; room < kQvWideRooms; room++) {
    QvWideRoom r{};
    if (!QvWideDataRoom(&d, room, &r)) continue;
    const size_t cells = size_t(kQvWideGrids) * size_t(r.width) * size_t(r.height);
    Touch(reinterpret_cast<const uint8_t*>(r.cells), 2 * cells);
    Touch(reinterpret_cast<const uint8_t*>(r.item_ids), 2 * size_t(r.item_count));
    Touch(r.items, size_t(kQvWideItemSize) * size_t(r.item_count));
    for (const uint8_t* t : r.tables)
      if (t) Touch(t, kQvWideTableSize);
    for (const uint8_t* bank : r.banks)
      if (bank) Touch(bank, kQvWideBankSize);
    if (r.palette) Touch(reinterpret_cast<const uint8_t*>(r.palette), 2 * kQvWidePaletteColours);
    for (int layer = -1; layer <= 3; layer++)
      for (int y = -1; y <= 16 * r.height; y += 5)
        for (int x = -16 * 9; x <= 16 * 9 + 256; x += 7)
          for (int flags : {0, 1, 0x80, 0xFF}) g_sink = g_sink + uint32_t(QvWideRoomPixel(&r, layer, x, y, flags));
    if (r.width * r.height > 64) continue;
    std::vector<uint8_t> picture(size_t(256) * size_t(r.width) * size_t(r.height) * 3 + 1);
    std::vector<uint8_t> level(size_t(256) * size_t(r.width) * size_t(r.height) + 1);
    uint16_t words[kQvWidePaletteColours] = {};
    QvSceneWideRoomRender(scene, r.cells, r.width, r.height, r.tables, r.item_count, r.item_ids, r.items, r.banks,
                          r.palette ? r.palette : words, 0x1F, picture.data(), level.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  static const std::vector<uint8_t> valid = ValidFile();
  std::vector<uint8_t> image;
  if (data[0] % 2 == 0) {
    image.assign(data + 1, data + size);
  } else {
    image = valid;
    // Patches land past the bank, where the rooms and blocks lie.
    const size_t head = 20 + 8193 + 65536;
    for (size_t at = 1; at + 3 <= size; at += 3) {
      const uint16_t off = QvLe16(data + at);
      image[off < 20 ? off : head + off % (image.size() - head)] = data[at + 2];
    }
    // Inputs whose length is a multiple of 7 also cut the file short.
    if (size % 7 == 0) image.resize(image.size() - data[size - 1] * 97 % image.size());
  }
  QvWideData d{};
  if (QvWideDataParse(image.empty() ? nullptr : image.data(), image.size(), &d)) Check(d);
  QvWideDataRelease(&d);
  return 0;
}
