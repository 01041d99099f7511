/*
 * Builds in-memory inputs for tests: a capture file, made of a text line followed by tagged
 * blocks, and a zeroed work RAM with a few words set low byte first.
 */
#include "support/wram_capture_file.h"

#include <cstdio>

std::vector<uint8_t> QvTestCaptureFile(const std::vector<QvTestCaptureBlock>& blocks, const std::string& firstLine) {
  std::vector<uint8_t> out(firstLine.begin(), firstLine.end());
  out.push_back('\n');
  for (const QvTestCaptureBlock& b : blocks) {
    char header[16];
    // Only -1 stands for the real size; another number, even -2, goes into the header as given, so
    // a test can make it disagree with the bytes.
    const long n = b.length >= 0 || b.length < -1 ? b.length : long(b.bytes.size());
    snprintf(header, sizeof header, "%.3s%c%06ld ", b.tag.c_str(), b.colon, n);
    out.insert(out.end(), header, header + 11);
    out.insert(out.end(), b.bytes.begin(), b.bytes.end());
  }
  return out;
}

std::vector<uint8_t> QvTestCaptureRam(uint16_t location, int lead, uint16_t x16, uint16_t y16) {
  std::vector<uint8_t> ram(131072, 0);
  ram[0x0100] = uint8_t(location);
  ram[0x0101] = uint8_t(location >> 8);
  ram[0x0197] = uint8_t(2 * lead);
  ram[0x1800 + 2 * lead] = uint8_t(x16);
  ram[0x1801 + 2 * lead] = uint8_t(x16 >> 8);
  ram[0x1880 + 2 * lead] = uint8_t(y16);
  ram[0x1881 + 2 * lead] = uint8_t(y16 >> 8);
  return ram;
}
