/*
 * Builds a field state for tests from a string of roles. Each character becomes one script object
 * with its own init code and park op. The work-RAM image gets its party slots and entry point, the
 * hooks are installed, and the state is then created over both. The hook tables are not part of
 * the returned fixture, so they stay set until QvTestPartyHooksClear empties them.
 */
#include "support/party_state.h"

#include <cstring>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/party_follow.h"
#include "field/party_load.h"
#include "field/wram.h"

void QvTestWramFree::operator()(QvWram* w) const { QvWramFree(w); }

static void HooksInstall() {
  QvFieldEngineHooks h{};
  h.leadSetup = QvFieldLeadSetupHook;
  h.followerLoad = QvFieldFollowerLoadHook;
  QvFieldEngineHooksSet(&h);
  QvFieldTickHooks t{};
  t.followReset = QvFieldFollowResetHook;
  t.followStep = QvFieldFollowStepHook;
  t.followFrame = QvFieldFollowFrameHook;
  QvFieldTickHooksSet(&t);
}

void QvTestPartyHooksClear() {
  QvFieldEngineHooksSet(nullptr);
  QvFieldTickHooksSet(nullptr);
}

std::unique_ptr<QvTestParty> QvTestPartyMake(const char* roles, const QvTestPartyOptions& options) {
  auto p = std::make_unique<QvTestParty>();
  const int count = int(strlen(roles));
  QvTestScript sc(count);
  for (int n = 0; n < count; n++) {
    sc.Func(n, 0);
    switch (roles[n]) {
      case 'L':
        // With the default lead tile (5, 6) this emits 57 8B 05 06 00. The park op is appended
        // right after, and its offset goes into parkAt at the object's own index.
        sc.Ops({0x57, 0x8B, options.leadTileX, options.leadTileY, 0x00});
        p->parkAt.push_back(sc.Ops({0xB0}));
        break;
      case '1':
      case '2':
        sc.Ops({uint8_t(roles[n] == '1' ? 0x5C : 0x62), 0x00});
        p->parkAt.push_back(QvTestAppend(sc, options.followerPark));
        break;
      default:
        sc.Ops({0x87, 0x00, 0x00});  // period 1: it runs every frame
        p->parkAt.push_back(sc.Ops({0xB2}));
        break;
    }
  }
  if (!options.extra.empty()) p->extraAt = QvTestAppend(sc, options.extra);

  p->w.reset(QvWramCreate());
  QvWram* w = p->w.get();
  QvWramFieldReset(w, nullptr);
  QvWramWrite8(w, 0x7E2980, 0);
  QvWramWrite8(w, 0x7E2981, 1);
  QvWramWrite8(w, 0x7E2982, 2);
  for (uint32_t k = 0; k < 3; k++) QvWramWrite8(w, 0x7E0102 + k, options.entry[k]);
  // No lead until a load names one.
  QvWramWrite8(w, 0x7E0197, 0x80);
  // The hooks go in before the creation, so that a lead or follower load made during it already
  // finds them.
  HooksInstall();
  p->s = QvTestStateOver(w, sc);
  return p;
}
