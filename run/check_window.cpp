// The window checks on a work-RAM capture: "--wipecall" and "--owwincall" run
// a wipe routine and write the image back, "--wipemask" and "--owwinmask"
// print each line's window edges.
#include <cstdio>
#include <memory>
#include <vector>

#include "field/scripted_wipe.h"
#include "field/wipe_routines.h"
#include "field/wram.h"
#include "run/arg_number.h"
#include "run/check_files.h"
#include "run/check_services.h"
#include "run/run_checks.h"

// Reads a capture of exactly 131,072 bytes into w; 0 with the tag's message
// when it cannot.
static int ReadCapture(const char* tag, const char* path, QvWram* w) {
  std::vector<uint8_t> bytes;
  long size = 0;
  if (!QvCheckReadFile(path, long(kQvWramSize), &bytes, &size)) {
    printf("%s: cannot open %s\n", tag, path ? path : "");
    return 0;
  }
  // The length is the file's own and not the number of bytes read, so a longer file is refused as
  // well. Past this test bytes holds the whole work RAM, which the copy below relies on.
  if (size != long(kQvWramSize)) {
    printf("%s: %s is %u bytes, need 131072\n", tag, path, unsigned(size));
    return 0;
  }
  for (uint32_t i = 0; i < kQvWramSize; i++) w->bytes[i] = bytes[i];
  return 1;
}

// A missing output path arrives as null, which the write refuses; the message then names an empty
// path.
static int WriteCapture(const char* tag, const char* path, const QvWram* w) {
  if (QvCheckWriteFile(path, w->bytes, long(kQvWramSize))) return 1;
  printf("%s: cannot write %s\n", tag, path ? path : "");
  return 0;
}

// Loads a capture, runs one wipe step on it and writes the changed image to the second path. The
// code is 0 only when the step returned 0 and the image was written.
int QvCheckWipeCall(int argc, char** argv, int index) {
  std::unique_ptr<QvWram> w(new (std::nothrow) QvWram{});
  if (!w || !ReadCapture("wipecall", QvCheckArg(argc, argv, index + 1), w.get())) return 1;
  int32_t romLen = 0;
  const uint8_t* rom = QvCheckRomEnsure(&romLen);
  // C3/01E4 with X = 4, its trace held off.
  int r = QvRenderWipeStep(rom, romLen, w.get(), 4, 0);
  printf("wipecall: -> r=%d $0351=%02X $0386=%02X\n", r, QvWramRead8(w.get(), 0x7E0351),
         QvWramRead8(w.get(), 0x7E0386));
  // The image is written before r is judged, so a step that returned something else still leaves
  // its memory for a look.
  if (!WriteCapture("wipecall", QvCheckArg(argc, argv, index + 2), w.get())) return 1;
  return r == 0 ? 0 : 1;
}

// Does the same for a routine named on the command line, which puts the output path one argument
// later.
int QvCheckOwWinCall(int argc, char** argv, int index) {
  std::unique_ptr<QvWram> w(new (std::nothrow) QvWram{});
  if (!w || !ReadCapture("owwincall", QvCheckArg(argc, argv, index + 1), w.get())) return 1;
  // The address is read as hexadecimal and cut to 24 bits, bank and offset: 1C2FF00 becomes
  // $C2FF00.
  uint32_t routine = uint32_t(QvRunNumber(QvCheckArg(argc, argv, index + 2), 16)) & 0xFFFFFFu;
  int32_t romLen = 0;
  const uint8_t* rom = QvCheckRomEnsure(&romLen);
  int r = QvRenderWipeCall(rom, romLen, w.get(), routine);
  const QvWram* m = w.get();
  // The two words are printed high byte first, hence the swapped addresses: 34 at $8A25 and 12 at
  // $8A26 show as 1234.
  printf("owwincall: $%06X -> r=%d $0351=%02X $0386=%02X $8A25=%02X%02X $8A27=%02X%02X\n", unsigned(routine), r,
         QvWramRead8(m, 0x7E0351), QvWramRead8(m, 0x7E0386), QvWramRead8(m, 0x7E8A26), QvWramRead8(m, 0x7E8A25),
         QvWramRead8(m, 0x7E8A28), QvWramRead8(m, 0x7E8A27));
  if (!WriteCapture("owwincall", QvCheckArg(argc, argv, index + 3), m)) return 1;
  return r == 0 ? 0 : 1;
}

int QvCheckOwWinMask(int argc, char** argv, int index) {
  std::unique_ptr<QvWram> w(new (std::nothrow) QvWram{});
  if (!w || !ReadCapture("owwinmask", QvCheckArg(argc, argv, index + 1), w.get())) return 1;
  const QvCheckServices* s = QvCheckServicesGet();
  if (!s->worldWindowSpan) return QvCheckNotPorted("--owwinmask", "QvWorldWindowSpan");
  int32_t a = QvRunNumber(QvCheckArg(argc, argv, index + 2), 10);
  int32_t b = QvRunNumber(QvCheckArg(argc, argv, index + 3), 10);
  int32_t c = QvRunNumber(QvCheckArg(argc, argv, index + 4), 10);
  for (int32_t line = 1; line <= 224; line++) {
    // Of the first number only zero or not zero matters: it becomes flags 0 or 4. The edges start
    // as the empty span 0..-1, so a routine that returns 1 without setting them prints none.
    int32_t left = 0, right = -1;
    int on = s->worldWindowSpan(s->user, w.get(), a ? 4 : 0, b, c, line, &left, &right);
    if (on && left <= right)
      printf("owwinmask: line %d W1=%d..%d\n", line, left, right);
    else
      printf("owwinmask: line %d none\n", line);
  }
  return 0;
}

int QvCheckWipeMask(int argc, char** argv, int index) {
  std::unique_ptr<QvWram> w(new (std::nothrow) QvWram{});
  if (!w || !ReadCapture("wipemask", QvCheckArg(argc, argv, index + 1), w.get())) return 1;
  // Bit 0 of $0153 picks which of two buffers the lines are taken from: a value of 3 gives buffer
  // 1, and 2 gives buffer 0.
  int buffer = QvWramRead8(w.get(), 0x7E0153) & 1;
  for (int line = 1; line <= 224; line++) {
    int32_t left = 0, right = -1;
    // Both edges belong to the window: 10..10 is still printed as a span, while a left edge beyond
    // the right one counts as no window.
    if (QvFieldWipeLine(w.get(), w.get(), buffer, line, &left, &right) && left <= right)
      printf("wipemask: line %d W2=%d..%d\n", line, left, right);
    else
      printf("wipemask: line %d none\n", line);
  }
  return 0;
}
