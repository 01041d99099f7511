/*
 * Collects tables, banks, rooms, images and palettes and serialises them as one little-endian
 * file. The adding methods bring each piece to its full size and append it; Bytes then writes the
 * sections in a fixed order and notes where each starts. It clears its offset lists as it goes, so
 * it can be called again after a change.
 */
#include "support/wide_data_writer.h"



static void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

static void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}

// Zero counts as given: the header can claim 0 rooms while the rooms added are still written.
static uint32_t CountOr(int64_t given, size_t added) { return given < 0 ? uint32_t(added) : uint32_t(given); }

void QvTestWideFile::Table(uint8_t id, uint8_t fill) {
  std::vector<uint8_t> t(8192);
  for (size_t k = 0; k < t.size(); k++) t[k] = uint8_t(fill + k);
  tables.push_back({id, std::move(t)});
}

void QvTestWideFile::Bank(uint8_t fill) {
  std::vector<uint8_t> b(65536);
  for (size_t k = 0; k < b.size(); k++) b[k] = uint8_t(fill + k);
  banks.push_back(std::move(b));
}

void QvTestWideFile::BankBytes(std::vector<uint8_t> bytes) {
  // Cuts a longer bank as well as padding a shorter one, because banks carry no length in the
  // file.
  bytes.resize(65536, 0);
  banks.push_back(std::move(bytes));
}

void QvTestWideFile::Room(QvTestWideRoomRecord room) {
  room.cells.resize(size_t(5) * room.width * room.height, 0);
  // Bytes reads items[k] for every item id, so the two lists must match in length. A room pushed
  // straight into `rooms` misses this step.
  room.items.resize(room.item_ids.size());
  rooms.push_back(std::move(room));
}

void QvTestWideFile::AddImage(const std::string& name, uint16_t width, uint16_t height, std::vector<uint8_t> rgba) {
  rgba.resize(size_t(4) * width * height, 0);
  // Adding an image switches its block on. Setting the flag alone writes the tag with a count of
  // 0.
  spcl = true;
  images.push_back({name, width, height, std::move(rgba)});
}

void QvTestWideFile::Palette(uint16_t room, uint16_t first) {
  std::array<uint16_t, 128> c{};
  for (int i = 0; i < 128; i++) c[size_t(i)] = uint16_t(first + i);
  pals = true;
  palettes.push_back({room, c});
}

std::vector<uint8_t> QvTestWideFile::Bytes() {
  std::vector<uint8_t> b = {'Q', 'V', 'W', 'D'};
  Put32(b, version);
  Put32(b, CountOr(room_count, rooms.size()));
  Put32(b, CountOr(table_count, tables.size()));
  Put32(b, CountOr(bank_count, banks.size()));
  // The header is 20 bytes. A table takes 8,193 with its id, so two tables put banks_at at 16,406.
  tables_at = b.size();
  for (const auto& [id, t] : tables) {
    b.push_back(id);
    b.insert(b.end(), t.begin(), t.end());
  }
  banks_at = b.size();
  for (const auto& k : banks) b.insert(b.end(), k.begin(), k.end());
  rooms_at = b.size();
  room_at.clear();
  for (const QvTestWideRoomRecord& r : rooms) {
    // A record takes 13 bytes, plus 10 for each grid cell, 18 for each item and 3 for each bank
    // slot.
    room_at.push_back(b.size());
    Put16(b, r.number);
    b.push_back(r.width);
    b.push_back(r.height);
    for (uint16_t v : r.cells) Put16(b, v);
    b.insert(b.end(), r.tables.begin(), r.tables.end());
    Put16(b, uint16_t(r.item_ids.size()));
    for (size_t k = 0; k < r.item_ids.size(); k++) {
      Put16(b, r.item_ids[k]);
      b.insert(b.end(), r.items[k].begin(), r.items[k].end());
    }
    // This count is one byte while the item count above is two, so 255 bank slots are the most it
    // can express.
    b.push_back(uint8_t(r.banks.size()));
    for (const auto& [slot, bank] : r.banks) {
      b.push_back(slot);
      Put16(b, bank);
    }
  }
  // Set even when the block is left out; spcl_at then equals pals_at, and with neither block both
  // equal `end`.
  spcl_at = b.size();
  image_at.clear();
  if (spcl) {
    b.insert(b.end(), {'S', 'P', 'C', 'L'});
    Put32(b, CountOr(image_count, images.size()));
    for (const Image& im : images) {
      image_at.push_back(b.size());
      b.push_back(uint8_t(im.name.size()));
      b.insert(b.end(), im.name.begin(), im.name.end());
      Put16(b, im.width);
      Put16(b, im.height);
      b.insert(b.end(), im.rgba.begin(), im.rgba.end());
    }
  }
  pals_at = b.size();
  palette_at.clear();
  if (pals) {
    b.insert(b.end(), {'P', 'A', 'L', 'S'});
    Put32(b, CountOr(palette_count, palettes.size()));
    for (const auto& [room, c] : palettes) {
      palette_at.push_back(b.size());
      Put16(b, room);
      for (uint16_t v : c) Put16(b, v);
    }
  }
  end = b.size();
  return b;
}
