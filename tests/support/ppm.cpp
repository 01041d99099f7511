/*
 * Converts between RGB rows and binary PPM bytes, with file versions wrapped around the in-memory
 * ones. Decoding is strict: the header must parse and the pixel data must have exactly the
 * expected length. The output sizes become non-zero only once every check has passed.
 */
#include "support/ppm.h"

#include <cstdio>
#include <string>

#include "support/temp_files.h"

std::vector<uint8_t> QvTestPpmEncode(const uint8_t* rgb, int32_t width, int32_t height) {
  if (!rgb || width <= 0 || height <= 0) return {};
  char head[64];
  int n = snprintf(head, sizeof head, "P6\n%d %d\n255\n", width, height);
  std::vector<uint8_t> out(head, head + n);
  out.insert(out.end(), rgb, rgb + 3 * size_t(width) * size_t(height));
  return out;
}

// The next header number, skipping blanks and comments; -1 when none.
static long Number(const std::vector<uint8_t>& b, size_t* at) {
  // A comment is skipped up to its newline, which the next pass takes as a blank, so comments and
  // blanks may alternate freely.
  while (*at < b.size()) {
    uint8_t c = b[*at];
    if (c == '#') {
      while (*at < b.size() && b[*at] != '\n') ++*at;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++*at;
    } else {
      break;
    }
  }
  // Digits stop being taken once v reaches 1000000, so v stays at or below 9999999 and can't
  // overflow a long.
  long v = 0;
  size_t start = *at;
  while (*at < b.size() && b[*at] >= '0' && b[*at] <= '9' && v < 1000000) v = v * 10 + (b[(*at)++] - '0');
  return *at == start ? -1 : v;
}

std::vector<uint8_t> QvTestPpmDecode(const std::vector<uint8_t>& b, int32_t* width, int32_t* height) {
  *width = *height = 0;
  if (b.size() < 2 || b[0] != 'P' || b[1] != '6') return {};
  size_t at = 2;
  // The declarators are evaluated left to right, and each call moves at, so the order must follow
  // the header's.
  long w = Number(b, &at), h = Number(b, &at), maxval = Number(b, &at);
  // The check on at also guarantees that the blank skipped next exists.
  if (w <= 0 || h <= 0 || maxval != 255 || at >= b.size()) return {};
  at++;  // the one blank before the pixels
  size_t n = 3 * size_t(w) * size_t(h);
  // Both a short and an overlong file are refused: a 2 x 2 picture needs exactly 12 bytes here.
  if (b.size() - at != n) return {};
  *width = int32_t(w);
  *height = int32_t(h);
  return std::vector<uint8_t>(b.begin() + long(at), b.end());
}

bool QvTestPpmWrite(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height) {
  std::vector<uint8_t> bytes = QvTestPpmEncode(rgb, width, height);
  if (bytes.empty()) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may fail only then.
  return fclose(f) == 0 && ok;
}

std::vector<uint8_t> QvTestPpmRead(const std::string& path, int32_t* width, int32_t* height) {
  return QvTestPpmDecode(QvTestReadFile(path), width, height);
}
