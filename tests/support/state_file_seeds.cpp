/*
 * Saves one small state with the program's own writer and derives the other seed files from the
 * bytes read back, so all four share that writer's layout. No derived file is written if the
 * directory is null or if creating or saving the state fails.
 */
#include "support/state_file_seeds.h"

#include <string>

#include "base/le.h"
#include "field/field_state.h"
#include "field/state_file.h"
#include "field/wram.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

std::vector<uint8_t> QvTestStateFileSeedScript() {
  QvTestScript sc(2);
  for (int n = 0; n < 2; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
    sc.Ops({0xB2});
  }
  return sc.Bytes();
}

void QvTestStateFileSeeds(const char* dir) {
  if (!dir) return;
  const std::vector<uint8_t> script = QvTestStateFileSeedScript();
  QvFieldState* s = QvFieldStateCreate(nullptr, script.data(), int32_t(script.size()), nullptr);
  if (!s) return;
  const std::string base(dir);
  const std::string v4 = base + "/v4.qvfs";
  uint8_t caller[32];
  for (int i = 0; i < 32; i++) caller[i] = uint8_t(i * 7 + 1);
  s->objects[0].priorityMirror = 0x21;
  QvWramWrite16(s->wram, 0x7E0100, 0x0021);
  if (!QvFieldStateSave(s, v4.c_str(), caller)) {
    QvFieldStateFree(s);
    return;
  }
  std::vector<uint8_t> bytes = QvTestReadFile(v4);

  std::vector<uint8_t> v3 = bytes;
  // Only the version word at offset 4 differs from the version-4 file.
  QvPutLe32(v3.data() + 4, 3);
  QvTestWriteFile(base + "/v3.qvfs", v3);

  std::vector<uint8_t> vram = bytes;
  const uint8_t tag[8] = {'V', 'R', 'A', 'M', 0x00, 0x00, 0x01, 0x00};
  vram.insert(vram.end(), tag, tag + 8);
  for (int i = 0; i < kQvStateFileVramSize; i++) vram.push_back(uint8_t(i * 13));
  QvTestWriteFile(base + "/vram.qvfs", vram);

  // The location seed edits the bytes in place, which works only because the two copies above were
  // taken first.
  QvPutLe16(bytes.data() + kQvStateFileLocationAt, 0x0E05);
  for (int i = 0; i < 512; i++) bytes[size_t(kQvStateFileFlagsAt + i)] = uint8_t(i ^ 0x5A);
  QvTestWriteFile(base + "/location.qvfs", bytes);
  QvFieldStateFree(s);
}
