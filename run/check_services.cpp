/*
 * Holds one program-wide copy of the slots: the caller's struct may go once it is set, but what
 * user points to must outlive the checks.
 */
#include "run/check_services.h"

#include "base/note.h"

static QvCheckServices g_services;

void QvCheckServicesSet(const QvCheckServices* services) { g_services = services ? *services : QvCheckServices{}; }

const QvCheckServices* QvCheckServicesGet() { return &g_services; }

int QvCheckNotPorted(const char* option, const char* routine) {
  QvNote("[run] check %s NOT PORTED: %s\n", option ? option : "?", routine ? routine : "?");
  return 1;
}

void QvCheckServicesTestReset() { g_services = QvCheckServices{}; }
