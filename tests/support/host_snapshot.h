// For the host-operation tests: a copy of a field state's record, its script
// copy and its work-RAM image, to show that an operation given a bad object
// wrote nothing, and the object indices that name no object of a state.
#pragma once

#include <cstdint>
#include <vector>

struct QvFieldState;

struct QvTestStateSnapshot {
  std::vector<uint8_t> record;
  std::vector<uint8_t> script;
  std::vector<uint8_t> wram;
  explicit QvTestStateSnapshot(const QvFieldState* s);
  // 1 when the state still holds exactly the copied bytes.
  bool Same(const QvFieldState* s) const;
};

// -1, count, 64, 1000 and INT32_MIN.
std::vector<int> QvTestBadObjects(int count);
