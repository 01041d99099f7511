// Writes the made-up demo that scripts/run.sh shows when given no arguments:
//   qv_demo_data <folder>
// <folder>/qv_assets.dat   a ROM-free container: a yard of three layers with
//                          the lead the arrows walk, three people with sprite
//                          sheets (one walks by its own event script, one
//                          talks), a text box, a chest, a gate, an exit to
//                          a meadow larger than the screen and back, a font
//                          of our own, the sound and the table pack. Nothing
//                          in it comes from the game.
#include <cstdio>
#include <string>
#include <vector>

#include "support/demo_location.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: qv_demo_data <folder>\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/qv_assets.dat";
  const std::vector<uint8_t> bytes = QvTestDemoContainer();
  FILE* f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && fclose(f) != 0) ok = false;
  if (!ok) {
    fprintf(stderr, "qv_demo_data: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
