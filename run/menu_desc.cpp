// Placeholder until its family lands.
#include "run/menu_shell.h"
#include "run/run_record.h"

void QvMenuDescStart(QvRun*, int32_t, int32_t, int32_t, int32_t) {}
void QvMenuDescAdvance(QvRun*) {}
