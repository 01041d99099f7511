/*
 * Brackets an audio host with resets of the sound side's process-wide state, so one test's
 * leftovers do not reach the next.
 */
#include "tests/support/audio_host_rig.h"

#include "audio/apu_tape.h"
#include "audio/audio_output.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snd_lockstep.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/sound_captures.h"
#include "audio/sound_driver_entry.h"
#include "audio/sound_machine.h"
#include "audio/sound_post.h"

void QvTestAudioReset() {
  QvAudioOutputTestReset();
  QvAudioHostTestReset();
  QvAudioTimelineTestReset();
  QvApuTapeTestReset();
  QvAudioUploadTestReset();
  QvSnesApuHooksTestReset();
  QvSnesDspTestReset();
  QvSoundMachineTestReset();
  QvSndDrvEntryTestReset();
  QvSoundPostTestReset();
  QvSndLockstepTestReset();
  QvSoundCapturesTestReset();
}

// The reset comes after the switch is set and before the container is made.
QvTestAudioRig::QvTestAudioRig(const char* mode, const QvTestSoundAssetsPlan& plan)
    : side("QV_AUDIO_SPC", mode), assets((QvTestAudioReset(), plan)) {
  host.reset(QvAudioCreateInstant(nullptr, 0, &assets.container));
}

QvTestAudioRig::~QvTestAudioRig() {
  // The host is freed by hand because members are destroyed only after this body; left to its own
  // destructor, it would outlive the reset below.
  host.reset();
  QvTestAudioReset();
}
