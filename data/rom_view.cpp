// The guarded ROM readers over the container's ROM excerpts and the caller's
// image, the miss log of ROM pages read without an excerpt, and the census of
// guarded images.
#include "data/rom_view.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "base/pid_name.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "platform/code_site.h"
#include "platform/page_guard.h"

extern char** environ;

// --- Excerpt list -----------------------------------------------------------

// Sorted by offset. The starts are kept apart from the records so that the
// search walks one dense array of 64 KB.
static QvRomExcerpt excerpts[kQvRomExcerptMax];
static int32_t excerptStart[kQvRomExcerptMax];
// Read inline by QvRomByte's common path (data/rom_view.h).
int qvRomExcerptsOn;
static int excerptCount;

// Overlapping excerpts: the one starting later wins, and only the last four
// starting at or before the offset are tried.
static constexpr int kLookBack = 4;

static inline const uint8_t* ExcerptAt(const QvRomExcerpt* e, int32_t off) {
  return e->bytes + (uint32_t(off) - uint32_t(e->offset));
}

// From the last excerpt starting at or before off (index last, -1 for none),
// the first of it and the three before it that holds off.
static inline const QvRomExcerpt* LookBack(int32_t off, int last) {
  for (int i = last, k = 0; i >= 0 && k < kLookBack; i--, k++) {
    const QvRomExcerpt* e = &excerpts[i];
    // off >= e->offset here, so the unsigned difference is the true distance
    // even where offset + length would pass INT32_MAX.
    if (uint32_t(off) - uint32_t(e->offset) < uint32_t(e->len)) return e;
  }
  return nullptr;
}

// The excerpt holding off, searching the starts [lo, hi) only: every start
// before lo must lie at or before off and every one from hi on after it.
static inline const QvRomExcerpt* Search(int32_t off, int lo, int hi) {
  int n = hi - lo;
  if (n <= 0) return LookBack(off, lo - 1);
  // Branch-free search for the last start <= off: when the range holds one
  // it stays inside [b, b + n), each step keeping at least the half that
  // holds it; when it holds none, b stays at lo and the answer is lo - 1.
  const int32_t* b = excerptStart + lo;
  while (n > 1) {
    int half = n / 2;
    b = b[half] <= off ? b + half : b;
    n -= half;
  }
  return LookBack(off, int(b - excerptStart) - (*b > off ? 1 : 0));
}

// Page index over the 4 MB image: for each 256-byte page, the number of
// starts before it and, when one answer serves every byte of the page, that
// answer and where the page's bytes begin in it; a page with an excerpt edge
// inside it searches its own starts only. Offsets outside the image (negative,
// or at or past its end) take the full search. 196,616 bytes, held while
// excerpts are loaded.
static constexpr int kPageShift = 8;
static constexpr int32_t kPageSize = int32_t(1) << kPageShift;
static constexpr uint32_t kIndexSpan = uint32_t(kQvRomDumpSize);
static constexpr int kPages = int(kIndexSpan >> kPageShift);
static constexpr uint16_t kPageNone = 0xFFFE;    // no excerpt holds a byte of the page
static constexpr uint16_t kPageSearch = 0xFFFF;  // the answer changes inside the page
static_assert(kQvRomExcerptMax < kPageNone, "excerpt indices must fit below the page markers");

namespace {
struct PageEntry {
  uint16_t first;  // starts before the page
  uint16_t hit;    // the excerpt answering the whole page, kPageNone or kPageSearch
};
struct PageIndex {
  const uint8_t* bytes[kPages];  // the page's first byte in its excerpt, or null
  PageEntry entry[kPages + 1];   // the last one closes the final page
};
}  // namespace

static PageIndex* pageIndex;

static void PageIndexFree() {
  free(pageIndex);
  pageIndex = nullptr;
}

// Built after every change to the list; without memory for it the readers
// search the whole list, with the same answers.
static void PageIndexBuild() {
  const int n = excerptCount;
  if (n == 0) {
    PageIndexFree();
    return;
  }
  if (!pageIndex) pageIndex = static_cast<PageIndex*>(calloc(1, sizeof(PageIndex)));
  if (!pageIndex) return;
  PageEntry* entry = pageIndex->entry;
  int before = 0;
  for (int p = 0; p <= kPages; p++) {
    const int32_t start = int32_t(p) << kPageShift;
    while (before < n && excerptStart[before] < start) before++;
    entry[p] = PageEntry{uint16_t(before), kPageSearch};
  }
  for (int p = 0; p < kPages; p++) {
    pageIndex->bytes[p] = nullptr;
    const int32_t start = int32_t(p) << kPageShift, last = start + kPageSize - 1;
    int atOrBefore = entry[p].first;
    while (atOrBefore < n && excerptStart[atOrBefore] <= start) atOrBefore++;
    // A start after the page's first byte changes the candidates inside it.
    if (atOrBefore != entry[p + 1].first) continue;
    // The same candidates hold for the whole page. One that misses its first
    // byte ends before it, so the first byte's answer holds as far as that
    // excerpt reaches, and with none every byte has none.
    const QvRomExcerpt* e = LookBack(start, atOrBefore - 1);
    if (!e) {
      entry[p].hit = kPageNone;
    } else if (uint32_t(last) - uint32_t(e->offset) < uint32_t(e->len)) {
      entry[p].hit = uint16_t(e - excerpts);
      pageIndex->bytes[p] = ExcerptAt(e, start);
    }
  }
}

static inline const QvRomExcerpt* Find(int32_t off) {
  if (excerptCount == 0) return nullptr;
  if (pageIndex && uint32_t(off) < kIndexSpan) {
    const PageEntry* page = &pageIndex->entry[uint32_t(off) >> kPageShift];
    const uint16_t hit = page->hit;
    if (hit < kPageNone) return &excerpts[hit];
    if (hit == kPageNone) return nullptr;
    return Search(off, page->first, page[1].first);
  }
  return Search(off, 0, excerptCount);
}

const QvRomExcerpt* QvRomExcerptFind(int32_t off) { return Find(off); }
int QvRomExcerptCount() { return excerptCount; }
int QvRomCovered(int32_t off) { return Find(off) != nullptr; }

void QvRomExcerptsLoad(const QvAssetContainer* c) {
  excerptCount = 0;
  qvRomExcerptsOn = 0;
  PageIndexFree();
  if (!c || !c->image || c->len < kQvAssetHeaderSize) return;
  // QvAssetOpen has checked the directory and every payload; the bounds are
  // tested again only because a record may be filled by hand.
  uint64_t fit = (uint64_t(c->len) - kQvAssetHeaderSize) / sizeof(QvAssetEntry);
  uint64_t entries = std::min<uint64_t>(c->count, fit);
  int n = 0;
  for (uint64_t k = 0; k < entries && n < kQvRomExcerptMax; k++) {
    const uint8_t* e = c->image + kQvAssetHeaderSize + sizeof(QvAssetEntry) * k;
    if (QvLe32(e) != kQvAssetRomExcerpt) continue;
    uint32_t at = QvLe32(e + 8), size = QvLe32(e + 12);
    if (uint64_t(at) + size > uint64_t(c->len)) continue;
    excerpts[n++] = QvRomExcerpt{int32_t(QvLe32(e + 4)), int32_t(size), c->image + at};
  }
  // Stable, so that excerpts sharing an offset keep directory order.
  std::stable_sort(excerpts, excerpts + n,
                   [](const QvRomExcerpt& a, const QvRomExcerpt& b) { return a.offset < b.offset; });
  for (int i = 0; i < n; i++) excerptStart[i] = excerpts[i].offset;
  excerptCount = n;
  qvRomExcerptsOn = n > 0;
  PageIndexBuild();
}

// --- Excerpt patch ----------------------------------------------------------

static QvEnvSwitch patchSwitch{"QV_ROM_MEMPATCH"};

// Flat buffers of earlier patches stay alive: blocks handed out from them may
// still be held. Each begins with a link to the one before.
static void* patchBuffers;
static constexpr size_t kPatchHeader = 16;
static constexpr int64_t kPatchEnd = kQvRomDumpSize;

void QvRomExcerptsPatch(QvRomPatchFn patch) {
  if (excerptCount == 0 || !patch || !QvEnvOn(&patchSwitch)) return;
  // The flat copy is the 4 MB image's span: an excerpt at a negative offset or
  // at or past the image's end has no place in it and stays as it is, and one
  // running past the end is cut there (nothing beyond is a file offset).
  auto placed = [](const QvRomExcerpt& e) { return e.offset >= 0 && e.offset < kPatchEnd; };
  auto placedEnd = [](const QvRomExcerpt& e) { return std::min<int64_t>(int64_t(e.offset) + e.len, kPatchEnd); };
  int64_t top = 0;
  for (int i = 0; i < excerptCount; i++)
    if (placed(excerpts[i])) top = std::max(top, placedEnd(excerpts[i]));
  if (top == 0) return;
  uint8_t* block = static_cast<uint8_t*>(calloc(1, kPatchHeader + size_t(top)));
  if (!block) return;
  memcpy(block, &patchBuffers, sizeof patchBuffers);
  patchBuffers = block;
  uint8_t* flat = block + kPatchHeader;
  for (int i = 0; i < excerptCount; i++) {
    QvRomExcerpt& e = excerpts[i];
    if (!placed(e)) continue;
    e.len = int32_t(placedEnd(e) - e.offset);
    if (e.len > 0) memcpy(flat + e.offset, e.bytes, size_t(e.len));
  }
  patch(flat, int32_t(top));
  for (int i = 0; i < excerptCount; i++)
    if (placed(excerpts[i])) excerpts[i].bytes = flat + excerpts[i].offset;
  // The index points into the excerpts' bytes, which are now the copy's.
  PageIndexBuild();
}

// --- Miss log ---------------------------------------------------------------

// Small buffers are test images and ROM-free scratch: their misses say nothing.
static constexpr int32_t kMissImageMin = 1048576;
static constexpr int kMissKeyMax = 8192;
static constexpr int kMissSlots = 2 * kMissKeyMax;  // open addressing, half full at most
static constexpr size_t kNameMax = 1024;

static QvEnvSwitch missSwitch{"QV_ROMVIEW_MISSLOG"};
static int missState = -1;  // -1 not read yet, 0 off, 1 on
static FILE* missFile;
static char missBase[64];
static uintptr_t missLoad;
static uint64_t missKeys[kMissSlots];
static uint8_t missUsed[kMissSlots];
static int missKeyCount;

static void MissLogOpen() {
  missState = 0;
  snprintf(missBase, sizeof missBase, "%s", QvProgramBaseName());
  missLoad = QvCodeLoadAddress(reinterpret_cast<const void*>(&QvRomByteExcerpts));
  const char* v = QvEnvValue(&missSwitch);
  if (!v || !*v) return;
  char name[kNameMax];
  QvNameWithPid(v, name, sizeof name);
  if (!name[0]) return;
  missFile = fopen(name, "w");
  if (missFile) missState = 1;
}

// 1 when the key was logged before; a new key is remembered while there is room.
static int MissKeySeen(uint64_t key) {
  uint32_t i = uint32_t((key * 0x9E3779B97F4A7C15ULL) >> 50) & (kMissSlots - 1);
  while (missUsed[i]) {
    if (missKeys[i] == key) return 1;
    i = (i + 1) & (kMissSlots - 1);
  }
  if (missKeyCount < kMissKeyMax) {
    missUsed[i] = 1;
    missKeys[i] = key;
    missKeyCount++;
  }
  return 0;
}

void QvRomMissLog(int32_t off, uint64_t caller, const char* kind) {
  if (missState < 0) MissLogOpen();
  if (missState == 0) return;
  // One line per 4 KB page and calling site.
  uint64_t key = caller ^ (uint64_t(int64_t(off >> 12)) << 40);
  if (MissKeySeen(key)) return;
  fprintf(missFile, "%06lX %llX %s %s\n", static_cast<unsigned long>(uint32_t(off) & 0xFFFFF000u),
          static_cast<unsigned long long>(caller), kind ? kind : "", missBase);
  fflush(missFile);
}

// Kept out of line so that the readers' common path stays small.
__attribute__((noinline, cold)) static void Miss(int32_t off, const void* ra, const char* kind) {
  if (missState < 0) MissLogOpen();
  if (missState == 0) return;
  QvRomMissLog(off, uint64_t(uintptr_t(ra) - missLoad), kind);
}

// --- Readers ----------------------------------------------------------------

// ra: the return address of the public reader's call, which names the site.
static inline uint8_t ByteAt(const uint8_t* image, int32_t len, int32_t off, const void* ra) {
  if (excerptCount > 0) {
    // A page that one excerpt answers whole reads straight from it.
    if (pageIndex && uint32_t(off) < kIndexSpan)
      if (const uint8_t* at = pageIndex->bytes[uint32_t(off) >> kPageShift]) return at[off & (kPageSize - 1)];
    if (const QvRomExcerpt* e = Find(off)) return *ExcerptAt(e, off);
    if (missState != 0 && image && len > kMissImageMin) Miss(off, ra, "byte");
  }
  return image && off >= 0 && off < len ? image[off] : 0;
}

uint8_t QvRomByteExcerpts(const uint8_t* image, int32_t len, int32_t off) {
  return ByteAt(image, len, off, __builtin_return_address(0));
}

const uint8_t* QvRomBlock(const uint8_t* image, int32_t len, int32_t off, int32_t count) {
  if (count < 0) return nullptr;
  // offset + count in 64 bits: near INT32_MAX the sum must not wrap into range.
  int64_t end = int64_t(off) + count;
  if (excerptCount > 0) {
    const QvRomExcerpt* e = Find(off);
    if (e && end <= int64_t(e->offset) + e->len) return ExcerptAt(e, off);
    if (missState != 0 && image && len > kMissImageMin) Miss(off, __builtin_return_address(0), "ptr");
  }
  return image && off >= 0 && end <= len ? image + off : nullptr;
}

void QvRomCopy(uint8_t* dst, const uint8_t* image, int32_t len, int32_t off, int32_t count) {
  if (!dst || count <= 0) return;
  const void* ra = __builtin_return_address(0);
  for (int32_t i = 0; i < count; i++) {
    int64_t at = int64_t(off) + i;
    // Past INT32_MAX no excerpt and no image holds a byte.
    dst[i] = at <= INT32_MAX ? ByteAt(image, len, int32_t(at), ra) : 0;
  }
}

// --- Census -----------------------------------------------------------------

static constexpr int kCensusMax = 4;

namespace {
struct CensusImage {
  uint8_t* copy;
  int32_t len;
  size_t pages;
  char label[32];
  uint8_t* read;       // one flag a page
  uintptr_t* reader;   // the instruction that first touched the page
};
}  // namespace

static QvEnvSwitch censusSwitch{"QV_ROM_CENSUS"};
static CensusImage census[kCensusMax];
// Published after the record it covers: the fault handler reads it.
static std::atomic<int> censusCount{0};
static int censusHooked;
static uintptr_t censusLoad;
static char censusBase[64];
static char censusValue[kNameMax];

// Runs in the fault handler: flags, one address and one page's protection.
static int CensusFault(void*, const QvFault* f) {
  if (f->kind != kQvFaultAccess) return 0;
  uintptr_t a = uintptr_t(f->address);
  int n = censusCount.load(std::memory_order_acquire);
  for (int i = 0; i < n; i++) {
    CensusImage* g = &census[i];
    uintptr_t from = a - uintptr_t(g->copy);  // wraps above the range below the copy
    if (from >= g->pages * kQvPageSize) continue;
    size_t p = from / kQvPageSize;
    if (!g->read[p]) {
      g->read[p] = 1;
      g->reader[p] = uintptr_t(f->pc);
    }
    return QvPagesProtect(g->copy + p * kQvPageSize, kQvPageSize, kQvPageReadWrite);
  }
  return 0;
}

static void CensusReport() {
  char name[kNameMax];
  QvNameWithPid(censusValue, name, sizeof name);
  FILE* f = fopen(name, "w");
  if (!f) return;
  fprintf(f, "# %s\n", QvProcessCommandLine());
  for (char** e = environ; e && *e; e++)
    if (strncmp(*e, "QV_", 3) == 0) fprintf(f, "# env %s\n", *e);
  int n = censusCount.load(std::memory_order_acquire);
  for (int i = 0; i < n; i++) {
    const CensusImage* g = &census[i];
    for (size_t p = 0; p < g->pages; p++) {
      if (!g->read[p]) continue;
      fprintf(f, "%06lX %s %llX %s\n", static_cast<unsigned long>(p * kQvPageSize), g->label,
              static_cast<unsigned long long>(g->reader[p] - censusLoad), censusBase);
    }
  }
  fclose(f);
}

uint8_t* QvRomCensusGuard(uint8_t* image, int32_t len, const char* label) {
  if (!QvEnvOn(&censusSwitch) || !image || len < 1) return image;
  int n = censusCount.load(std::memory_order_relaxed);
  if (n >= kCensusMax) return image;
  size_t pages = (size_t(len) + kQvPageSize - 1) / kQvPageSize;
  uint8_t* copy = static_cast<uint8_t*>(QvPagesAlloc(size_t(len)));
  if (!copy) return image;
  uint8_t* read = static_cast<uint8_t*>(calloc(pages, 1));
  uintptr_t* reader = static_cast<uintptr_t*>(calloc(pages, sizeof(uintptr_t)));
  if (!read || !reader) {
    free(read);
    free(reader);
    QvPagesFree(copy, size_t(len));
    return image;
  }
  memcpy(copy, image, size_t(len));
  if (!censusHooked) {
    censusLoad = QvCodeLoadAddress(reinterpret_cast<const void*>(&QvRomCensusGuard));
    snprintf(censusBase, sizeof censusBase, "%s", QvProgramBaseName());
    snprintf(censusValue, sizeof censusValue, "%s", QvEnvValue(&censusSwitch));
    // Without the handler the first read of a guarded page would end the run.
    if (!QvFaultHandlerAdd(CensusFault, nullptr, 1)) {
      free(read);
      free(reader);
      QvPagesFree(copy, size_t(len));
      return image;
    }
    atexit(CensusReport);
    censusHooked = 1;
  }
  CensusImage* g = &census[n];
  g->copy = copy;
  g->len = len;
  g->pages = pages;
  snprintf(g->label, sizeof g->label, "%s", label ? label : "");
  g->read = read;
  g->reader = reader;
  censusCount.store(n + 1, std::memory_order_release);
  QvPagesProtect(copy, size_t(len), kQvPageNoAccess);
  QvNote("[rom] census: the %s image (%ld bytes) is guarded; pages read go to %s\n", g->label, long(len),
         censusValue);
  return copy;
}

// --- Tests ------------------------------------------------------------------

void QvRomViewTestReset() {
  excerptCount = 0;
  qvRomExcerptsOn = 0;
  PageIndexFree();
  while (patchBuffers) {
    void* prev;
    memcpy(&prev, patchBuffers, sizeof prev);
    free(patchBuffers);
    patchBuffers = prev;
  }
  QvEnvForget(&patchSwitch);
  if (missFile) fclose(missFile);
  missFile = nullptr;
  missState = -1;
  QvEnvForget(&missSwitch);
  memset(missUsed, 0, sizeof missUsed);
  missKeyCount = 0;
  // Guarded images stay guarded, as they would in a run; only the switch is
  // read again.
  QvEnvForget(&censusSwitch);
}
