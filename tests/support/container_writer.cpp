/*
 * Builds test containers in memory: assets are collected in order, then serialised in one pass as
 * a 12-byte header, 16-byte directory entries and the payloads. The record-list and stamp helpers
 * make payload bytes to be added as assets. Numbers are stored little-endian.
 */
#include "support/container_writer.h"

#include <cstring>

#include "base/le.h"

void QvTestContainerAdd(QvTestContainer& c, uint32_t kind, uint32_t index, std::vector<uint8_t> bytes) {
  c.assets.push_back({kind, index, std::move(bytes)});
}

std::vector<uint8_t> QvTestContainerBytes(const QvTestContainer& c) {
  size_t dir_end = QvTestContainerEntryAt(c.assets.size());
  size_t total = dir_end;
  for (const QvTestAsset& a : c.assets) total += a.bytes.size();
  std::vector<uint8_t> out(total, 0);
  memcpy(out.data(), "QVAS", 4);
  QvPutLe32(&out[4], c.version);
  QvPutLe32(&out[8], uint32_t(c.assets.size()));
  // Payloads follow each other without padding: with two assets the directory ends at 12 + 32 =
  // 44, so a first payload of 3 bytes puts the second at 47.
  size_t at = dir_end;
  for (size_t k = 0; k < c.assets.size(); k++) {
    const QvTestAsset& a = c.assets[k];
    uint8_t* e = &out[QvTestContainerEntryAt(k)];
    QvPutLe32(e, a.kind);
    QvPutLe32(e + 4, a.index);
    QvPutLe32(e + 8, uint32_t(at));
    QvPutLe32(e + 12, uint32_t(a.bytes.size()));
    // An empty last asset has at equal to out.size(), where out[at] would be out of range.
    if (!a.bytes.empty()) memcpy(&out[at], a.bytes.data(), a.bytes.size());
    at += a.bytes.size();
  }
  return out;
}

std::vector<uint8_t> QvTestRecordList(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> out(2);
  QvPutLe16(out.data(), uint16_t(records.size()));
  for (const auto& r : records) {
    uint8_t h[2];
    QvPutLe16(h, uint16_t(r.size()));
    out.insert(out.end(), h, h + 2);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

std::vector<uint8_t> QvTestStampBytes(uint64_t stamp) {
  std::vector<uint8_t> out(8);
  QvPutLe64(out.data(), stamp);
  return out;
}
