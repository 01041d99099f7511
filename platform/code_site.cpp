#include "platform/code_site.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The program's own function symbols, read from its file's symbol table
// ahead of time: the dynamic symbols that dladdr sees cover only what the
// program exports, and a fault handler can neither allocate nor demangle.
namespace {
struct CodeSym {
  uintptr_t start;  // run-time address
  uintptr_t size;
  uint32_t name;    // offset into the name pool
};
struct ProgramSyms {
  int primed;
  uintptr_t lo, hi;  // the program's executable segments at run time
  uintptr_t base;    // its load address
  CodeSym* syms;
  size_t count;
  char* names;
};
}  // namespace

static ProgramSyms program;

static const CodeSym* ProgramSymFind(uintptr_t pc) {
  if (!program.primed || pc < program.lo || pc >= program.hi || !program.count) return nullptr;
  size_t lo = 0, hi = program.count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (program.syms[mid].start <= pc) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return nullptr;
  const CodeSym* s = &program.syms[lo - 1];
  // A symbol without a size covers up to the next one.
  if (s->size && pc >= s->start + s->size) return nullptr;
  return s;
}

uintptr_t QvCodeLoadAddress(const void* pc) {
  uintptr_t a = uintptr_t(pc);
  if (program.primed && a >= program.lo && a < program.hi) return program.base;
  Dl_info info;
  if (!pc || !dladdr(pc, &info)) return 0;
  return uintptr_t(info.dli_fbase);
}

uint64_t QvCodeOffset(const void* pc) {
  uintptr_t base = QvCodeLoadAddress(pc);
  return uint64_t(uintptr_t(pc) - base);
}

static void BaseNameCopy(const char* path, char* out, size_t cap) {
  const char* b = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') b = p + 1;
  size_t n = 0;
  for (; b[n] && n + 1 < cap; n++) out[n] = b[n];
  out[n] = '\0';
}

const char* QvProgramBaseName() {
  static char name[64];
  static int done;
  if (done) return name;
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
    BaseNameCopy(path, name, sizeof name);
  } else if (program_invocation_name) {
    BaseNameCopy(program_invocation_name, name, sizeof name);
  }
  done = 1;
  return name;
}

int QvCodeSymbol(const void* pc, char* name, size_t cap, uint64_t* displacement) {
  if (displacement) *displacement = 0;
  if (name && cap) name[0] = '\0';
  if (!pc) return 0;
  if (const CodeSym* s = ProgramSymFind(uintptr_t(pc))) {
    if (name && cap) snprintf(name, cap, "%s", program.names + s->name);
    if (displacement) *displacement = uint64_t(uintptr_t(pc) - s->start);
    return 1;
  }
  Dl_info info;
  if (!dladdr(pc, &info) || !info.dli_sname || !info.dli_saddr) return 0;
  if (name && cap) snprintf(name, cap, "%s", info.dli_sname);
  if (displacement) *displacement = uint64_t(uintptr_t(pc) - uintptr_t(info.dli_saddr));
  return 1;
}

// The frames from the one holding from outward; all of them when from is not
// among them (skip frames are dropped then).
static int FramesFrom(void* const* buf, int n, const void* from, int skip, void** frames, int max) {
  int start = skip < n ? skip : n;
  for (int i = 0; i < n; i++) {
    if (buf[i] == from) {
      start = i;
      break;
    }
  }
  int out = 0;
  for (int i = start; i < n && out < max; i++) frames[out++] = buf[i];
  return out;
}

__attribute__((noinline)) int QvStackWalk(void** frames, int max) {
  if (!frames || max <= 0) return 0;
  constexpr int kCap = 128;
  void* buf[kCap];
  int n = backtrace(buf, kCap);
  // Start at the return into the caller: how many frames of this function and
  // of the walker come first differs between builds (a sanitizer's own
  // backtrace adds one).
  return FramesFrom(buf, n, __builtin_return_address(0), 1, frames, max);
}

int QvStackWalkFrom(const void* pc, void** frames, int max) {
  if (!frames || max <= 0) return 0;
  constexpr int kCap = 128;
  void* buf[kCap];
  int n = backtrace(buf, kCap);
  // Without the interrupted frame among them the walk knows only the
  // faulting instruction itself.
  int out = FramesFrom(buf, n, pc, n, frames, max);
  if (out == 0) {
    frames[0] = const_cast<void*>(pc);
    out = 1;
  }
  return out;
}

const char* QvProcessCommandLine() {
  static std::string line;
  static int done;
  if (done) return line.c_str();
  done = 1;
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return line.c_str();
  std::string raw;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    raw.append(buf, size_t(n));
  }
  close(fd);
  // Arguments are NUL-terminated; join them with one space each.
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  for (char& c : raw)
    if (c == '\0') c = ' ';
  line = raw;
  return line.c_str();
}

// --- Reading the program's symbol table ------------------------------------

static int ReadAt(int fd, void* dst, size_t len, uint64_t off) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  while (len) {
    ssize_t n = pread(fd, p, len, off_t(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    p += n;
    len -= size_t(n);
    off += uint64_t(n);
  }
  return 1;
}

struct ProgramRange {
  uintptr_t base, lo, hi;
  int found;
};

static int ProgramPhdr(struct dl_phdr_info* info, size_t, void* data) {
  // The first object listed is the program itself.
  ProgramRange* r = static_cast<ProgramRange*>(data);
  r->base = info->dlpi_addr;
  r->lo = UINTPTR_MAX;
  r->hi = 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    r->lo = std::min<uintptr_t>(r->lo, info->dlpi_addr + ph.p_vaddr);
    r->hi = std::max<uintptr_t>(r->hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  r->found = r->lo < r->hi;
  return 1;
}

static int SymbolsLoad(ProgramSyms* out) {
  ProgramRange range{};
  dl_iterate_phdr(ProgramPhdr, &range);
  if (!range.found) return 0;
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int ok = 0;
  ElfW(Ehdr) eh;
  std::vector<ElfW(Shdr)> sh;
  std::vector<ElfW(Sym)> st;
  std::vector<char> str;
  std::vector<CodeSym> syms;
  std::string pool;
  do {
    if (!ReadAt(fd, &eh, sizeof eh, 0) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) break;
    if (eh.e_shentsize != sizeof(ElfW(Shdr)) || eh.e_shnum == 0) break;
    sh.resize(eh.e_shnum);
    if (!ReadAt(fd, sh.data(), sh.size() * sizeof sh[0], eh.e_shoff)) break;
    const ElfW(Shdr)* symtab = nullptr;
    for (const auto& s : sh)
      if (s.sh_type == SHT_SYMTAB) symtab = &s;
    if (!symtab || symtab->sh_link >= sh.size() || symtab->sh_entsize != sizeof(ElfW(Sym))) break;
    const ElfW(Shdr)& strsec = sh[symtab->sh_link];
    constexpr uint64_t kMaxSection = uint64_t(1) << 30;
    if (symtab->sh_size > kMaxSection || strsec.sh_size > kMaxSection || strsec.sh_size == 0) break;
    st.resize(symtab->sh_size / sizeof(ElfW(Sym)));
    str.resize(strsec.sh_size + 1);
    if (!ReadAt(fd, st.data(), st.size() * sizeof st[0], symtab->sh_offset)) break;
    if (!ReadAt(fd, str.data(), strsec.sh_size, strsec.sh_offset)) break;
    str.back() = '\0';
    // Link-time addresses of a position-independent program are offsets from
    // its load address; a fixed-address program's are absolute.
    uintptr_t bias = eh.e_type == ET_DYN ? range.base : 0;
    for (const auto& s : st) {
      if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0 || s.st_name >= strsec.sh_size) continue;
      const char* raw = str.data() + s.st_name;
      int status = -1;
      char* plain = raw[0] == '_' && raw[1] == 'Z' ? abi::__cxa_demangle(raw, nullptr, nullptr, &status) : nullptr;
      syms.push_back(CodeSym{bias + uintptr_t(s.st_value), uintptr_t(s.st_size), uint32_t(pool.size())});
      pool += status == 0 && plain ? plain : raw;
      pool += '\0';
      free(plain);
      if (pool.size() > UINT32_MAX / 2) break;
    }
    std::sort(syms.begin(), syms.end(), [](const CodeSym& a, const CodeSym& b) { return a.start < b.start; });
    out->syms = static_cast<CodeSym*>(malloc(syms.size() * sizeof(CodeSym) + 1));
    out->names = static_cast<char*>(malloc(pool.size() + 1));
    if (!out->syms || !out->names) {
      free(out->syms);
      free(out->names);
      out->syms = nullptr;
      out->names = nullptr;
      break;
    }
    if (!syms.empty()) memcpy(out->syms, syms.data(), syms.size() * sizeof(CodeSym));
    memcpy(out->names, pool.data(), pool.size());
    out->names[pool.size()] = '\0';
    out->count = syms.size();
    out->base = range.base;
    out->lo = range.lo;
    out->hi = range.hi;
    ok = 1;
  } while (false);
  close(fd);
  return ok;
}

int QvCodeSymbolsPrime() {
  static int done;
  if (done) return program.primed;
  done = 1;
  // The first stack walk loads the unwinder: do it here, not in a handler.
  void* frames[4];
  backtrace(frames, 4);
  QvProgramBaseName();
  ProgramSyms loaded{};
  if (SymbolsLoad(&loaded)) {
    loaded.primed = 1;
    program = loaded;
  }
  return program.primed;
}
