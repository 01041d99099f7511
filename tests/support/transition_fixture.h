// A one-object field state with the engine, the op routes, the tick, the
// wipe and the location-change iris back at their start, for the tests of
// the screen transitions and the scripted wipe.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "field/field_tick.h"
#include "field/screen_transitions.h"
#include "field/scripted_wipe.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/temp_files.h"

class QvTestTransitionFixture : public testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldTickTestReset();
    QvFieldWipeTestReset();
    QvFieldIrisStateSet(0);
    s = QvTestStateHalting();
    ASSERT_TRUE(s);
    w = s->wram;
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w, a); }
  void Set(uint32_t a, uint32_t v) const { QvWramWrite8(w, a, v); }
  void Set16(uint32_t a, uint32_t v) const { QvWramWrite16(w, a, v); }

  QvTestNotes notes;
  QvTestState s;
  QvWram* w = nullptr;
};
