// The animation-script op dispatch: the op tables' rows laid out by op byte.
#include "battle/asc_ops.h"

#include <cstdio>
#include <initializer_list>

namespace {

using Run = int32_t (*)(QvBattleContext*, QvAscOp*);

// Slots no row covers stay null, which QvAscOpExec takes as inert. The motion table is laid out
// second, so it would win an op byte both tables hold.
struct Index {
  Run by[256];
  Index() : by{} {
    for (const QvAscOpRow* table : {kQvAscStateOps, kQvAscMotionOps})
      for (const QvAscOpRow* r = table; r->run; r++)
        for (int32_t op = r->first; op <= r->last; op++) by[op] = r->run;
  }
};

const Index& Rows() {
  // Filled on the first call and only read after that.
  static const Index index;
  return index;
}

}  // namespace

int32_t QvAscOpExec(QvBattleContext* ctx, QvAscOp* op) {
  if (!ctx || !ctx->wram || !op) return kQvAscAdvance;
  if (Run run = Rows().by[op->op & 0xFF]) return run(ctx, op);
  if (op->trace)
    fprintf(stderr, "asc f%d rel=%d t%d op %02X has no case (inert, len %d)\n", ctx->frame, op->rel, op->t, op->op,
            op->length);
  return kQvAscAdvance;
}
