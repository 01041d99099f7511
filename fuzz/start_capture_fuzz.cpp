// Arbitrary bytes as the start's outside files: the "--loadflags" flag file
// and the "--loadwram" work-RAM capture, taken as a run's start takes them
// (the flag block, the capture's world check), then the capture adopted as the
// field's work RAM once the start location has loaded (the lead placed from
// its object words, the field picture rebuilt from it). A flag block must
// come from a whole flag file or a capture's RAM block.
//
// Input: u8 files (bit 0: the bytes are the flag file, bit 1: the capture;
// both may be set), then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "fuzz/temp_input.h"
#include "run/command_line.h"
#include "run/run_record.h"
#include "run/start_capture.h"
#include "support/field_frame.h"
#include "support/state_file_seeds.h"
#include "support/synthetic_location.h"

static void Quiet(void*, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  QvNoteSinkSet(Quiet, nullptr);
  const int flagFile = data[0] & 1, capture = (data[0] >> 1) & 1;
  char path[256];
  QvFuzzTempWrite("start.bin", data + 1, size - 1, path);

  QvTestFieldReset();
  QvTestRenderReset();
  QvRunStartCaptureTestReset();
  std::unique_ptr<QvRun> run(new QvRun{});
  QvRunCommandLineReset(&run->cl);
  run->cl.flagPath = flagFile ? path : nullptr;
  run->cl.wramCapturePath = capture ? path : nullptr;
  QvRunStartFlags(run.get());
  int32_t ramLength = 0;
  const int found = QvRunSnapshotRamFind(data + 1, int64_t(size - 1), &ramLength) != nullptr;
  if (ramLength < 0 || ramLength > 131072 || (!found && ramLength)) __builtin_trap();
  const int whole = flagFile && size - 1 >= size_t(kQvRunFlagBlock);
  if (run->cl.flagsValid != (whole || (capture && found))) __builtin_trap();

  if (capture) {
    static const std::vector<uint8_t> script = QvTestStateFileSeedScript();
    QvWram* w = QvWramCreate();
    run->scene.state = QvFieldStateCreate(w, script.data(), int32_t(script.size()), nullptr);
    if (!run->scene.state) abort();
    run->scene.startX = 40;
    run->scene.startY = 72;
    QvStartCaptureHooks hooks{};
    hooks.locationSetup = [](void*, QvRun*, int) {};
    QvStartCaptureHooksSet(&hooks);
    QvRunLeadStart(run.get());
    QvFieldSceneFree(&run->scene);
    QvWramFree(w);
  }
  QvRunStartCaptureTestReset();
  QvRunCommandLineReset(&run->cl);
  return 0;
}
