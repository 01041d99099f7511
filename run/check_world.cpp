// "--owop05": the world's exit op $05 on a cleared work RAM, for the two exit
// records that differ in their third byte.
#include <cstdio>
#include <memory>

#include "field/wram.h"
#include "run/check_services.h"
#include "run/run_checks.h"

// Nothing is compared here: the bytes are printed for the reader, and the result is 0 whatever
// they are.
int QvCheckOwOp05(int, char**, int) {
  const QvCheckServices* s = QvCheckServicesGet();
  if (!s->worldExitRequest) return QvCheckNotPorted("--owop05", "QvWorldExitRequest");
  std::unique_ptr<QvWram> w(new (std::nothrow) QvWram{});
  if (!w) return 1;
  static const uint32_t kShown[] = {0x0100, 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0107,
                                    0x0108, 0x0109, 0x027C, 0x04FC, 0x04FD, 0x04FE, 0x04FF};
  // Each round starts from a zeroed image, so nothing the first record wrote can show up in the
  // second listing. The third byte is 0x52 in round 0 and 0x53 in round 1.
  for (int v = 0; v < 2; v++) {
    *w = QvWram{};
    QvWramWrite16(w.get(), 0x7E0100, 0x01F5);
    QvWramWrite16(w.get(), 0x7E00E5, 0x0051);
    QvWramWrite16(w.get(), 0x7E00E9, 0x002A);
    const uint8_t exit[5] = {0x05, 0xF6, uint8_t(0x52 + v), 0x0D, 0x23};
    printf("owop05 v%d: in $0100=01F5 $E5=0051 $E9=002A op=05 F6 %02X 0D 23\n", v, exit[2]);
    s->worldExitRequest(s->user, w.get(), exit);
    for (uint32_t a : kShown) printf("owop05 v%d: $%04X = %02X\n", v, unsigned(a), QvWramRead8(w.get(), 0x7E0000 + a));
  }
  return 0;
}
