#include "battle/battle_script.h"

#include <cstdlib>

#include "base/env_switch.h"

namespace {
constexpr long kCountCap = 1L << 40;
struct Entry {
  char letter;
  int64_t end;  // running sum of the counts up to this entry
};
QvEnvSwitch g_sw{"QV_BATTLE_SCRIPT"};
Entry g_entries[kQvBattleScriptMax];
int32_t g_count;
int32_t g_parsed;
}  // namespace

// An entry is a letter, a colon and a decimal count (below 1 counts as 1);
// one without the colon right after its letter is skipped to the next comma.
// A count is capped at 2^40: that still covers every frame index, and 512
// of them keep the running sum well inside 64 bits (strtol gives LONG_MAX
// for a longer number).
static void Parse() {
  g_parsed = 1;
  g_count = 0;
  const char* p = QvEnvValue(&g_sw);
  int64_t sum = 0;
  while (p && *p && g_count < kQvBattleScriptMax) {
    if (*p == ',') {
      p++;
      continue;
    }
    const char letter = *p;
    if (p[1] == ':') {
      char* after = nullptr;
      long n = strtol(p + 2, &after, 10);
      if (n < 1) n = 1;
      if (n > kCountCap) n = kCountCap;
      sum += n;
      g_entries[g_count++] = {letter, sum};
      p = after;
    }
    while (*p && *p != ',') p++;
  }
}

char QvBattleScriptLetter(int32_t index) {
  if (!g_parsed) Parse();
  if (g_count == 0 || index < 0) return 'n';
  for (int32_t i = 0; i < g_count; i++)
    if (g_entries[i].end > index) return g_entries[i].letter;
  return 'n';
}

int32_t QvBattleScriptEntries() {
  if (!g_parsed) Parse();
  return g_count;
}

void QvBattleScriptTestReset() {
  g_parsed = 0;
  g_count = 0;
  QvEnvForget(&g_sw);
}
