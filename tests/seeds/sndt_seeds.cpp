/*
 * Writes the SNDT seeds into a directory: images built from the synthetic driver as it stands and
 * with three words changed, then a bare 16-byte header. A build that returns size 0 leaves no
 * file.
 */
#include "seeds/sndt_seeds.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "audio/sndt.h"
#include "base/le.h"
#include "support/spc_program.h"
#include "support/temp_files.h"

namespace {

void Write(const char* dir, const char* name, std::span<const uint8_t> bytes) {
  QvTestWriteFile(std::string(dir) + "/" + name, bytes);
}

void WriteBuilt(const char* dir, const char* name, const QvTestSpcImage& im) {
  uint8_t* image = nullptr;
  const size_t size = QvSndtBuild(im.data(), kQvTestSndtBase, kQvTestSndtLength, &image);
  if (size) Write(dir, name, std::span<const uint8_t>(image, size));
  free(image);
}

}  // namespace

void QvTestSndtSeeds(const char* dir) {
  WriteBuilt(dir, "driver", QvTestSndtDriver());
  // Every handler reached, the dead bytes between them too.
  QvTestSpcImage more = QvTestSndtDriver();
  more.Word(0x1546, 0x020A);
  more.Word(0x1548, 0x0213);
  more.Word(0x154A, 0x021C);
  WriteBuilt(dir, "driver_all", more);
  // Bytes not listed start at zero, so besides the tag only the version at 4 and the base at 8 are
  // set.
  uint8_t header[16] = {'S', 'N', 'D', 'T'};
  QvPutLe32(header + 4, kQvSndtVersion);
  QvPutLe16(header + 8, kQvTestSndtBase);
  Write(dir, "empty", header);
}
