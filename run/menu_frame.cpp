// Placeholder until its family lands.
#include "run/menu_shell.h"
#include "run/run_record.h"

int QvRunMenuFrame(QvRun*, QvFrameLoop*) { return 0; }
void QvRunMenuPresent(QvRun*) {}
void QvMenuScreenOpen(QvRun*) {}
void QvRunMenuClose(QvRun* run, QvFrameLoop*) { run->menu.state = 0; QvMenuBufReset(); }
void QvMenuScreenStep(QvRun*) {}
