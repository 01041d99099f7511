/*
 * Assembles a small script around the ops under test, creates a field state from it and steps the
 * chosen object one VM call at a time. The accessors read and write that state's work RAM, so a
 * test can set bytes, step, and compare. The const methods still change the state, since only the
 * pointer to it is const.
 */
#include "support/op_run.h"

#include <gtest/gtest.h>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/synthetic_script.h"

QvTestOpRun::QvTestOpRun(const std::vector<uint8_t>& main, int objects, int runner_, const std::vector<uint8_t>& init)
    : s(nullptr), runner(runner_), at(0), ptr(0) {
  QvTestScript sc(objects);
  for (int o = 0; o < objects; o++) {
    sc.Func(o, 0);
    if (o != runner) {
      sc.Ops({0x00, 0xB2});
      continue;
    }
    for (uint8_t b : init) sc.Ops({b});
    sc.Ops({0x00});
    // Taken after the init ops and their $00, so it marks the first op of `main` whatever the
    // length of `init`.
    at = sc.Here();
    for (uint8_t b : main) sc.Ops({b});
    sc.Fill(0xB2, 4);
  }
  // `at` counts from the start of the code; adding the base gives the value a script pointer
  // holds.
  ptr = uint32_t(at) + sc.Base();
  const std::vector<uint8_t> b = sc.Bytes();
  s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
}

QvTestOpRun::~QvTestOpRun() { QvFieldStateFree(s); }

int QvTestOpRun::Step() const { return QvVmStep(s, runner); }
int32_t QvTestOpRun::Ip() const { return s->vm[runner].ip; }
uint8_t QvTestOpRun::Ram(uint32_t addr) const { return QvWramRead8(s->wram, addr); }
uint16_t QvTestOpRun::Ram16(uint32_t addr) const { return QvWramRead16(s->wram, addr); }
void QvTestOpRun::Set(uint32_t addr, uint8_t v) const { QvWramWrite8(s->wram, addr, v); }
void QvTestOpRun::Set16(uint32_t addr, uint16_t v) const { QvWramWrite16(s->wram, addr, v); }

std::vector<uint8_t> QvTestOpRun::Image() const {
  const uint8_t* b = QvWramBytes(s->wram);
  return std::vector<uint8_t>(b, b + kQvWramSize);
}

void QvTestOpRun::ExpectBytes(uint32_t addr, const std::vector<uint8_t>& want) const {
  // EXPECT rather than ASSERT, so one call reports every differing byte, each with its address in
  // hex.
  for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(Ram(addr + uint32_t(k)), want[k]) << std::hex << addr + k;
}
