/*
 * Runs the title sequence one game frame per QvTitleUpdate call, after QvTitleInit has loaded the
 * seeded state or QvTitleStart has built a credit page. Work is held as 16-bit routine addresses
 * in two slot arrays, which Hook and Task turn into code by switch. Tasks, script threads and
 * faders write the scene's cells, sprite table and palette shadow; at the start of the next update
 * the hooks copy those into the display block, so the picture trails the tasks by a frame. Script
 * threads steer the rest by changing variables, slots and cells.
 */
#include "sequence/title_scene.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/table_registry.h"

namespace {

QvTitleScene g_scene;

uint16_t TableWord(const uint8_t* t, int32_t k) { return uint16_t(t[2 * k] | t[2 * k + 1] << 8); }

// Table reads outside their tables give the tables' end values.
uint8_t ScriptByte(uint16_t a) {
  // Outside the table a read gives 0, which the interpreter decodes as a three-byte load of
  // variable 0, so a stray thread keeps stepping without an error.
  const int32_t k = int32_t(a) - QV_TITLE_SCRIPT_BASE;
  return k >= 0 && k < int32_t(sizeof qvTitleScript) ? qvTitleScript[k] : 0;
}
uint16_t ScriptWord(uint16_t a) { return uint16_t(ScriptByte(a) | ScriptByte(uint16_t(a + 1)) << 8); }
uint8_t PkgByte(uint16_t a) {
  const int32_t k = int32_t(a) - QV_TITLE_PKG_BASE;
  return k >= 0 && k < int32_t(sizeof qvTitlePkg) ? qvTitlePkg[k] : 0;  // 256 read as a byte
}
int32_t CredByte(uint16_t a) {
  const int32_t k = int32_t(a) - QV_CRED_TEXT_BASE;
  // 511 cannot be a byte, so running off the text stays distinct from a real 0xFF, which closes a
  // page's list.
  return k >= 0 && k < int32_t(sizeof qvCredText) ? qvCredText[k] : 511;
}
constexpr int32_t kCredEnd = 511;

// ---- The arithmetic ----
int16_t Sin(uint16_t a) {
  // A turn is 1,024 steps, which is why Cos looks 256 ahead. With bit 9 clear the table value is
  // negated.
  const int16_t m = qvTitleSin[a & 0x3FF];
  return a & 0x200 ? m : int16_t(-m);
}
int16_t Cos(uint16_t a) { return Sin(uint16_t(a + 256)); }
// (x times y) / 256 of the magnitudes, with the sign put back.
int32_t Mul(int32_t x, int32_t y) {
  // Working on magnitudes rounds toward zero: -3 times 100 gives -1, where shifting the signed
  // product would give -2. Both factors are cut to 16 bits, so the product fits 32.
  const uint32_t p = (uint32_t(std::abs(x)) & 0xFFFF) * (uint32_t(std::abs(y)) & 0xFFFF) / 256;
  return (x < 0) != (y < 0) ? -int32_t(p) : int32_t(p);
}
uint16_t Div(uint32_t a, uint32_t b) { return b ? uint16_t(a / b) : 0; }

// ---- The sound ----
void Mailbox(QvTitleScene* s, int32_t n, uint8_t v) {
  if (s->hooks.mailbox) s->hooks.mailbox(s->hooks.context, n, v);
}
void Post(QvTitleScene* s) {
  if (s->hooks.post) s->hooks.post(s->hooks.context);
}
void Post3(QvTitleScene* s, uint8_t b0, uint8_t b1, uint8_t b2) {
  Mailbox(s, 0, b0);
  Mailbox(s, 1, b1);
  Mailbox(s, 2, b2);
  Post(s);
}
void SongChange(QvTitleScene* s) {
  if (s->soundBusy || s->songRequested == s->songCurrent) return;
  // The request becomes current before the hooks are called, so one request is posted once;
  // soundBusy turns away a nested call made from a hook.
  s->songCurrent = s->songRequested;
  s->soundBusy = 1;
  Mailbox(s, 0, 0x10);
  Mailbox(s, 1, s->songRequested);
  Mailbox(s, 2, 0xFF);
  Mailbox(s, 3, 0xFF);
  Post(s);
  s->soundBusy = 0;
}

// ---- The slots ----
void SlotAdd(uint16_t* slots, int n, uint16_t a) {
  // Takes the first free slot. With none free the address is dropped without notice, and an
  // address already present is added a second time.
  for (int k = 0; k < n; k++)
    if (!slots[k]) {
      slots[k] = a;
      return;
    }
}
void SlotKill(uint16_t* slots, int n, uint16_t a) {
  for (int k = 0; k < n; k++)
    if (slots[k] == a) {
      slots[k] = 0;
      return;
    }
}

// Ops $x7-$xA: a vblank hook killed or added, a task killed or added, by
// routine address.
struct SlotOp {
  int tasks;  // 0: the 8 hook slots, 1: the 16 task slots
  void (*fn)(uint16_t* slots, int n, uint16_t a);
};
// Indexed by the op's low four bits minus 7, so the order of the entries is part of the script
// format.
constexpr SlotOp kSlotOps[4] = {{0, SlotKill}, {0, SlotAdd}, {1, SlotKill}, {1, SlotAdd}};

// ---- The sprite writer ----
void WriterReset(QvTitleScene* s) {
  // The low position is a byte offset into the 512-byte table, four bytes a sprite. The high
  // position counts bytes of the 32-byte table and is masked with 0x1F on use, so 0x0900 means its
  // first byte.
  s->cell[kQvTitleCellLowPos] = 0;
  s->cell[kQvTitleCellHighPos] = 0x0900;
}
uint8_t& HighByte(QvTitleScene* s) { return s->oam[512 + (s->cell[kQvTitleCellHighPos] & 0x1F)]; }

// A package: a count byte n, then n - 1 sprites of x, y, tile, attributes.
void Package(QvTitleScene* s, uint16_t a, int large) {
  // A count of 0 or 1 writes nothing. Sprites are appended at the shared position, so several
  // packages in a frame follow one another, and after 128 sprites the position wraps to the first.
  const int32_t n = PkgByte(a);
  for (int32_t i = 0; i + 1 < n; i++) {
    const uint16_t e = uint16_t(a + 1 + 4 * i);
    int32_t x = PkgByte(e) + s->cell[kQvTitleCellOffX];
    const uint8_t y = uint8_t(PkgByte(uint16_t(e + 1)) + s->cell[kQvTitleCellOffY]);
    uint8_t& high = HighByte(s);
    if (large) {
      // The test is on the 16-bit sum, so a negative offset works: 0xFFF0 plus 32 is 0x10010,
      // which counts as 16 and is not wide.
      const int wide = (x & 0xFFFF) >= 256;
      // Two-bit pairs enter at the top and move down, so after four sprites the first one's pair
      // is in bits 0-1. Bit 7 is the large size, bit 6 is x bit 8.
      high = uint8_t(high >> 2 | 0x80 | (wide ? 0x40 : 0));
      if (wide) x = 1;  // parked at 257, past the right edge
    } else if (high) {
      // A small sprite gets the pair 00, so its x wraps within 256 (300 becomes 44). A byte of 0
      // needs no shift.
      high = uint8_t(high >> 2);
    }
    const uint16_t p = s->cell[kQvTitleCellLowPos] & 0x1FF;
    s->oam[p] = uint8_t(x);
    s->oam[p + 1] = y;
    s->oam[p + 2] = PkgByte(uint16_t(e + 2));
    s->oam[p + 3] = PkgByte(uint16_t(e + 3));
    s->cell[kQvTitleCellLowPos] = uint16_t((p + 4) & 0x1FF);
    // Four sprites are 16 bytes and fill one high byte, so the high position advances here and
    // stays in step with the low one.
    if (((p + 4) & 15) == 0) s->cell[kQvTitleCellHighPos]++;
  }
}
void PackageAt(QvTitleScene* s, uint16_t a, uint16_t x, uint16_t y, int large) {
  s->cell[kQvTitleCellOffX] = x;
  s->cell[kQvTitleCellOffY] = y;
  Package(s, a, large);
}

// ---- The palette faders ----
uint16_t FadeColour(uint16_t c, int kind, int32_t level) {
  int32_t r = c & 31, g = c >> 5 & 31, b = c >> 10 & 31;
  // Kind 5 scales toward black: red 31 at level 128 becomes 15. Other kinds push red and green
  // toward 31 and drop blue at once, even at level 0.
  if (kind == 5) {
    r = r * level / 256;
    g = g * level / 256;
    b = b * level / 256;
  } else {
    r += (31 - r) * level / 256;
    const int32_t g8 = g * 8;
    g = (g8 + (31 * 8 - g8) * level / 256) / 8;
    b = 0;
  }
  return uint16_t(r | g << 5 | b << 10);
}
void FaderColours(QvTitleScene* s, const QvTitleFader& f, int kind, int restore) {
  for (int32_t k = 0; k < f.count; k++) {
    const int32_t i = (f.first + k) & 0xFF;
    // Colours are taken from the palette table and not from the shadow, so rounding does not build
    // up over the steps of a fade.
    const uint16_t c = TableWord(qvTitlePal0, i);
    s->palShadow[i] = restore ? c : FadeColour(c, kind, f.level);
  }
}
void Faders(QvTitleScene* s) {
  for (QvTitleFader& f : s->fader) {
    if (!f.active) continue;
    // Colours change once per period of updates; a period of 0 or 1 steps on each update.
    if (++f.tick < f.period) continue;
    f.tick = 0;
    const int kind = f.active >> 4;
    if (f.level < f.target) {
      const int32_t next = f.level + f.step;
      // Running past 255, or below 0 in the branch for falling levels, restores the table colours
      // and frees the fader. A fall to target 0 ends this way: level 2 with step 4 gives -2.
      if (next > 255) {
        FaderColours(s, f, kind, 1);
        f.active = 0;
      } else if (next < f.target) {
        f.level = uint8_t(next);
        FaderColours(s, f, kind, 0);
      } else {
        f.active = 0;
        f.level = f.target;
        FaderColours(s, f, 0, 0);
      }
    } else {
      const int32_t next = f.level - f.step;
      if (next < 0) {
        FaderColours(s, f, kind, 1);
        f.active = 0;
      } else if (next >= f.target) {
        f.level = uint8_t(next);
        FaderColours(s, f, kind, 0);
      } else {
        f.active = 0;
        f.level = f.target;
        FaderColours(s, f, 0, 0);
      }
    }
  }
}

// ---- The script threads' native routines ----
void Native(QvTitleScene* s, QvTitleThread* t, uint16_t a) {
  switch (a) {
    case 0x5DA7:
      s->bgMode = 2;
      // Variable 2 of thread 0 is BG1's vertical scroll, copied to the display by hook 0x5C57.
      t->var[2] = uint16_t(-71);
      break;
    case 0x5DE9:
      s->fader[0] = {0x40, 0xB0, 11, 2, 0, 1, 0x80, 0};
      break;
    case 0x5DB4:
      s->fader[0] = {0x50, 0xC0, 16, 4, 0, 1, 0, 255};
      break;
    default:
      break;
  }
}

// Thread 0's look at a loop body before its first pass: a body that only
// adds a constant to variable 1 is BG1's slide, which wide pictures draw.
void SlideScan(QvTitleScene* s, const QvTitleThread* t, uint16_t target, uint16_t loop, uint16_t count) {
  // Called when the loop op finds its counter at 0. The walk steps by operation length, two bytes
  // for a register source and three for a literal, and gives up at a control op or another literal
  // write to variable 1.
  uint16_t q = target;
  int32_t sum = 0;
  while (q < loop) {
    const uint8_t op = ScriptByte(q);
    if (op & 0x80) return;
    if ((op >= 0x20 && op <= 0x3F) || op >= 0x60) {
      q = uint16_t(q + 2);
    } else if (op == 0x11) {
      sum += int16_t(ScriptWord(uint16_t(q + 1)));
      q = uint16_t(q + 3);
    } else if ((op & 15) == 1) {
      return;
    } else {
      q = uint16_t(q + 3);
    }
  }
  // The walk must land exactly on the loop op; overshooting means the bytes were not whole
  // operations. A net sum of 0 is no slide.
  if (q != loop || !sum) return;
  // The body has run once by now and will repeat count times. With a sum of -2, a count of 100 and
  // variable 1 at 198, the slide goes from 200 to -2.
  s->slideStart = int16_t(int16_t(t->var[1]) - sum);
  s->slideEnd = int16_t(int32_t(count) * sum + int16_t(t->var[1]));
  s->slideActive = 1;
}

// ---- The tasks ----
// One fade step every fade period: 1 when the brightness has just reached
// its end (15 up, 0 down) and the task has removed itself.
int Fade(QvTitleScene* s, int32_t slot, int up) {
  // The counter and brightness are shared by all fade tasks, so two fades in the slots together
  // would both count them down. With period 4, rising from 0 to 15 takes 60 updates.
  if (--s->fadeCount) return 0;
  s->fadeCount = s->fadePeriod;
  if (up) {
    if (++s->brightness < 15) return 0;
  } else {
    if (s->brightness) s->brightness--;
    if (s->brightness) return 0;
  }
  s->task[slot] = 0;
  return 1;
}

// Runs one task. The slot number lets a task remove itself by writing 0 or hand its slot to a
// successor, which first runs on the next update because QvTitleUpdate works from a copy.
void Task(QvTitleScene* s, int32_t slot, uint16_t a) {
  uint16_t* c = s->cell;
  QvTitleThread* t0 = &s->thread[0];
  switch (a) {
    case 0x347A:
      Fade(s, slot, 1);
      break;
    case 0x34AB:
      Post3(s, 0x81, 64, 0);
      s->task[slot] = 0x34C2;
      break;
    case 0x34C2:
      if (Fade(s, slot, 0)) {
        Post3(s, 0xF0, 0, 0);
        s->end = 1;
      }
      break;
    case 0x34E3:
      if (Fade(s, slot, 0)) {
        s->end = 1;
        // Blanks the display directly, since brightness otherwise reaches inidisp at the next
        // update and this one already reports the end.
        s->display.inidisp = 0x80;
      }
      break;
    case 0x3749:
      QvTitleScriptRun(s, 0);
      break;
    case 0x3754:
      QvTitleScriptRun(s, 1);
      break;
    case 0x5B99:
      if (s->pad && !c[kQvTitleCellStartWait] && !c[kQvTitleCellStartDone]) {
        c[kQvTitleCellStartDone] = 1;
        // This task still holds its own slot here, so the fade-out goes to another one.
        SlotAdd(s->task, 16, 0x34AB);
        if (!(s->pad & 0x0030)) s->startAsked = 1;
        s->task[slot] = 0;
      }
      break;
    case 0x5BBF:
      if (!t0->var[6]) {
        s->task[slot] = 0;
      } else if ((c[kQvTitleCellFrame] & 31) == 0) {
        // Variable 6 is the wave height used by task 0x5FFE; it falls by one every 32 frames until
        // the wave is flat.
        t0->var[6]--;
      }
      break;
    case 0x5BCF: {
      c[kQvTitleCellPhase] = uint16_t(c[kQvTitleCellPhase] + 7);
      const int32_t amplitude = int16_t(c[kQvTitleCellAmplitude]);
      // The picture swings around half a turn (512) by an amount that shrinks with the amplitude,
      // which drops by one a frame and stops at 1.
      const uint16_t angle = uint16_t(512 + Mul(amplitude, Cos(c[kQvTitleCellPhase])) / 4);
      c[kQvTitleCellSwingAngle] = angle;
      const int32_t scale = int16_t(t0->var[0]);
      const int32_t b = Mul(scale, Sin(angle));
      c[kQvTitleCellM7 + 0] = c[kQvTitleCellM7 + 3] = uint16_t(Mul(scale, Cos(angle)) + 1);
      c[kQvTitleCellM7 + 1] = uint16_t(b);
      c[kQvTitleCellM7 + 2] = uint16_t(-b);
      // Vertical scroll follows the zoom: scale 256 gives 0, scale 128 gives 512 - 256 = 256. A
      // scale of 0 makes Div return 0, hence -256.
      t0->var[2] = uint16_t(Div(65536, uint16_t(scale)) - 256);
      if (amplitude > 1) c[kQvTitleCellAmplitude]--;
      break;
    }
    case 0x5C98: {
      const uint16_t angle = c[kQvTitleCellOrbitAngle];
      if (int16_t(angle) < 114) {
        s->tm = 0x13;
        // Once the angle is below 114, thread 0 is moved to a fixed script address whatever it was
        // waiting for, and the sprites are pinned at 56, 58.
        t0->ip = 0x5B51;
        c[kQvTitleCellOrbitX] = 56;
        c[kQvTitleCellOrbitY] = 58;
        s->task[slot] = 0;
        break;
      }
      const uint16_t a2 = uint16_t(angle - 2);
      c[kQvTitleCellOrbitAngle] = a2;
      const int32_t bit9 = a2 & 0x200;
      c[kQvTitleCellOrbitX] = uint16_t(Mul(216, Cos(a2)) - 32 + bit9 + 256);
      c[kQvTitleCellOrbitY] = uint16_t(Mul(195, std::abs(Sin(a2))) - 64 + bit9);
      break;
    }
    case 0x5D01:
      PackageAt(s, 0x603F, c[kQvTitleCellOrbitX], c[kQvTitleCellOrbitY], 0);
      PackageAt(s, 0x60BC, c[kQvTitleCellOrbitX], uint16_t(c[kQvTitleCellOrbitY] + 64), 0);
      break;
    case 0x5D20:
      PackageAt(s, 0x61B4, 58, 100, 0);
      break;
    case 0x5D32: {
      const uint16_t before = c[kQvTitleCellLowPos];
      PackageAt(s, 0x61D9, 144, 176, 1);
      // Records the range of sprites this package filled, first index and one past the last.
      // Positions 0 to 40 give 0 and 10; a position wrapped to 0 gives 128 as the end.
      s->spriteWindow[0] = uint8_t((before / 4) & 0x7F);
      s->spriteWindow[1] = uint8_t(((uint16_t(c[kQvTitleCellLowPos] - 1) / 4) & 0x7F) + 1);
      const uint16_t was = c[kQvTitleCellCountdown];
      c[kQvTitleCellCountdown] = uint16_t(was - 1);
      // The pad is looked at once the countdown has passed from 61 to 60; at 1 this task leaves.
      if (was == 61) SlotAdd(s->task, 16, 0x5B99);
      if (was == 1) s->task[slot] = 0;
      break;
    }
    case 0x5D71:
      for (int i = 0; i < 5; i++) {
        const int32_t speed = int16_t(TableWord(qvTitleSlideSpd, i));
        const int32_t target = int16_t(s->slideTarget[i]);
        int32_t pos = int16_t(s->slidePos[i]) + speed;
        // Positions are in sixteenths of a pixel and are clamped in the direction of travel, so a
        // piece stops exactly on its target.
        if ((speed > 0 && pos > target) || (speed < 0 && pos < target)) pos = target;
        s->slidePos[i] = uint16_t(pos);
        PackageAt(s, TableWord(qvTitleSlidePkg, i), uint16_t(pos / 16), 82, 0);
      }
      break;
    case 0x5E1E:
      PackageAt(s, 0x6186, 120, 208, 0);
      PackageAt(s, 0x61A7, 184, 208, 0);
      break;
    case 0x5FFE: {
      // Moves the wave one column along, leaving the first 32 words alone, then puts a new value
      // in word 32. The ranges overlap, hence memmove.
      memmove(s->wave + 66, s->wave + 64, 95 * 2);
      const int32_t amplitude = int16_t(t0->var[6]);
      const uint16_t word =
          uint16_t(((Mul(amplitude, Sin(uint16_t(c[kQvTitleCellFrame] * 16))) - 74) & 0x3FF) | 0x2000);
      s->wave[64] = uint8_t(word);
      s->wave[65] = uint8_t(word >> 8);
      break;
    }
    case 0x6BE5:
      WriterReset(s);
      // The frame cell starts at 0 on a credit page, so the fade-out begins on update 91 and, at
      // period 1, ends the page on update 105.
      if (c[kQvTitleCellFrame] == 90) s->task[slot] = 0x34E3;
      break;
    default:
      break;
  }
}

// ---- The vblank hooks ----
void Hook(QvTitleScene* s, uint16_t a) {
  QvTitleDisplay* d = &s->display;
  switch (a) {
    case 0x380B: {
      // Closes the sprite table: each position left in the last group of
      // four gets the pair of a small sprite with x bit 8 (off the picture).
      const int32_t used = (s->cell[kQvTitleCellLowPos] / 4) & 3;
      if (used) {
        uint8_t& high = HighByte(s);
        for (int32_t k = used; k < 4; k++) high = uint8_t(high >> 2 | 0x40);
      }
      memcpy(d->oam, s->oam, sizeof d->oam);
      memcpy(d->spriteWindow, s->spriteWindow, 2);
      s->spriteWindow[0] = s->spriteWindow[1] = 0;
      WriterReset(s);
      break;
    }
    case 0x3843:
      // 0xE0 is y 224, the first line below the picture, so unused sprites stay hidden. In the
      // hook slots this has to come after 0x380B, or the sprites are wiped before they are copied.
      memset(s->oam, 0xE0, 512);
      break;
    case 0x388B:
      memcpy(d->palette, s->palShadow, sizeof d->palette);
      break;
    case 0x5C57:
      for (int k = 0; k < 4; k++) d->m7[k] = int16_t(s->cell[kQvTitleCellM7 + k]);
      d->bg1h = s->thread[0].var[1];
      d->bg1v = s->thread[0].var[2];
      break;
    case 0x6212:
      memcpy(d->offsets, s->wave, sizeof d->offsets);
      d->bg3h = s->cell[kQvTitleCellBg3H];
      break;
    default:
      break;
  }
}

// ---- Entry 1: the credit pages ----
void CreditBackground(QvTitleScene* s, uint16_t a) {
  for (int records = 0; records < 256; records++) {
    // A record is a video memory word address, low byte first, then characters up to a 0. A low
    // byte of 0xFF ends the page, so no record can start at such an address.
    const int32_t lo = CredByte(a);
    if (lo == 0xFF || lo == kCredEnd) return;
    const int32_t hi = CredByte(uint16_t(a + 1));
    if (hi == kCredEnd) return;
    uint32_t word = uint32_t(lo | hi << 8);
    a = uint16_t(a + 2);
    for (;;) {
      const int32_t c = CredByte(a);
      if (c == kCredEnd) return;
      a = uint16_t(a + 1);
      if (!c) break;
      // Letters map to tiles from 1 ('A' is 65, tile 1) and a space to tile 0.
      const uint16_t v = c == ' ' ? 0 : uint16_t(c - 64);
      s->vram[(2 * word) & 0xFFFF] = uint8_t(v);
      s->vram[(2 * word + 1) & 0xFFFF] = uint8_t(v >> 8);
      word++;
    }
  }
}

void CreditSprites(QvTitleScene* s, uint16_t a) {
  int32_t n = 0;
  for (int records = 0; records < 256; records++) {
    const int32_t x0 = CredByte(a);
    if (x0 == 0xFF || x0 == kCredEnd) return;
    const int32_t y = CredByte(uint16_t(a + 1));
    if (y == kCredEnd) return;
    a = uint16_t(a + 2);
    int32_t x = x0;
    for (;;) {
      const int32_t c = CredByte(a);
      if (c == kCredEnd) return;
      a = uint16_t(a + 1);
      if (!c) break;
      // Spaces take no sprite but still advance x by 5. Beyond 128 sprites the text is read on
      // without being drawn.
      if (c != ' ' && n < 128) {
        uint8_t* e = s->display.oam + 4 * n++;
        e[0] = uint8_t(x);
        e[1] = uint8_t(y);
        e[2] = uint8_t(c - 33);
        e[3] = 0;
      }
      x += 5;
    }
  }
}

void CreditSetUp(QvTitleScene* s) {
  static constexpr uint16_t kInk[4] = {0x0000, 0x77BD, 0x4631, 0x1CE7};
  for (int k = 0; k < 4; k++) s->palShadow[k] = s->palShadow[128 + k] = kInk[k];
  memcpy(s->vram, qvCredFont, sizeof qvCredFont);
  // Clears the 1,024-word map that bg1sc 0x04 points at (word 0x400, byte 2,048). It must come
  // before CreditBackground, which writes the text there.
  memset(s->vram + 2048, 0, 2048);
  memset(s->display.oam, 0xE0, 512);
  memset(s->display.oam + 512, 0, 32);
  // The variant runs 1 to 5 and back to 1. Clear keeps it, so successive starts show successive
  // pages.
  s->variant = s->variant >= 5 ? 1 : uint8_t(s->variant + 1);
  CreditBackground(s, TableWord(qvCredBgPtr, s->variant - 1));
  CreditSprites(s, TableWord(qvCredOamPtr, s->variant - 1));
  s->tm = 0x11;
  s->bg1sc = 0x04;
  s->obsel = 0;
  s->fadePeriod = 1;
  s->fadeCount = 1;
  SlotAdd(s->task, 16, 0x347A);
  SlotAdd(s->task, 16, 0x6BE5);
}

// Clears the record but its hooks and variant.
void Clear(QvTitleScene* s) {
  const QvTitleHooks hooks = s->hooks;
  const uint8_t variant = s->variant;
  memset(s, 0, sizeof *s);
  s->hooks = hooks;
  s->variant = variant;
}

}  // namespace

QvTitleScene* QvTitleSceneGet() { return &g_scene; }

void QvTitleInit(QvTitleScene* s) {
  if (!s) return;
  Clear(s);
  QvTitleThread* t = &s->thread[0];
  for (int k = 0; k < 16; k++) {
    t->var[k] = TableWord(qvTitleSeedReg, k);
    t->counter[k] = TableWord(qvTitleSeedCtr, k);
    s->task[k] = TableWord(qvTitleSeedTask, k);
  }
  t->ip = uint16_t(QV_TITLE_SEED_IP);
  t->ret = uint16_t(QV_TITLE_SEED_RET);
  for (int k = 0; k < 8; k++) s->vbl[k] = TableWord(qvTitleSeedVbl, k);
  for (int k = 0; k < kQvTitleCellCount; k++) s->cell[k] = TableWord(qvTitleSeedCell, k);
  for (int k = 0; k < 5; k++) {
    s->slidePos[k] = TableWord(qvTitleSeedSlide, k);
    s->slideTarget[k] = TableWord(qvTitleSeedTgt, k);
  }
  memcpy(s->wave, qvTitleSeedWave, sizeof qvTitleSeedWave);
  memcpy(s->oam, qvTitleSeedOam, sizeof s->oam);
  memcpy(s->scratch, qvTitleSeedScratch, sizeof s->scratch);
  for (int k = 0; k < 256; k++) s->palShadow[k] = TableWord(qvTitleSeedPalShadow, k);
  s->bgMode = 7;
  s->tm = 0x01;
  s->ts = 0x10;
  s->bg1sc = 0x65;
  s->bg2sc = 0x60;
  s->bg12nba = 0x55;
  s->obsel = 0x02;
  // BG1 is on the main screen and sprites on the sub screen; 0x21 enables colour addition on BG1
  // and the backdrop, so the sprites are added to the picture.
  s->cgadsub = 0x21;
  s->useSub = 1;
  s->scene = 2;
  // The seed's words go where the pack says; what would pass the end of the
  // 64 KB is left out.
  const int64_t at = 2 * int64_t(QV_TITLE_VRAM_BASE);
  if (at >= 0 && at < int64_t(sizeof s->vram)) {
    const int64_t n = std::min<int64_t>(sizeof qvTitleVram, int64_t(sizeof s->vram) - at);
    memcpy(s->vram + at, qvTitleVram, size_t(n));
  }
  s->brightness = uint8_t(QV_TITLE_SEED_BRI);
  s->fadePeriod = uint8_t(QV_TITLE_SEED_BRIPER);
  s->fadeCount = uint8_t(QV_TITLE_SEED_BRICNT);
  s->soundBusy = uint8_t(QV_TITLE_SEED_SNDBUSY);
  s->songCurrent = uint8_t(QV_TITLE_SEED_SNDCUR);
  s->songRequested = uint8_t(QV_TITLE_SEED_SNDREQ);
  const uint16_t p = s->cell[kQvTitleCellLowPos];
  // The window is normally set while task 0x5D32 draws. The seed starts with sprites already
  // written, so it is rebuilt here for the first run of hook 0x380B.
  for (uint16_t task : s->task)
    if (task == 0x5D32 && p) {
      s->spriteWindow[0] = 0;
      s->spriteWindow[1] = uint8_t((((p - 1) / 4) & 0x7F) + 1);
      break;
    }
  // The first update raises this to 0, so frames count from 0.
  s->frameCount = -1;
}

int QvTitleStart(QvTitleScene* s, int32_t flags) {
  if (!s) return 0;
  const int32_t entry = flags & 0x1F;
  // Other entries return before Clear, leaving the scene as it was.
  if (entry != 1) return 0;
  Clear(s);
  s->scene = uint8_t(entry);
  s->fadePeriod = 4;
  s->fadeCount = 4;
  s->obsel = 2;
  s->frameCount = -1;
  CreditSetUp(s);
  // Clear emptied the hook slots, so no hook copies the palette for a credit page.
  memcpy(s->display.palette, s->palShadow, sizeof s->display.palette);
  return 1;
}

void QvTitleSetHooks(QvTitleScene* s, const QvTitleHooks* hooks) {
  if (s) s->hooks = hooks ? *hooks : QvTitleHooks{};
}

void QvTitleSongStart(QvTitleScene* s) {
  if (!s) return;
  // Setting both values keeps SongChange from posting the same song again on the next update.
  s->songCurrent = s->songRequested = 0x30;
  Mailbox(s, 1, 0x30);
  Mailbox(s, 0, 0x10);
  Mailbox(s, 2, 0xFF);
  Mailbox(s, 3, 0xFF);
  Post(s);
  if (s->hooks.wait) s->hooks.wait(s->hooks.context);
}

void QvTitleSongStop(QvTitleScene* s, int32_t flags) {
  if (!s || (flags & 0x20)) return;
  Post3(s, 0x85, 0x00, 0x00);
  Post3(s, 0x89, 0x00, 0x00);
  Post3(s, 0xF2, 0x00, 0x00);
  Post3(s, 0xF2, 0x01, 0x00);
  Post3(s, 0x81, 0x00, 0xFF);
}

void QvTitleSetPad(QvTitleScene* s, uint16_t pad) {
  if (s) s->pad = pad;
}

int64_t QvTitleCost(int32_t flags) { return (flags & 0x1F) == 1 ? 267940 : 0; }

int32_t QvTitleIntroFrames() { return 1990; }

int QvTitleUpdate(QvTitleScene* s) {
  if (!s) return 0;
  // The hooks must run before the tasks: they publish what the last update prepared and reset the
  // sprite writer for this one.
  for (uint16_t a : s->vbl)
    if (a) Hook(s, a);
  s->display.inidisp = s->brightness ? s->brightness : 0x80;
  s->cell[kQvTitleCellFrame]++;
  uint16_t copy[16];
  // With a copy, a task added during this pass waits for the next update, and one killed by an
  // earlier slot still runs this time.
  memcpy(copy, s->task, sizeof copy);
  for (int32_t k = 0; k < 16; k++)
    if (copy[k]) Task(s, k, copy[k]);
  Faders(s);
  SongChange(s);
  s->frameCount++;
  return s->end ? 0 : 1;
}

void QvTitleScriptRun(QvTitleScene* s, int32_t n) {
  if (!s || n < 0 || n > 1) return;
  QvTitleThread* t = &s->thread[n];
  uint16_t p = t->ip;
  // The thread normally runs until an op that yields. The step limit stops a script that loops
  // without yielding; it resumes from the same place on the next run.
  for (int32_t step = 0; step < 4096; step++) {
    const uint8_t op = ScriptByte(p);
    const uint16_t at = p;
    const uint16_t e = uint16_t(p + 1);
    if (op < 0x80) {
      uint16_t& v = t->var[op & 15];
      // Bit 5 selects a variable as source instead of a literal word; of the remaining bits 4 and
      // 6, either one turns the load into an add. So 0x11 with 0xFFFE takes 2 from variable 1.
      if (!(op & 0x20)) {
        const uint16_t w = ScriptWord(e);
        v = (op & 0x70) == 0 ? w : uint16_t(v + w);
        p = uint16_t(e + 2);
      } else {
        // The operand is a byte offset to a word variable: 6 selects variable 3.
        const uint16_t src = t->var[(ScriptByte(e) & 0x1E) / 2];
        v = (op & 0x50) == 0 ? src : uint16_t(v + src);
        p = uint16_t(e + 1);
      }
      continue;
    }
    if (op < 0xA0) {
      uint16_t& c = t->counter[op & 15];
      const uint16_t count = ScriptWord(e);
      const uint16_t target = ScriptWord(uint16_t(e + 2));
      if (n == 0 && c == 0 && count && target < at) SlideScan(s, t, target, at, count);
      // The jump is taken count times, so a count of 3 runs the body four times; a count of 0
      // still jumps once. The counter returns to 0, ready for reuse, and nested loops need
      // different counters.
      if (c == 0 || c < count) {
        c++;
        p = target;
      } else {
        c = 0;
        p = uint16_t(e + 4);
      }
      // Ops 0x90-0x9F yield whether or not they jump. One that targets itself with count 60 holds
      // the thread for 61 runs.
      if (op >= 0x90) {
        t->ip = p;
        return;
      }
      continue;
    }
    const uint16_t a = ScriptWord(e);
    // From 0xA0 up, the low four bits alone select the operation.
    switch (op & 15) {
      case 0:
        Native(s, t, a);
        p = uint16_t(e + 2);
        break;
      case 1:
        // Of the byte writes, address 0x6E alone has a cell here, and its upper half is kept;
        // others are stepped over by length.
        if (a == 0x6E) s->cell[kQvTitleCellStartWait] = uint16_t((s->cell[kQvTitleCellStartWait] & 0xFF00) | ScriptByte(uint16_t(e + 2)));
        p = uint16_t(e + 3);
        break;
      case 2:
        if (a == 0x72) s->cell[kQvTitleCellCountdown] = ScriptWord(uint16_t(e + 2));
        p = uint16_t(e + 4);
        break;
      case 3:
        // There is one return address per thread, so a call inside a called routine overwrites the
        // way back.
        t->ret = uint16_t(e + 2);
        p = a;
        break;
      case 4:
        p = t->ret;
        break;
      case 5:
        p = uint16_t(e + 1);
        break;
      case 6:
        p = uint16_t(e + 4);
        break;
      case 7:
      case 8:
      case 9:
      case 10: {
        const SlotOp& so = kSlotOps[(op & 15) - 7];
        so.fn(so.tasks ? s->task : s->vbl, so.tasks ? 16 : 8, a);
        p = uint16_t(e + 2);
        break;
      }
      case 11:
        p = uint16_t(e + 2);
        break;
      case 12:
        t->ip = e;
        return;
      case 13:
        t->ip = a;
        return;
      case 14:
        p = a;
        break;
      default:
        // The pointer stays on this op, so running the thread again ends the scene again.
        t->ip = at;
        s->end = 1;
        return;
    }
  }
  t->ip = p;
}
