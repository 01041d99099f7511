#include "run/arg_number.h"

static int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && v < base ? v : -1;
}

static int IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int QvRunScanNumber(const char* text, int base, int32_t* out, const char** end) {
  if (out) *out = 0;
  if (end) *end = text;
  if (!text || (base != 10 && base != 16)) return 0;
  const char* p = text;
  while (IsSpace(*p)) p++;
  int negative = 0;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // "0x" counts as a prefix only when a hex digit follows; "0xg" is the number 0.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) p += 2;
  if (DigitValue(*p, base) < 0) return 0;
  // The magnitude stops just past the 32-bit range, so it never overflows.
  const int64_t cap = int64_t(INT32_MAX) + 1;
  int64_t mag = 0;
  for (int d; (d = DigitValue(*p, base)) >= 0; p++) {
    mag = mag * base + d;
    if (mag > cap) mag = cap;
  }
  int64_t v = negative ? -mag : mag;
  if (v > INT32_MAX) v = INT32_MAX;
  if (out) *out = int32_t(v);
  if (end) *end = p;
  return 1;
}

int32_t QvRunNumber(const char* text, int base) {
  int32_t v = 0;
  QvRunScanNumber(text, base, &v, nullptr);
  return v;
}
