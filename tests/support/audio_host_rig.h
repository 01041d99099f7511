// The audio host's test set-up: every process-wide word of the sound side
// put back to its start, and a host on the side a test names, made at once
// from a synthetic container of the six driver blocks and a cost table.
//
//   QvTestAudioRig rig("machine");
//   QvAudioRunFrame(rig.h());
#pragma once

#include <memory>
#include <string>

#include "audio/audio_host.h"
#include "support/host_sound_data.h"
#include "support/temp_files.h"

// The audio output and the host, the CPU timeline, the tape, the upload,
// the APU hooks, the S-DSP, the sound machine, the driver entry's slots, the
// posts, the lock-step checkers and the captures.
void QvTestAudioReset();

struct QvTestAudioHostFree {
  void operator()(QvAudioHost* h) const { QvAudioFree(h); }
};
using QvTestAudioHost = std::unique_ptr<QvAudioHost, QvTestAudioHostFree>;

// A host on the side `mode` names ("ref", "machine", "lockstep"; the
// QV_AUDIO_SPC switch while the rig lives), made after a reset and freed
// before the reset at the end, and a folder for the test's files.
struct QvTestAudioRig {
  QvTestEnv side;
  QvTestSoundAssets assets;
  QvTestDir dir;
  QvTestAudioHost host;
  explicit QvTestAudioRig(const char* mode, const QvTestSoundAssetsPlan& plan = {});
  ~QvTestAudioRig();
  QvTestAudioRig(const QvTestAudioRig&) = delete;
  QvTestAudioRig& operator=(const QvTestAudioRig&) = delete;
  QvAudioHost* h() { return host.get(); }
  std::string File(const char* name) const { return dir.File(name); }
};
