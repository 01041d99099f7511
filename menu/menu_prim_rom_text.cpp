#include "menu/menu_prim_rom_text.h"

#include "data/table_registry.h"

namespace {

struct Excerpt {
  const uint8_t* bytes;
  int64_t size;
  const uint32_t* base;
};

// In the order they are searched; each sits at the ROM offset its base gives.
const Excerpt kExcerpts[] = {
    {qvRomCC, sizeof qvRomCC, &QVROMCC_BASE},
    {qvRomC2, sizeof qvRomC2, &QVROMC2_BASE},
    {qvRomCfg, sizeof qvRomCfg, &QVROMCFG_BASE},
    {qvRomMaxCnt, sizeof qvRomMaxCnt, &QVROMMAXCNT_BASE},
    {qvItemNav, sizeof qvItemNav, &QVITEMNAV_BASE},
    {qvCfgNav, sizeof qvCfgNav, &QVCFGNAV_BASE},
    {qvCfgDefaults, sizeof qvCfgDefaults, &QVCFGDEFAULTS_BASE},
};

// A text code as a character: letters, digits and the few marks the menus
// use; 0 for a code without one.
char CodeChar(uint8_t b) {
  if (b >= 0xA0 && b <= 0xB9) return char('A' + (b - 0xA0));
  if (b >= 0xBA && b <= 0xD3) return char('a' + (b - 0xBA));
  if (b >= 0xD4 && b <= 0xDD) return char('0' + (b - 0xD4));
  switch (b) {
    case 0xDF: return '?';
    case 0xE0: return '/';
    case 0xE7: return '\'';
    case 0xE8: return '.';
    case 0xEF: return ' ';
    default: return 0;
  }
}

// The writers' common start: 0 characters fit below a capacity of 2.
bool Fits(char* out, int32_t capacity) {
  if (!out || capacity <= 0) return false;
  out[0] = 0;
  return capacity >= 2;
}

}  // namespace

uint8_t QvMenuRomExcerptByte(int32_t off) {
  if (off < 0) return 0;
  for (const Excerpt& e : kExcerpts) {
    const int64_t at = int64_t(off) - int64_t(*e.base);
    if (at >= 0 && at < e.size) return e.bytes[at];
  }
  return 0;
}

// Menu text n: a 16-bit pointer into bank $FF, then codes up to a 0.
int32_t QvMenuTextDecode(int32_t n, char* out, int32_t capacity) {
  if (!Fits(out, capacity) || n < 0 || n > 0xFFFF) return 0;
  const int32_t at = kQvMenuTextPointers + 2 * n;
  const int32_t text = kQvMenuTextBank + (QvMenuRomExcerptByte(at) | QvMenuRomExcerptByte(at + 1) << 8);
  int32_t len = 0;
  for (int32_t k = 0; k < kQvMenuTextMax; k++) {
    const uint8_t b = QvMenuRomExcerptByte(text + k);
    if (b == 0) break;
    const char ch = CodeChar(b);
    if (ch && len < capacity - 1) out[len++] = ch;
  }
  out[len] = 0;
  return len;
}

int32_t QvMenuRomNameDecode(int32_t off, char* out, int32_t capacity) {
  if (!Fits(out, capacity) || off < 0) return 0;
  char name[kQvMenuNameBytes];
  for (int32_t k = 0; k < kQvMenuNameBytes; k++) {
    const char ch = CodeChar(QvMenuRomExcerptByte(off + k));
    name[k] = ch == 0 || ch == '?' || ch == '/' ? ' ' : ch;
  }
  int32_t first = 0, end = kQvMenuNameBytes;
  while (first < end && name[first] == ' ') first++;
  while (end > first && name[end - 1] == ' ') end--;
  int32_t len = 0;
  for (int32_t k = first; k < end && len < capacity - 1; k++) out[len++] = name[k];
  out[len] = 0;
  return len;
}

int32_t QvMenuItemCategoryName(int32_t id, char* out, int32_t capacity) {
  if (!Fits(out, capacity) || id < 0 || id > 255) return 0;
  const uint8_t* row = qvItemCat + 12 * id;
  int32_t len = 0;
  while (len < 11 && row[len] && len < capacity - 1) {
    out[len] = char(row[len]);
    len++;
  }
  out[len] = 0;
  return len;
}
