// Arbitrary bytes as a table pack file, reached the ways the command line
// reaches one ("--tables", a pack inside "--assets", "qv_tables.dat" beside
// "--datonly"): the search, the load and the file checks must hold every read
// inside the file, and every pointer a load leaves in a table must lead into
// the live pool. Each input starts from an empty registry.
#include <cstdlib>
#include <cstring>

#include "base/note.h"
#include "data/table_pack.h"
#include "data/table_registry.h"
#include "fuzz/table_touch.h"
#include "fuzz/file_inputs.h"
#include "fuzz/temp_input.h"

static void Quiet(void*, const char*) {}

static void Reset() {
  QvTableTestReset();
  QvTableTestFingerprintSet(kQvFuzzTableFingerprint);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (QvNoteSinkSet(Quiet, nullptr), unsetenv("QV_TABLES"), Reset(), true);
  (void)ready;
  if (size == 0) return 0;
  char pack[256], assets[256], beside[256];
  QvFuzzTempPath("pack.dat", pack);
  QvFuzzTempPath("assets.dat", assets);
  QvFuzzTempPath("qv_tables.dat", beside);
  // Only this input's file is there, so the search finds nothing left over.
  unlink(pack);
  unlink(assets);
  unlink(beside);
  const char* file = nullptr;
  const char* argv[3] = {"qv", nullptr, nullptr};
  switch (data[0] % 3) {
    case kQvFuzzTablesArg:
      file = QvFuzzTempWrite("pack.dat", data + 1, size - 1, pack);
      argv[1] = "--tables";
      argv[2] = pack;
      break;
    case kQvFuzzTablesInAssets:
      file = QvFuzzTempWrite("assets.dat", data + 1, size - 1, assets);
      argv[1] = "--assets";
      argv[2] = assets;
      break;
    default:
      file = QvFuzzTempWrite("qv_tables.dat", data + 1, size - 1, beside);
      argv[1] = "--datonly";
      argv[2] = assets;
      break;
  }
  char err[512] = "";
  const int loaded = QvTableLoad(3, argv, err, sizeof err);
  if (!loaded && !err[0]) abort();  // a refusal always says why
  QvFuzzTableTouch();
  Reset();
  QvTablePackLoad(file, err, sizeof err);
  QvFuzzTableTouch();
  Reset();
  // The header check reads only the header; a loadable pack passes it.
  const int checked = QvTableFileCheck(file);
  const int hasPack = QvTableFileHasPack(file);
  if (checked && !hasPack) abort();
  if (loaded && data[0] % 3 != kQvFuzzTablesInAssets && !checked) abort();
  return 0;
}
