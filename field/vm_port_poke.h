// The poke ops $4A-$4D as a ported handler: a byte or a word written at a
// 24-bit console address mapped onto the work RAM as the console maps it.
#pragma once

#include "field/vm.h"

// C0/67D7-C0/6829. Claims $4A-$4D; other ops are left (0).
int QvVmPortPokeOps(const QvVmPortCall* call, QvVmPortResult* out);
// Adds the handler to a route table once; 1 when it is there.
int QvVmPortPokeInstall(QvVmRoutes* r);
