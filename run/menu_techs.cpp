// Placeholder until its family lands.
#include "run/menu_shell.h"
#include "run/run_record.h"

void QvMenuTechStep(QvRun*) {}
