/*
 * Hosts a sound machine whose hardware operations find the rig again through the context pointer,
 * log accesses and answer from the rig's own arrays. Run calls a driver routine, and the idle
 * operation or a read past the limit jumps back into it. Lines then picks the logged accesses a
 * test wants to compare.
 */
#include "support/sound_driver_main_rig.h"

#include <cstdio>
#include <cstdlib>

#include "audio/sound_machine.h"

static QvSndMainRig* Self(void* c) { return static_cast<QvSndMainRig*>(c); }

static void Say(QvSndMainRig* r, const char* fmt, unsigned a, unsigned b = 0) {
  char line[32];
  std::snprintf(line, sizeof line, fmt, a, b);
  r->log.push_back(line);
}

QvSndMainRig::QvSndMainRig() {
  m = static_cast<QvSoundMachine*>(std::calloc(1, sizeof(QvSoundMachine)));
  m->budget = ~uint64_t(0);
  m->restartPoint = &out;
  m->ops.context = this;
  m->ops.dspWrite = [](void* c, uint8_t reg, uint8_t v) {
    Say(Self(c), "D %02X %02X", reg, v);
    // The log keeps the full register number while storage folds it to 7 bits, so a write to $AC
    // lands in dspRegs[$2C].
    Self(c)->dspRegs[reg & 0x7F] = v;
  };
  m->ops.dspRead = [](void* c, uint8_t reg) -> uint8_t {
    if (Self(c)->logReads) Say(Self(c), "d %02X", reg);
    return Self(c)->dspRegs[reg & 0x7F];
  };
  m->ops.portRead = [](void* c, int port) -> uint8_t {
    QvSndMainRig* r = Self(c);
    // Port and timer reads share one count that Run does not reset, so several runs on one rig
    // spend the same limit.
    if (++r->reads > r->readLimit) std::longjmp(r->out, kStuck);
    // Comes before the log line and the answer, so the hook can still change in[] for this read.
    if (r->beforeRead) r->beforeRead(*r, port & 3);
    if (r->logReads) Say(r, "p%u", unsigned(port & 3));
    return r->in[port & 3];
  };
  m->ops.portWrite = [](void* c, int port, uint8_t v) {
    QvSndMainRig* r = Self(c);
    Say(r, "P%u %02X", unsigned(port & 3), v);
    if (r->console) r->console(*r, port & 3, v);
  };
  m->ops.timerRead = [](void* c, int t) -> uint8_t {
    QvSndMainRig* r = Self(c);
    if (++r->reads > r->readLimit) std::longjmp(r->out, kStuck);
    if (r->logReads) Say(r, "t%u", unsigned(t));
    std::vector<uint8_t>& q = r->timer[t];
    if (q.empty()) return 0;
    const uint8_t v = q.front();
    q.erase(q.begin());
    return v;
  };
  m->ops.controlWrite = [](void* c, uint8_t reg, uint8_t v) {
    QvSndMainRig* r = Self(c);
    Say(r, "C %02X %02X", reg, v);
    // Clearing input ports as the hardware does.
    if (reg == 0xF1 && (v & 0x10)) r->in[0] = r->in[1] = 0;
    if (reg == 0xF1 && (v & 0x20)) r->in[2] = r->in[3] = 0;
  };
  m->ops.ramWrite = [](void* c, uint16_t a, uint8_t v) { Say(Self(c), "W %04X %02X", a, v); };
  m->ops.idle = [](void* c) { std::longjmp(Self(c)->out, kIdle); };
}

QvSndMainRig::~QvSndMainRig() { std::free(m); }

// setjmp gives 0 on the direct call and the jump's code when an operation leaves fn. The jump
// needs this frame still active, so routines that may jump belong inside Run, and fn must hold no
// objects whose destructors would be skipped.
int QvSndMainRig::Run(const std::function<void()>& fn) {
  const int code = setjmp(out);
  if (code != 0) return code;
  fn();
  return 0;
}

std::vector<std::string> QvSndMainRig::Lines(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const std::string& l : log)
    if (l.compare(0, prefix.size(), prefix) == 0) lines.push_back(l);
  return lines;
}

uint16_t QvSndMainRig::Word(uint16_t a) const { return uint16_t(m->ram[a] | (m->ram[uint16_t(a + 1)] << 8)); }

void QvSndMainRig::PutWord(uint16_t a, uint16_t v) {
  m->ram[a] = uint8_t(v);
  m->ram[uint16_t(a + 1)] = uint8_t(v >> 8);
}
