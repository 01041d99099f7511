// Work-RAM capture files as an emulator writes them: a first text line, then
// blocks of an 11-byte header (three-letter tag, ':', six decimal digits, a
// separator) and their bytes. Everything in them is made up by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QvTestCaptureBlock {
  std::string tag;              // three letters
  std::vector<uint8_t> bytes;
  long length = -1;             // the header's number; -1: bytes.size()
  char colon = ':';
};

std::vector<uint8_t> QvTestCaptureFile(const std::vector<QvTestCaptureBlock>& blocks,
                                       const std::string& firstLine = "snapshot v1");
// A 131,072-byte work RAM with the lead object's words set: $0197 = 2 x lead,
// $1800/$1880 + 2 x lead = x16 / y16, $0100 = location.
std::vector<uint8_t> QvTestCaptureRam(uint16_t location, int lead, uint16_t x16, uint16_t y16);
