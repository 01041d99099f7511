/*
 * Reads and writes whole files, finds the ROM and picks arguments for the checks. A read clears
 * its outputs before anything can fail, so a caller that gets 0 holds an empty vector and size 0.
 */
#include "run/check_files.h"

#include <cstdio>
#include <cstdlib>

#include "data/rom_image.h"

int QvCheckReadFile(const char* path, long cap, std::vector<uint8_t>* out, long* size) {
  if (size) *size = 0;
  if (out) out->clear();
  if (!path || !*path || !out || cap < 0) return 0;
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  long len = -1;
  if (fseek(f, 0, SEEK_END) == 0) len = ftell(f);
  if (len < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return 0;
  }
  // With cap 8192, a 10,000-byte file gives 8,192 bytes in out and 10,000 in *size; a 100-byte
  // file gives 100 in both.
  long want = len < cap ? len : cap;
  out->resize(size_t(want));
  size_t got = want > 0 ? fread(out->data(), 1, size_t(want), f) : 0;
  fclose(f);
  if (long(got) != want) {
    out->clear();
    return 0;
  }
  if (size) *size = len;
  return 1;
}

int QvCheckWriteFile(const char* path, const uint8_t* bytes, long n) {
  if (!path || !*path || (!bytes && n > 0) || n < 0) return 0;
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  size_t put = n > 0 ? fwrite(bytes, 1, size_t(n), f) : 0;
  // fclose writes out what is still buffered, so a full disk may show only here; both results must
  // be good.
  int closed = fclose(f) == 0;
  return closed && long(put) == n;
}

const uint8_t* QvCheckRomEnsure(int32_t* len) {
  int32_t n = 0;
  const uint8_t* rom = QvRomImageGet(&n);
  if (!rom) {
    // QV_ROM names a file, read only where a check wants the ROM.
    const char* named = getenv("QV_ROM");
    if (!(named && *named && QvRomLoad(named))) QvRomLoad(kQvRomDefaultName);
    rom = QvRomImageGet(&n);
  }
  if (len) *len = rom ? n : 0;
  return rom;
}

const char* QvCheckArg(int argc, char** argv, int i) { return argv && i > 0 && i < argc ? argv[i] : nullptr; }

int QvCheckArgGiven(int argc, char** argv, int i) {
  return argv && i > 0 && i < argc && argv[i] && argv[i][0] != '-';
}
