// The walk file and the walk pipe from arbitrary bytes, through the run's own
// front ends: the bytes are a "--walkfile" read by the option parse and
// played for 240 frames (the wait-and-hold form when they hold a 'W', else
// the step form), or the answers another program gives the walk pipe, read
// one line a frame until they end (pokes into the work RAM, state snapshots
// to a stand-in writer, the end mark, held masks). Nothing may read or write
// outside the work RAM or the line, and the walk's direction stays one tile
// a frame.
//
// Input: u8 front end (bit 0: the pipe), then the file's or the pipe's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/note.h"
#include "field/field_state.h"
#include "field/walk_script.h"
#include "field/wram.h"
#include "fuzz/temp_input.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "run/run_options.h"
#include "run/run_record.h"
#include "run/scripted_input.h"

static void Quiet(void*, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  QvNoteSinkSet(Quiet, nullptr);
  static FILE* sink = fopen("/dev/null", "w");
  if (!sink) abort();
  const int pipe = data[0] & 1;

  std::unique_ptr<QvRun> run(new QvRun{});
  std::unique_ptr<QvWram> wram(new QvWram{});
  std::unique_ptr<QvFieldState> field(new QvFieldState{});
  field->wram = wram.get();
  run->field = field.get();
  QvRunCommandLineReset(&run->cl);
  QvScriptedInputTestReset();
  QvFieldPlayTestReset();

  char path[256];
  char name[] = "orrindale", walkFile[] = "--walkfile", walkPipe[] = "--walkpipe";
  char* argv[3] = {name, pipe ? walkPipe : walkFile, path};
  FILE* in = nullptr;
  if (pipe) {
    // An empty stream over a byte of its own: fmemopen takes no empty buffer.
    static char none[1];
    in = size > 1 ? fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r") : fmemopen(none, 1, "r");
    if (!in) abort();
    if (size == 1) fgetc(in);
  } else {
    QvFuzzTempWrite("walk.txt", data + 1, size - 1, path);
  }
  int exitCode = 0;
  if (QvRunOptionsParse(&run->cl, pipe ? 2 : 3, argv, &exitCode) != 0) abort();

  QvScriptedInputHooks hooks{};
  hooks.in = in;
  hooks.out = sink;
  hooks.debugStateWrite = [](void*, QvRun*, const char*) { return 1; };
  QvScriptedInputHooksSet(&hooks);
  QvFrameLoop loop{};
  for (int32_t frame = 0; frame < 240 && QvRunWalkEndFrame() < 0; frame++) {
    run->frame = uint32_t(frame);
    loop.edges = QvFrameEdges{};
    loop.walkDx = loop.walkDy = loop.walkHeldA = loop.walkB = loop.walkStart = loop.walkX = 0;
    loop.walkHeld = 0;
    QvRunScriptedInput(run.get(), &loop);
    if (loop.walkDx < -1 || loop.walkDx > 1 || loop.walkDy < -1 || loop.walkDy > 1) __builtin_trap();
    if (pipe && feof(in)) break;
  }
  QvScriptedInputTestReset();
  if (in) fclose(in);
  QvRunCommandLineReset(&run->cl);  // frees the walk file's text
  return 0;
}
