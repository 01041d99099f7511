// Walk scripts and held-button items from arbitrary bytes: every step is read
// from the raw bytes, each comma-separated piece is read as a held-button
// item, and the bytes up to the first zero are played for a few hundred
// frames with a lead that moves one tile a frame in the direction asked for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "field/pad_word.h"
#include "field/walk_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const int32_t len = int32_t(size);

  int32_t pos = 0;
  QvFieldPlayStep step;
  for (int guard = 0; guard <= len && QvFieldPlayStepRead(text, len, &pos, &step); guard++) {
    if (pos > len) __builtin_trap();
  }
  for (int32_t at = 0; at <= len;) {
    int32_t end = at;
    while (end < len && text[end] != ',') end++;
    uint32_t mask, start, length;
    QvFieldHoldItemParse(text + at, end - at, &mask, &start, &length);
    at = end + 1;
  }

  // The player prints a line a step; keep the fuzzer's output quiet.
  static FILE* quiet = freopen("/dev/null", "w", stdout);
  (void)quiet;
  QvFieldPlayTestReset();
  const std::string script(text, size);  // stops at the first zero byte
  QvFieldPlayRun run{};
  run.text = script.c_str();
  for (int frame = 0; frame < 400 && !QvFieldPlayFinished(); frame++) {
    run.frame = frame;
    run.dx = run.dy = 0;
    run.pressA = run.pressB = run.pressStart = run.pressX = 0;
    QvFieldPlayScript(&run);
    run.leadX += run.dx;
    run.leadY += run.dy;
  }
  return 0;
}
