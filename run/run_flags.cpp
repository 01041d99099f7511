/*
 * Holds two flags, both 0 until set; the setters store any nonzero value as 1.
 */
#include "run/run_flags.h"

static int g_paced = 0;
static int g_frameTiming = 0;

int QvRunPaced() { return g_paced; }
void QvRunPacedSet(int on) { g_paced = on ? 1 : 0; }
int QvRunFrameTiming() { return g_frameTiming; }
void QvRunFrameTimingSet(int on) { g_frameTiming = on ? 1 : 0; }
