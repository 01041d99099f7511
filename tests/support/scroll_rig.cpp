/*
 * Prepares a field state for scroll tests and gives access to its work RAM by 24-bit address.
 * Resets run while the members are being initialised, ahead of the state's creation. A test then
 * pokes RAM, runs the code it is testing, and compares images or reads the camera position.
 */
#include "support/scroll_rig.h"

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/layer_scroll.h"
#include "field/tilemap_strips.h"
#include "field/vm.h"
#include "field/wram.h"

// File-wide because the installed hook reads it directly; a test can change the answer later
// without installing the hook again.
static int g_tables = 0;

int& QvTestScrollTables() { return g_tables; }

// The resets come before the state is made.
static const std::vector<uint8_t>& Reset(const std::vector<uint8_t>& main) {
  QvFieldEngineReset();
  QvVmRoutesDefaults(QvVmRoutesGet());
  QvVmTraceTestReset();
  QvFieldTickTestReset();
  QvFieldStripTestReset();
  QvFieldScrollTestReset();
  g_tables = 0;
  // Handing main back lets the resets run inside run's initialiser.
  return main;
}

// run is declared before s and w, which borrow from it; w is null when there is no state.
QvTestScrollRig::QvTestScrollRig(const std::vector<uint8_t>& main)
    : run(Reset(main)), s(run.s), w(run.s ? run.s->wram : nullptr) {}

QvTestScrollRig::~QvTestScrollRig() { QvFieldScrollTestReset(); }

static int TablesInUse(void*) { return g_tables; }

void QvTestScrollRig::Hooks(int tables) {
  QvFieldScrollHooks h{};
  h.windowTablesInUse = TablesInUse;
  QvFieldScrollHooksSet(&h);
  g_tables = tables;
}

uint8_t QvTestScrollRig::Ram(uint32_t addr) const { return QvWramRead8(w, addr); }
uint16_t QvTestScrollRig::Ram16(uint32_t addr) const { return QvWramRead16(w, addr); }
void QvTestScrollRig::Set(uint32_t addr, uint8_t v) const { QvWramWrite8(w, addr, v); }
void QvTestScrollRig::Set16(uint32_t addr, uint16_t v) const { QvWramWrite16(w, addr, v); }
std::vector<uint8_t> QvTestScrollRig::Image() const { return run.Image(); }

std::map<uint32_t, uint8_t> QvTestScrollRig::Changes(const std::vector<uint8_t>& before,
                                                    const std::vector<uint8_t>& after) {
  std::map<uint32_t, uint8_t> out;
  // Only the length common to both images is compared.
  for (size_t i = 0; i < before.size() && i < after.size(); i++)
    if (before[i] != after[i]) out[kQvWramBase + uint32_t(i)] = after[i];
  return out;
}

void QvTestScrollRig::Limits(uint8_t left, uint8_t right, uint8_t top, uint8_t bottom) const {
  Set(0x7E1D1A, left);
  Set(0x7E1D1B, right);
  Set(0x7E1D1C, top);
  Set(0x7E1D1D, bottom);
}

// The word counts 8-pixel units and the low three bits of the fine byte add pixels: 5 and 0x13
// give 40 + 3 = 43.
int32_t QvTestScrollRig::CameraX() const { return Ram16(0x7E1D0A) * 8 + (Ram(0x7E1D93) & 7); }
int32_t QvTestScrollRig::CameraY() const { return Ram16(0x7E1D0E) * 8 + (Ram(0x7E1D96) & 7); }
