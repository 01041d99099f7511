#include "field/chest_message.h"

#include <cstdio>
#include <cstring>

#include "base/note.h"
#include "data/rom_view.h"
#include "field/field_state.h"

static constexpr int32_t kMessageBank = 0x1E0000;
static constexpr int32_t kMessagePointers = 0x1EFF00;  // u16 a kind, relative to the bank
static constexpr int32_t kDictionaryPointers = 0x1EF9BE;  // u16 a code, relative to the bank
static constexpr int32_t kMessageRomMin = 0x1EFF10;
static constexpr int32_t kItemNameBuffer = 24;

namespace {
struct ChestMessageState {
  QvFieldChestHooks hooks;
  int nameSaid;
};

struct Writer {
  char* out;
  int32_t room;  // characters that fit before the terminating zero
  int32_t n;
};
}  // namespace

static ChestMessageState g_msg{};

void QvFieldChestHooksSet(const QvFieldChestHooks* hooks) {
  g_msg.hooks = hooks ? *hooks : QvFieldChestHooks{};
  g_msg.nameSaid = 0;
}

void QvFieldChestMessageTestReset() { g_msg = ChestMessageState{}; }

static bool Full(const Writer* o) { return o->n >= o->room; }

static void Put(Writer* o, char c) {
  if (!Full(o)) o->out[o->n++] = c;
}

static void PutText(Writer* o, const char* text, size_t len) {
  for (size_t i = 0; i < len; i++) Put(o, text[i]);
}

// The text codes of 160 and up.
static char Char(uint8_t code) {
  if (code >= 160 && code <= 185) return char('A' + (code - 160));
  if (code >= 186 && code <= 211) return char('a' + (code - 186));
  if (code >= 212 && code <= 221) return char('0' + (code - 212));
  switch (code) {
    case 222: return '!';
    case 223: return '?';
    case 224: return '/';
    case 225:
    case 226: return '"';
    case 227: return ':';
    case 228: return '&';
    case 229: return '(';
    case 230: return ')';
    case 231: return '\'';
    case 232: return '.';
    case 233: return ',';
    case 234: return '=';
    case 235: return '-';
    case 236: return '+';
    case 237: return '%';
    case 243: return '#';
    default: return ' ';
  }
}

static uint16_t Word(const uint8_t* rom, int32_t len, int32_t off) {
  return uint16_t(QvRomByte(rom, len, off) | QvRomByte(rom, len, off + 1) << 8);
}

// A dictionary code's entry: a length byte and that many bytes, of which
// only the characters are kept.
static void Dictionary(Writer* o, const uint8_t* rom, int32_t len, uint8_t code) {
  const int32_t at = kMessageBank + Word(rom, len, kDictionaryPointers + 2 * code);
  const uint8_t count = QvRomByte(rom, len, at);
  for (int32_t k = 1; k <= count && !Full(o); k++) {
    const uint8_t b = QvRomByte(rom, len, at + k);
    if (b >= 159) Put(o, Char(b));
  }
}

static void ItemName(Writer* o, const uint8_t* rom, int32_t len, int32_t item) {
  if (!g_msg.hooks.itemName) {
    if (!g_msg.nameSaid) QvNote("[field] item names NOT PORTED: chest messages name no item\n");
    g_msg.nameSaid = 1;
    return;
  }
  char name[kItemNameBuffer] = {};
  g_msg.hooks.itemName(g_msg.hooks.user, rom, len, item, name, kItemNameBuffer);
  name[kItemNameBuffer - 1] = 0;
  size_t n = strlen(name);
  while (n > 0 && name[n - 1] == ' ') n--;
  PutText(o, name, n);
}

// The kind's string with its codes expanded.
int32_t QvFieldChestMessage(int32_t kind, int32_t item, int32_t gold, char* out, int32_t capacity) {
  const QvFieldEngine* e = QvFieldEngineGet();
  const uint8_t* rom = e->rom;
  const int32_t len = e->romLen;
  if (!rom || !out || capacity < 8 || len < kMessageRomMin || kind < 0 || kind > 2) return 0;
  Writer o{out, capacity - 1, 0};
  for (int32_t at = kMessageBank + Word(rom, len, kMessagePointers + 2 * kind); at < len && !Full(&o); at++) {
    const uint8_t b = QvRomByte(rom, len, at);
    if (b == 0) break;
    if (b == 6) {
      PutText(&o, "\n\2\2\2", 4);  // line break and indent
    } else if (b >= 13 && b <= 15) {
      char digits[16];
      const int n = snprintf(digits, sizeof digits, "%d", int(gold));
      PutText(&o, digits, size_t(n));
    } else if (b == 31) {
      ItemName(&o, rom, len, item);
    } else if (b >= 33 && b <= 159) {
      Dictionary(&o, rom, len, b);
    } else if (b >= 160) {
      Put(&o, Char(b));
    }
  }
  out[o.n] = 0;
  return o.n;
}
