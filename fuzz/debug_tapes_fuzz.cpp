// Arbitrary bytes as the debug tapes: the same text is the lit-frame and clock
// tapes (QV_LITTAPE, QV_CLKTAPE: decimal frame numbers) and the APU tape
// (QV_APUTAPE: "port byte cycle" lines), each read as the run reads it. The
// frame tapes must answer a frame after the one asked or -1; the APU tape's
// stores are then made as the CPU would make them, with some sent twice and
// some changed (input byte 0 picks which), so the resend and mismatch paths
// run, and its report is said.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/apu_tape.h"
#include "audio/cpu_timeline.h"
#include "base/note.h"
#include "fuzz/temp_input.h"
#include "run/run_tapes.h"

static void Quiet(void*, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  QvNoteSinkSet(Quiet, nullptr);
  char path[256];
  QvFuzzTempWrite("tape.txt", data, size, path);
  static const int once = [] {
    char p[256];
    QvFuzzTempPath("tape.txt", p);
    setenv("QV_LITTAPE", p, 1);
    setenv("QV_CLKTAPE", p, 1);
    setenv("QV_APUTAPE", p, 1);
    return 1;
  }();
  (void)once;

  QvRunTapesTestReset();
  static const int32_t kFrames[] = {INT32_MIN, -1, 0, 1, 255, 256, 65535, 1 << 20, INT32_MAX};
  for (int32_t frame : kFrames) {
    const int32_t lit = QvRunLitTapeNext(frame), clk = QvRunClkTapeNext(frame);
    if (lit != clk) __builtin_trap();  // one text, two tapes kept apart
    if (lit != -1 && lit <= frame) __builtin_trap();
  }

  QvApuTapeTestReset();
  QvAudioTimelineTestReset();
  if (QvApuTapeLoad()) {
    const QvApuTape* t = QvApuTapeGet();
    const int64_t count = t->count;
    const int32_t plan = size ? data[0] : 0;
    for (int64_t i = 0; i < count && i < 4096; i++) {
      const QvApuTapeEntry e = t->entries[i];
      QvAudioTapeCheck(nullptr, e.port & 3, e.byte);
      if (i % 7 == plan % 7) QvAudioTapeCheck(nullptr, e.port & 3, e.byte);
      if (i % 11 == plan % 11) QvAudioTapeCheck(nullptr, e.port & 3, uint8_t(e.byte + 1));
      if (t->entries != QvApuTapeGet()->entries || QvApuTapeGet()->next > count) __builtin_trap();
    }
    QvApuTapeReport();
  }
  QvApuTapeTestReset();
  QvRunTapesTestReset();
  return 0;
}
