// Writes synthetic widescreen data files ("QVWD") for tests: tables, banks,
// room records and the optional image and palette blocks, in file order, with
// the offset where each section and each room record starts so that a test
// can cut the file at any of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct QvTestWideRoomRecord {
  uint16_t number = 0;
  uint8_t width = 0, height = 0;
  std::vector<uint16_t> cells;             // 5 x width x height; padded with 0 when short
  std::array<uint8_t, 6> tables{255, 255, 255, 255, 255, 255};
  std::vector<uint16_t> item_ids;
  std::vector<std::array<uint8_t, 16>> items;  // as many as item_ids
  std::vector<std::pair<uint8_t, uint16_t>> banks;  // slot, bank index
};

struct QvTestWideFile {
  uint32_t version = 3;
  // Header counts; -1 = the number of sections added.
  int64_t room_count = -1, table_count = -1, bank_count = -1;
  bool spcl = false, pals = false;
  int64_t image_count = -1, palette_count = -1;

  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> tables;
  std::vector<std::vector<uint8_t>> banks;
  std::vector<QvTestWideRoomRecord> rooms;
  struct Image {
    std::string name;
    uint16_t width, height;
    std::vector<uint8_t> rgba;
  };
  std::vector<Image> images;
  std::vector<std::pair<uint16_t, std::array<uint16_t, 128>>> palettes;

  // Filled by Bytes().
  size_t tables_at = 0, banks_at = 0, rooms_at = 0, spcl_at = 0, pals_at = 0, end = 0;
  std::vector<size_t> room_at, image_at, palette_at;

  // A table of 8,192 bytes, byte k = fill + k (mod 256).
  void Table(uint8_t id, uint8_t fill);
  // A bank of 65,536 bytes, byte k = fill + k (mod 256) unless given.
  void Bank(uint8_t fill);
  void BankBytes(std::vector<uint8_t> bytes);
  void Room(QvTestWideRoomRecord room);
  void AddImage(const std::string& name, uint16_t width, uint16_t height, std::vector<uint8_t> rgba);
  void Palette(uint16_t room, uint16_t first);  // colour i = first + i

  std::vector<uint8_t> Bytes();
};
