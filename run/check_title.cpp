// The title scene machine's checks ("--seqstage", "--seqtimeline",
// "--seqhdma"). Their arguments and inputs are taken here; the scene machine
// itself is not built, so a check that would start it ends as not ported.
#include <cstdio>
#include <vector>

#include "run/arg_number.h"
#include "run/check_files.h"
#include "run/run_checks.h"

int QvCheckSeqStage(int argc, char** argv, int index) { return QvRunCheckStandIn(kQvRunCheckSeqStage, argc, argv, index); }

int QvCheckSeqTimeline(int argc, char** argv, int index) {
  int32_t count = QvCheckArgGiven(argc, argv, index + 2) ? QvRunNumber(argv[index + 2], 10) : 5;
  // No runs asked for: nothing to start, nothing printed.
  if (count <= 0) return 0;
  return QvRunCheckStandIn(kQvRunCheckSeqTimeline, argc, argv, index);
}

int QvCheckSeqHdma(int argc, char** argv, int index) {
  const char* path = QvCheckArgGiven(argc, argv, index + 1) ? argv[index + 1] : "";
  std::vector<uint8_t> memory;
  long size = 0;
  if (!QvCheckReadFile(path, 65536, &memory, &size)) {
    printf("seqhdma: cannot open %s\n", path);
    return 1;
  }
  if (size != 65536) {
    printf("seqhdma: %s is %u bytes, need 65536\n", path, unsigned(size));
    return 1;
  }
  return QvRunCheckStandIn(kQvRunCheckSeqHdma, argc, argv, index);
}
