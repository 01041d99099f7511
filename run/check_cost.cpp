// The cost checks of the option parse: "--passcost" and "--reloadcost" (the
// master cycles of a location pass or reload from a capture) and
// "--asccensus" (the animation-script census over the ROM).
#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/asc_coverage.h"
#include "data/rom_image.h"
#include "field/wram.h"
#include "oracle/cost/location_load_cost.h"
#include "run/arg_number.h"
#include "run/check_files.h"
#include "run/check_services.h"
#include "run/run_checks.h"

static int Cost(int argc, char** argv, int index, int reload) {
  const char* option = reload ? "--reloadcost" : "--passcost";
  const char* path = QvCheckArg(argc, argv, index + 1);
  int32_t location = QvRunNumber(QvCheckArg(argc, argv, index + 2), 16);
  const char* third = QvCheckArg(argc, argv, index + 3);
  if (!path || !QvCheckArg(argc, argv, index + 2)) {
    printf("%s: needs a work-RAM capture and a location\n", option + 2);
    return 1;
  }
  int32_t c8 = reload && third && strcmp(third, "c8") == 0;
  // The ROM file and the capture are read as far as they go: the cost routine
  // gets the number of ROM bytes and a zero-filled rest of the work RAM.
  std::vector<uint8_t> rom;
  QvCheckReadFile(kQvRomDefaultName, kQvRomDumpSize, &rom, nullptr);
  std::vector<uint8_t> wram;
  if (!QvCheckReadFile(path, long(kQvWramSize), &wram, nullptr)) {
    printf("%s: cannot open %s\n", option + 2, path);
    return 1;
  }
  wram.resize(kQvWramSize, 0);
  const QvCheckServices* s = QvCheckServicesGet();
  QvCostReport report{};
  const uint8_t* r = rom.empty() ? nullptr : rom.data();
  const int32_t romLen = int32_t(rom.size());
  long total = 0;
  if (reload ? s->costReload != nullptr : s->costPass != nullptr) {
    total = reload ? s->costReload(s->user, r, romLen, wram.data(), location, c8, &report)
                   : s->costPass(s->user, r, romLen, wram.data(), location, &report);
  } else {
    // The cost model's own routines take the call when no slot is filled.
    QvCostResult res{};
    const uint32_t loc = location < 0 ? 0xFFFFFFFFu : uint32_t(location);
    total = reload ? QvCostReload(r, romLen, wram.data(), loc, c8, &res) : QvCostPass(r, romLen, wram.data(), loc, &res);
    report = QvCostReport{res.pre, res.pass, res.slot1Run, res.count, res.reason};
  }
  int walked = !(report.reason && *report.reason);
  printf("%s: loc %03X pre %ld pass %ld (slot-1 run %ld, %d drawn) total %ld%s%s\n", option + 2, unsigned(location),
         report.pre, report.pass, report.slot1Run, report.drawn, total, walked ? "" : " -- NOT WALKED: ",
         walked ? "" : report.reason);
  // A refused or unwalked price is no pass.
  return total < 0 ? 1 : 0;
}

int QvCheckPassCost(int argc, char** argv, int index) { return Cost(argc, argv, index, 0); }

int QvCheckReloadCost(int argc, char** argv, int index) { return Cost(argc, argv, index, 1); }

int QvCheckAscCensus(int, char**, int) {
  if (!QvRomLoad(kQvRomDefaultName)) {
    printf("asccensus: no ROM\n");
    return 1;
  }
  // The slot stands in for the census only where a test fills it.
  const QvCheckServices* s = QvCheckServicesGet();
  if (s->ascCensus)
    s->ascCensus(s->user);
  else
    QvAscCensus();
  return 0;
}
