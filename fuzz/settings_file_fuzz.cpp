// Arbitrary bytes as the settings file: each input is written to the file
// QV_SETTINGS names and read over the defaults; the record read is saved and
// read back over the defaults again, which must give the same record (what the
// overlay saves is what the next start reads).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/temp_input.h"
#include "host/options.h"
#include "host/settings_file.h"

static void Fresh(QvOptions* o) {
  memset(o, 0, sizeof *o);
  QvOptionsDefaults(o);
}

// The words compared one by one; the driver name up to its end.
static int Same(const QvOptions& a, const QvOptions& b) {
  if (strncmp(a.render_driver, b.render_driver, sizeof a.render_driver - 1) != 0) return 0;
  QvOptions x = a, y = b;
  memset(x.render_driver, 0, sizeof x.render_driver);
  memset(y.render_driver, 0, sizeof y.render_driver);
  return memcmp(&x, &y, sizeof x) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static const char* path = [] {
    static char p[256];
    QvFuzzTempPath("qv_settings.ini", p);
    setenv("QV_SETTINGS", p, 1);
    QvOptionsPathTestReset();
    return p;
  }();
  char written[256];
  QvFuzzTempWrite("qv_settings.ini", data, size, written);
  if (strcmp(written, path) != 0 || strcmp(QvOptionsPath(), path) != 0) abort();

  QvOptions* o = QvOptionsGet();
  Fresh(o);
  if (!QvOptionsLoad(0)) abort();  // the file is there and readable
  const QvOptions first = *o;
  if (!QvOptionsSave()) abort();
  Fresh(o);
  if (!QvOptionsLoad(0)) abort();
  if (!Same(first, *o)) __builtin_trap();
  return 0;
}
