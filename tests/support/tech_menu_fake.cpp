/*
 * Stands in for the menu's services: most of them append a line of text to calls, and those that
 * return something answer from the fake's fields. A test sets the fields, calls Install, runs menu
 * code and then compares the lines, in call order. The service table carries a raw pointer to the
 * fake, so the fake must stay alive and in place while the services are in use. The remaining
 * helpers press pad buttons, fill the menu's lists in work RAM and load a made-up ROM.
 */
#include "tests/support/tech_menu_fake.h"

#include <cstdarg>
#include <cstdio>

#include "data/rom_image.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_files.h"

// The lambdas below capture nothing, so this cast of the user pointer is their only way to the
// fake.
static QvTestTechMenuFake* Me(void* user) { return static_cast<QvTestTechMenuFake*>(user); }

static std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
static std::string Text(const char* format, ...) {
  char buf[160];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 159 characters and still terminated.
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

void QvTestTechMenuFake::Install() {
  QvMenuServices s{};
  s.user = this;
  s.bufRunProgram = [](void* u, QvWram*, uint32_t program) { Me(u)->calls.push_back(Text("program %06X", program)); };
  s.bufPoison = [](void* u, const char* reason) { Me(u)->calls.push_back(std::string("poison ") + reason); };
  s.bufMemberHighlight = [](void* u, int32_t row) { Me(u)->calls.push_back(Text("highlight %d", row)); };
  s.listScrollInit = [](void* u, QvWram*, int32_t visible, int32_t total, int32_t span) {
    Me(u)->calls.push_back(Text("listScrollInit %d %d %X", visible, total, span));
  };
  // Besides logging, this stores the fake's three scroll fields in work RAM, so menu code that
  // runs afterwards sees the values the test chose.
  s.techMemberScrollInit = [](void* u, QvWram* w) {
    QvTestTechMenuFake* f = Me(u);
    f->calls.push_back("techMemberScrollInit");
    QvWramWrite8(w, 0x7E0057, f->memberScroll);
    QvWramWrite8(w, 0x7E0DDB, f->memberFirst);
    QvWramWrite8(w, 0x7E0DDC, f->memberLast);
  };
  s.partyPosesSetBySlot = [](void* u, QvWram*) { Me(u)->calls.push_back("posesBySlot"); };
  s.targetSpriteSet = [](void* u, int32_t sequence, int32_t member) {
    Me(u)->calls.push_back(Text("sprite %d %d", sequence, member));
  };
  s.techList = [](void* u, const QvMenuContext*, int32_t member, int32_t tab, int32_t* ids, int32_t* costs,
                  int32_t* positions, int32_t* usable, int32_t capacity) -> int32_t {
    QvTestTechMenuFake* f = Me(u);
    f->calls.push_back(Text("techList m=%d tab=%d", member, tab));
    int32_t n = 0;
    // Writes no more than capacity entries and returns how many it wrote. A techUsable list
    // shorter than techIds leaves the rest usable: three ids with techUsable {0} give 0, 1, 1.
    for (; n < int32_t(f->techIds.size()) && n < capacity; n++) {
      ids[n] = f->techIds[size_t(n)];
      costs[n] = 0;
      positions[n] = n;
      usable[n] = n < int32_t(f->techUsable.size()) ? f->techUsable[size_t(n)] : 1;
    }
    return n;
  };
  s.techCastable = [](void* u, QvWram*, int32_t member, int32_t tech) {
    Me(u)->calls.push_back(Text("castable m=%d t=%d", member, tech));
    return int(Me(u)->castable);
  };
  s.techMpCost = [](void* u, int32_t member, int32_t tech, int32_t tab, int32_t accessory) {
    Me(u)->calls.push_back(Text("mpCost m=%d t=%d tab=%d acc=%d", member, tech, tab, accessory));
    return Me(u)->mpCost;
  };
  s.techMpSpend = [](void* u, QvWram*, int32_t member, int32_t tech, int32_t tab) {
    Me(u)->calls.push_back(Text("mpSpend m=%d t=%d tab=%d", member, tech, tab));
  };
  s.techApply = [](void* u, QvWram*, int32_t member, int32_t tech, int32_t tab, int32_t target, int32_t random,
                   int32_t amounts[6]) {
    QvTestTechMenuFake* f = Me(u);
    f->calls.push_back(Text("apply m=%d t=%d tab=%d tgt=%d rng=%02X", member, tech, tab, target, unsigned(random)));
    // The amounts are copied whatever applyResult says, so a test can pair a failed result with
    // non-zero amounts.
    for (int i = 0; i < 6; i++) amounts[i] = f->applyAmounts[i];
    return int(f->applyResult);
  };
  s.techUseful = [](void* u, QvWram*, int32_t member, int32_t tech, int32_t tab, int32_t target) {
    Me(u)->calls.push_back(Text("useful m=%d t=%d tab=%d tgt=%d", member, tech, tab, target));
    return int(Me(u)->useful);
  };
  // Leaves no line in calls, so a test cannot count on seeing this query there.
  s.techCastPose = [](void* u, int32_t) { return Me(u)->castPose; };
  s.equipCandidates = [](void* u, QvWram*, int32_t slot, int32_t member, int32_t* ids, int32_t* counts) {
    QvTestTechMenuFake* f = Me(u);
    f->calls.push_back(Text("candidates slot=%d m=%d", slot, member));
    // Made-up ids run from 100, one of each: 3 candidates give 100, 101 and 102.
    for (int32_t i = 0; i < f->candidates && i < kQvMenuCandidatesMax; i++) {
      ids[i] = 100 + i;
      counts[i] = 1;
    }
    return f->candidates;
  };
  QvMenuServicesSet(&s);
}

// A line matches only where the prefix is at its very start, so "apply" finds "apply m=0 ..." but
// not a line with the word further on. Order is kept, and an empty prefix returns every line.
std::vector<std::string> QvTestTechMenuFake::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// Clears the repeat state, both latches and the byte at 0x7E0D76 before the step, so what an
// earlier press left there does not affect this one. The step's log lines come back after passing
// through QvTestMenuSound.
std::vector<std::string> QvTestMenuPress(QvTestMenuRig& rig, void (*step)(QvRun*), uint16_t pad) {
  QvMenuPad& p = rig.run->menu.pad;
  for (QvMenuRepeat& r : p.repeat) r = QvMenuRepeat{};
  p.aLatch = p.bLatch = 0;
  QvWramWrite8(rig.w, 0x7E0D76, 0);
  std::vector<std::string> out;
  for (const std::string& line : rig.Step(step, pad)) out.push_back(QvTestMenuSound(line));
  return out;
}

// Both lists are first filled with 0xFF, so slots past the given values hold 0xFF and nothing
// remains from an earlier call. Each list has nine slots and the members end right below the
// entries: a tenth member would land on 0x7E0D68, the first entry.
void QvTestMenuList(QvWram* w, std::initializer_list<uint8_t> entries, std::initializer_list<uint8_t> members) {
  for (uint32_t p = 0; p < 9; p++) {
    QvWramWrite8(w, 0x7E0D68 + p, 0xFF);
    QvWramWrite8(w, 0x7E0D5F + p, 0xFF);
  }
  uint32_t p = 0;
  for (uint8_t e : entries) QvWramWrite8(w, 0x7E0D68 + p++, e);
  p = 0;
  for (uint8_t m : members) QvWramWrite8(w, 0x7E0D5F + p++, m);
}

// The order matters: the old ROM state is reset first, and the block goes in before QvTestRomTrust
// is given the image, which must be the same one that is written to the file and loaded. Returns
// the result of QvRomLoad.
int QvTestMenuRomInstall(int32_t offset, const std::vector<uint8_t>& bytes) {
  QvRomTestReset();
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, offset, std::span<const uint8_t>(bytes));
  QvTestRomTrust(rom);
  QvTestDir dir;
  const int ok = QvRomLoad(QvTestWriteFile(dir.File("menu.sfc"), rom).c_str());
  // Runs whether or not the load succeeded, so the digest setting does not carry over into later
  // loads.
  QvRomTestDigestSet(nullptr);
  return ok;
}
