// A run record over a bare field state for the text box host, the A button
// and the doors and chests: a field state of its own image (no script ops),
// an asset container with the dialogue strings of the test (kind 9) and a
// made-up text font whose glyphs are all 8 pixels wide. Nothing in it comes
// from the game.
//
//   QvTestTextBoxRig rig({{"Hello\nthere"}});   // table 0: one string
//   rig.Open(0, 0);                            // the script asks for it
//   QvRunTextBoxFrame(rig.run.get(), &rig.loop);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "run/frame_loop.h"
#include "run/run_record.h"

struct QvTestTextBoxRig {
  // tables[t][i]: string i of table t (UTF-8).
  explicit QvTestTextBoxRig(const std::vector<std::vector<std::string>>& tables = {});
  ~QvTestTextBoxRig();
  QvTestTextBoxRig(const QvTestTextBoxRig&) = delete;
  QvTestTextBoxRig& operator=(const QvTestTextBoxRig&) = delete;

  // The script's box: up with table and index, op and choice as given.
  void Open(int32_t table, int32_t index, int32_t op = 0, int choice = 0);
  void Close();  // the box is no longer requested
  uint8_t Ram(uint32_t addr) const;
  void Poke(uint32_t addr, uint8_t v);

  std::unique_ptr<QvRun> run;
  QvFrameLoop loop{};
  QvAssetContainer assets{};
  QvFieldState* state = nullptr;
  QvFieldScene scene{};
  std::vector<uint8_t> font;
};

// Resets the process-wide state the three run families and their field
// callees keep (switch reads, hooks, chest message, door request).
void QvTestTextBoxReset();
