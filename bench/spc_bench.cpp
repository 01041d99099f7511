// SPC700 speed: emulated cycles a second of a loop of mixed instructions over
// a plain 64 KB bus, against the bus alone (the same callbacks, as many calls
// of each kind, from a plain loop). The real-time factor is against the
// chip's 1,024,000 cycles a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "audio/snes_spc.h"

namespace {

constexpr double kCyclesPerSecond = 1024000.0;

struct Bus {
  uint8_t mem[65536];
  int64_t reads, writes, idles;
};

uint8_t BusRead(void* owner, uint16_t address) {
  auto* bus = static_cast<Bus*>(owner);
  bus->reads++;
  return bus->mem[address];
}

void BusWrite(void* owner, uint16_t address, uint8_t value) {
  auto* bus = static_cast<Bus*>(owner);
  bus->writes++;
  bus->mem[address] = value;
}

// A stopped cycle is one cycle like any other.
void BusIdle(void* owner, int /*waiting*/) {
  auto* bus = static_cast<Bus*>(owner);
  bus->idles++;
}

int64_t Cycles(const Bus& bus) { return bus.reads + bus.writes + bus.idles; }

// Loads, ALU, stores, a word add, a multiply, stack traffic, an indirect
// load and a counted branch back to the start.
const uint8_t kLoop[] = {
    0xE8, 0x12,        // MOV A,#$12
    0x84, 0x40,        // ADC A,$40
    0xC4, 0x41,        // MOV $41,A
    0x3D,              // INC X
    0xF7, 0x50,        // MOV A,[$50]+Y
    0x68, 0x80,        // CMP A,#$80
    0xCF,              // MUL YA
    0x7A, 0x40,        // ADDW YA,$40
    0xAF,              // MOV (X)+,A
    0x2D,              // PUSH A
    0xAE,              // POP A
    0x0B, 0x42,        // ASL $42
    0x6E, 0x43, 0xEA,  // DBNZ $43,$0200
    0x5F, 0x00, 0x02,  // JMP $0200
};

void Prepare(Bus& bus) {
  memset(&bus, 0, sizeof bus);
  memcpy(bus.mem + 0x0200, kLoop, sizeof kLoop);
  bus.mem[0x0050] = 0x00;
  bus.mem[0x0051] = 0x30;
}

void BM_SpcMixedLoop(benchmark::State& state) {
  static Bus bus;
  Prepare(bus);
  QvSnesSpc* spc = QvSnesSpcCreate(&bus, BusRead, BusWrite, BusIdle);
  QvSnesSpcReset(spc, 1);
  bus.mem[0xFFFE] = 0x00;
  bus.mem[0xFFFF] = 0x02;
  QvSnesSpcStep(spc);
  const int64_t start = Cycles(bus);
  for (auto _ : state) {
    const int64_t end = Cycles(bus) + int64_t(kCyclesPerSecond);
    while (Cycles(bus) < end) QvSnesSpcStep(spc);
  }
  const double cycles = double(Cycles(bus) - start);
  state.counters["cycles_per_second"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] = benchmark::Counter(cycles / kCyclesPerSecond, benchmark::Counter::kIsRate);
  QvSnesSpcFree(spc);
}

// The bus alone: the mix of reads, writes and idle cycles of one emulated
// second of the loop above, called through the same function pointers.
void BM_BusAlone(benchmark::State& state) {
  static Bus bus;
  Prepare(bus);
  QvSnesSpc* spc = QvSnesSpcCreate(&bus, BusRead, BusWrite, BusIdle);
  QvSnesSpcReset(spc, 1);
  bus.mem[0xFFFF] = 0x02;
  while (Cycles(bus) < int64_t(kCyclesPerSecond)) QvSnesSpcStep(spc);
  const int64_t reads = bus.reads, writes = bus.writes, idles = bus.idles;
  // Called through the record, as the core calls them; the volatile hop keeps
  // the compiler from binding the calls to the functions.
  QvSnesSpc* volatile held = spc;
  QvSnesSpc* s = held;
  const int64_t start = Cycles(bus);
  for (auto _ : state) {
    uint16_t address = 0x0200;
    uint8_t sum = 0;
    for (int64_t k = 0; k < reads; ++k) sum = uint8_t(sum + s->read(s->owner, address++));
    for (int64_t k = 0; k < writes; ++k) s->write(s->owner, uint16_t(0x0040 + (k & 0xFF)), sum);
    for (int64_t k = 0; k < idles; ++k) s->idle(s->owner, 0);
    benchmark::DoNotOptimize(sum);
  }
  const double cycles = double(Cycles(bus) - start);
  state.counters["cycles_per_second"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] = benchmark::Counter(cycles / kCyclesPerSecond, benchmark::Counter::kIsRate);
  QvSnesSpcFree(spc);
}

}  // namespace

BENCHMARK(BM_SpcMixedLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusAlone)->Unit(benchmark::kMillisecond);
