// Writes a whole synthetic start for the program, made by the fixture builders:
//   qv_start_data <folder>
// <folder>/qv_assets.dat   the standard location's container with its table
//                          pack (no ROM excerpts)
// <folder>/dump.sfc        the location's 4 MB ROM image
// <folder>/dump_other.sfc  the same image with one byte changed
// The CI's digest check builds the program with dump.sfc's SHA-1 as its
// digest and runs it on both dumps.
#include <cstdio>
#include <string>
#include <vector>

#include "support/start_up_data.h"
#include "support/synthetic_location.h"

static bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: qv_start_data <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  QvTestStartData d;
  d.romExcerpts = false;
  std::vector<uint8_t> rom = QvTestFieldLocationRom(d.loc);
  if (!Write(dir + "/qv_assets.dat", QvTestStartContainer(d)) || !Write(dir + "/dump.sfc", rom)) {
    fprintf(stderr, "qv_start_data: cannot write into %s\n", dir.c_str());
    return 1;
  }
  rom[0x1234] ^= 0x01;
  if (!Write(dir + "/dump_other.sfc", rom)) {
    fprintf(stderr, "qv_start_data: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
