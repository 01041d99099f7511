#include "run/run_checks.h"

#include "base/note.h"

namespace {
struct CheckSlot {
  QvRunCheckFn fn;
  void* user;
};
}  // namespace

static const char* const kOptions[kQvRunCheckCount] = {
    "--menucost",  "--passcost", "--reloadcost", "--asccensus", "--sramcheck",   "--loadcheck",
    "--seqstage",  "--owop05",   "--wipecall",   "--owwincall", "--owwinmask",   "--wipemask",
    "--seqhdma",   "--seqtimeline", "--wingradtest", "--techtest", "--equiptest", "--itemtest",
};

typedef int (*BuiltCheck)(int argc, char** argv, int index);

static const BuiltCheck kBuilt[kQvRunCheckCount] = {
    QvCheckMenuCost, QvCheckPassCost,  QvCheckReloadCost,  QvCheckAscCensus, QvCheckSram,     QvCheckLoad,
    QvCheckSeqStage, QvCheckOwOp05,    QvCheckWipeCall,    QvCheckOwWinCall, QvCheckOwWinMask, QvCheckWipeMask,
    QvCheckSeqHdma,  QvCheckSeqTimeline, QvCheckWinGrad,   QvCheckTech,      QvCheckEquip,    QvCheckItem,
};

static CheckSlot g_slots[kQvRunCheckCount];

static int InTable(int check) { return check >= 0 && check < kQvRunCheckCount; }

void QvRunCheckSet(int check, QvRunCheckFn fn, void* user) {
  if (!InTable(check)) return;
  // A null fn drops user too, which leaves the slot as it was at start.
  g_slots[check] = CheckSlot{fn, fn ? user : nullptr};
}

void QvRunChecksReset() {
  for (CheckSlot& s : g_slots) s = CheckSlot{};
}

const char* QvRunCheckOption(int check) { return InTable(check) ? kOptions[check] : nullptr; }

// A check whose routine is not here yet: it must not pass.
int QvRunCheckStandIn(int check, int argc, char** argv, int index) {
  // The option as typed wins; the table's name serves when index lies outside argv, and "?" when
  // check is outside the table too.
  const char* option = argv && index >= 0 && index < argc && argv[index] ? argv[index] : QvRunCheckOption(check);
  QvNote("[run] check %s NOT PORTED: the check does not run\n", option ? option : "?");
  return 1;
}

int QvRunCheckRun(int check, int argc, char** argv, int index) {
  if (InTable(check) && g_slots[check].fn) return g_slots[check].fn(g_slots[check].user, argc, argv, index);
  if (InTable(check) && kBuilt[check]) return kBuilt[check](argc, argv, index);
  return QvRunCheckStandIn(check, argc, argv, index);
}
