#include "base/env_switch.h"

#include <cstdlib>

static void Read(QvEnvSwitch* sw) {
  if (sw->state >= 0) return;
  sw->value = getenv(sw->name);
  sw->state = sw->value ? 1 : 0;
}

int QvEnvOn(QvEnvSwitch* sw) {
  Read(sw);
  return sw->state == 1 && sw->value[0] != '\0';
}

int QvEnvSet(QvEnvSwitch* sw) {
  Read(sw);
  return sw->state == 1;
}

const char* QvEnvValue(QvEnvSwitch* sw) {
  Read(sw);
  return sw->state == 1 ? sw->value : nullptr;
}

long QvEnvLong(QvEnvSwitch* sw, long fallback) {
  const char* v = QvEnvValue(sw);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  // Decimal, as every number a switch or an option takes ("010" is ten, not
  // eight); the switches that take hexadecimal read their own text.
  long n = strtol(v, &end, 10);
  return end == v ? fallback : n;
}

void QvEnvForget(QvEnvSwitch* sw) {
  sw->state = -1;
  sw->value = nullptr;
}
