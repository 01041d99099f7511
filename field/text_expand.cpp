/*
 * Makes one pass over the string, copying plain bytes and replacing each two-byte code with text.
 * All output goes through a bounded writer, so a long expansion is cut short instead of
 * overrunning the buffer.
 */
#include "field/text_expand.h"

#include <cstdio>

#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/party_member.h"
#include "field/wram.h"

namespace {

struct Writer {
  char* out;
  int32_t room;  // characters that fit before the terminating zero
  int32_t n;
};

}  // namespace

static void Put(Writer* o, char c) {
  // Characters past room are dropped silently; n never exceeds room, which leaves a place for the
  // closing zero.
  if (o->n < o->room) o->out[o->n++] = c;
}

static void PutText(Writer* o, const char* text) {
  for (; *text; text++) Put(o, *text);
}

// The item names: 11-byte records, up to 10 characters ended by $EF, $FF a
// blank.
static void ItemName(Writer* o, const QvWram* w, const uint8_t* rom, int32_t romLen) {
  const uint8_t item = QvWramRead8(w, 0x7F0200);
  // Item 3 starts at $0C0B5F + 33 = $0C0B80.
  const int32_t at = 0x0C0B5F + 11 * int32_t(item);
  for (int32_t k = 0; k < 10; k++) {
    const uint8_t b = QvRomByte(rom, romLen, at + k);
    if (b == 0xEF) break;
    Put(o, b == 0xFF ? ' ' : char(b));
  }
}

int32_t QvFieldTextExpand(const uint8_t* bytes, int32_t length, char* out, int32_t capacity,
                          const QvFieldState* s) {
  if (!out || capacity < 1) return 0;
  Writer o{out, capacity - 1, 0};
  const QvWram* w = s ? s->wram : nullptr;
  uint32_t number = 0x7E0200;  // where the string's next number starts
  for (int32_t i = 0; bytes && i < length; i++) {
    if (bytes[i] != 1) {
      Put(&o, char(bytes[i]));
      continue;
    }
    if (i + 1 >= length) break;
    // Stepping i here consumes the code byte, so a code of 1 isn't taken as the start of another.
    const uint8_t code = bytes[++i];
    if (code >= 13 && code <= 15) {
      if (!w) {
        PutText(&o, "{num}");
        continue;
      }
      const uint32_t size = code - 12u;
      unsigned long value = 0;
      // Low byte first: code 14 reads two bytes, and $34 $12 gives $1234, printed as 4660.
      for (uint32_t k = 0; k < size; k++) value |= static_cast<unsigned long>(QvWramRead8(w, number + k)) << (8 * k);
      // Only number codes move this on: code 13 followed by 15 reads $0200, then $0201-$0203.
      number += size;
      char digits[16];
      snprintf(digits, sizeof digits, "%lu", value);
      PutText(&o, digits);
    } else if (code >= 19 && code <= 25) {
      PutText(&o, QvFieldPartyName(code - 19));
    } else if (code == 26) {
      PutText(&o, QvFieldPartyName(0));
    } else if (code >= 27 && code <= 29) {
      const int member = QvFieldPartyMember(s, code - 27);
      // A slot whose member is outside 0-6 adds no text.
      if (member >= 0 && member <= 6) PutText(&o, QvFieldPartyName(member));
    } else if (code == 32) {
      PutText(&o, QvFieldPartyName(7));
    } else if (code == 31) {
      const QvFieldEngine* e = QvFieldEngineGet();
      if (!w || !e->rom) PutText(&o, "{item}");
      else ItemName(&o, w, e->rom, e->romLen);
    }
  }
  out[o.n] = 0;
  return o.n;
}
