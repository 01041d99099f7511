// Seed writer of the cost-table fuzz target: SNDT images made by the build
// from the small synthetic driver, and a header-only one.
#pragma once

void QvTestSndtSeeds(const char* dir);
