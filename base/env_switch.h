// Environment switches, read once and cached:
//   static QvEnvSwitch sw{"QV_LOCTRACE"};
//   if (QvEnvOn(&sw)) ...
// A switch that must be looked up at every use calls getenv itself and says why.
#pragma once

struct QvEnvSwitch {
  const char* name;
  int state = -1;               // -1 not read yet, 0 unset, 1 set
  const char* value = nullptr;  // the value when set (may be empty)
};

// 1 when the variable is set and not empty.
int QvEnvOn(QvEnvSwitch* sw);
// 1 when the variable is set at all, empty included.
int QvEnvSet(QvEnvSwitch* sw);
// The value, or null when unset.
const char* QvEnvValue(QvEnvSwitch* sw);
// The value read as a decimal integer (leading blanks and a sign allowed, a
// leading zero changes nothing: "010" is 10), or fallback when unset, empty or
// without a leading digit.
long QvEnvLong(QvEnvSwitch* sw, long fallback);
// Forgets the cached value, so the next use reads the environment again.
void QvEnvForget(QvEnvSwitch* sw);
