// Writes "QVAS" containers for tests: entries of (kind, index, bytes) in
// directory order, payloads after the directory. Tests that need a broken
// container change the returned bytes (QvTestContainerEntryAt gives where each
// directory entry lies).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct QvTestAsset {
  uint32_t kind;
  uint32_t index;
  std::vector<uint8_t> bytes;
};

struct QvTestContainer {
  uint32_t version = 1;
  std::vector<QvTestAsset> assets;
};

void QvTestContainerAdd(QvTestContainer& c, uint32_t kind, uint32_t index, std::vector<uint8_t> bytes);
std::vector<uint8_t> QvTestContainerBytes(const QvTestContainer& c);
// File offset of directory entry k (its kind field).
constexpr size_t QvTestContainerEntryAt(size_t k) { return 12 + 16 * k; }

// A record-list payload: u16 count, then {u16 length, bytes} per record.
std::vector<uint8_t> QvTestRecordList(const std::vector<std::vector<uint8_t>>& records);
// The 8-byte data stamp payload (kind 38).
std::vector<uint8_t> QvTestStampBytes(uint64_t stamp);
