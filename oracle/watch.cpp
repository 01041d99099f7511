#include "oracle/watch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/note.h"
#include "platform/code_site.h"
#include "platform/page_guard.h"

namespace {
constexpr int kFramesMax = 16;
constexpr size_t kImageSize = 0x20000;  // the work-RAM image

// One watched byte per process. The fault handlers read and write this on
// the faulting thread, so it holds no pointers to allocated state.
struct WatchState {
  uint8_t* image;  // null while no watch is set
  uint8_t* byte;
  uint8_t* page;
  uint32_t offset;
  volatile int armed;     // the page is read-only
  volatile int stepping;  // a write was let through; its single step is due
  uint8_t old;
  void* pc;
  void* frames[kFramesMax];
  int frameCount;
};
}  // namespace

static WatchState watch;
static int crashInstalled;

// Output from the fault handlers: formatted on the stack and written
// straight to standard error, which involves no allocation and no stream
// lock (standard error is unbuffered, so there is nothing to flush).
__attribute__((format(printf, 1, 2))) static void Say(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  size_t len = size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1;
  const char* p = buf;
  while (len) {
    ssize_t w = write(2, p, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    len -= size_t(w);
  }
}

static unsigned long long Address(const void* p) { return static_cast<unsigned long long>(uintptr_t(p)); }

// Last in the chain: an access fault that nothing took is a crash. Print where
// it happened and let it go on, so the process ends as it would have. No
// source lines are looked up here, so the frames are bare addresses.
static int CrashHandler(void*, const QvFault* f) {
  if (f->kind != kQvFaultAccess) return 0;
  int saved = errno;
  Say("[crash] access violation at %p (address %p)\n", f->pc, f->address);
  void* frames[kFramesMax];
  int n = QvStackWalkFrom(f->pc, frames, kFramesMax);
  for (int i = 0; i < n; i++) Say("[crash]   #%d %llx\n", i, Address(frames[i]));
  errno = saved;
  return 0;
}

static void WatchReport(uint8_t now) {
  WatchState& w = watch;
  char name[256];
  uint64_t disp = 0;
  if (QvCodeSymbol(w.pc, name, sizeof name, &disp))
    Say("[watch] %02X -> %02X by %s +0x%llx\n", w.old, now, name, static_cast<unsigned long long>(disp));
  else
    Say("[watch] %02X -> %02X at pc %p\n", w.old, now, w.pc);
  for (int i = 0; i < w.frameCount; i++) {
    if (QvCodeSymbol(w.frames[i], name, sizeof name, &disp))
      Say("[watch]     #%d %s +0x%llx\n", i, name, static_cast<unsigned long long>(disp));
    else
      Say("[watch]     #%d %llx\n", i, Address(w.frames[i]));
  }
}

// First in the chain. A write into the armed page is let through for one
// instruction: the page opens, the trap flag is set, and on the single step
// that follows the byte is compared, reported when it changed, and the page
// closes again. Writes to the page's other bytes pass the same way.
static int WatchHandler(void*, const QvFault* f) {
  WatchState& w = watch;
  if (!w.image) return 0;
  if (f->kind == kQvFaultAccess) {
    if (!w.armed || uintptr_t(f->address) - uintptr_t(w.page) >= kQvPageSize) return 0;
    int saved = errno;
    w.old = *w.byte;
    w.pc = f->pc;
    w.frameCount = QvStackWalkFrom(f->pc, w.frames, kFramesMax);
    int opened = QvPagesProtect(w.page, kQvPageSize, kQvPageReadWrite);
    errno = saved;
    if (!opened) return 0;
    w.armed = 0;
    // Without a trap flag the page stays open: the watch ends silently
    // rather than stopping the program.
    w.stepping = QvFaultTrapSet(f, 1);
    return 1;
  }
  if (f->kind == kQvFaultStep && w.stepping) {
    int saved = errno;
    uint8_t now = *w.byte;
    if (now != w.old) WatchReport(now);
    QvFaultTrapSet(f, 0);
    w.stepping = 0;
    if (QvPagesProtect(w.page, kQvPageSize, kQvPageReadOnly)) w.armed = 1;
    errno = saved;
    return 1;
  }
  return 0;
}

// The watched offset: hexadecimal, with or without "$" or "0x" in front.
static int WatchOffsetParse(const char* text, uint32_t* offset) {
  if (*text == '$') text++;
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(text, &end, 16);
  if (end == text || *end != '\0' || errno != 0 || v >= kImageSize) return 0;
  *offset = uint32_t(v);
  return 1;
}

void QvWatchArm(uint8_t* image) {
  if (!image) return;
  // Both switches are looked up at each new image rather than cached: images
  // are made rarely, and a harness may set a switch before making the image
  // it means to watch.
  const char* crash = getenv("QV_CRASHTRACE");
  if (crash && *crash && !crashInstalled) {
    QvCodeSymbolsPrime();
    crashInstalled = QvFaultHandlerAddLast(CrashHandler, nullptr);
  }
  const char* value = getenv("QV_WATCH");
  if (!value || !*value) return;
  // One watch per process: it stays on the first image armed until that
  // image is released.
  if (watch.image) return;
  uint32_t offset = 0;
  if (!WatchOffsetParse(value, &offset)) {
    QvNote("[watch] QV_WATCH=%s is not an offset into the work-RAM image ($0-$1FFFF); not armed\n", value);
    return;
  }
  uint8_t* byte = image + offset;
  uint8_t* page = reinterpret_cast<uint8_t*>(uintptr_t(byte) & ~uintptr_t(kQvPageSize - 1));
  // Closing a page that reaches outside the image would trap whoever owns the
  // memory beside it.
  if (page < image || page + kQvPageSize > image + kImageSize) {
    QvNote("[watch] the image at %p is not page-aligned; not armed\n", static_cast<void*>(image));
    return;
  }
  QvCodeSymbolsPrime();
  if (!QvFaultHandlerAdd(WatchHandler, nullptr, 1)) return;
  watch.byte = byte;
  watch.page = page;
  watch.offset = offset;
  watch.stepping = 0;
  watch.image = image;
  if (!QvPagesProtect(page, kQvPageSize, kQvPageReadOnly)) {
    QvFaultHandlerRemove(WatchHandler, nullptr);
    watch.image = nullptr;
    return;
  }
  watch.armed = 1;
  QvNote("[watch] armed on %p (offset $%04X), page %p\n", static_cast<void*>(byte), unsigned(offset),
         static_cast<void*>(page));
}

void QvWatchRelease(uint8_t* image) {
  if (!image || watch.image != image) return;
  QvPagesProtect(watch.page, kQvPageSize, kQvPageReadWrite);
  QvFaultHandlerRemove(WatchHandler, nullptr);
  watch.armed = 0;
  watch.stepping = 0;
  watch.image = nullptr;
}
