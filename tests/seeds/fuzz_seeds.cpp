// Writes the fuzz targets' seed corpora: qv_fuzz_seeds <root> makes
// <root>/<target>/ for every target of the table and fills it with that
// target's seeds, all made by the fixture builders.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "seeds/file_seeds.h"
#include "seeds/memory_seeds.h"
#include "seeds/reader_seeds.h"
#include "seeds/sndt_seeds.h"
#include "seeds/sound_state_seeds.h"
#include "seeds/world_seeds.h"
#include "support/fuzz_seeds_rom.h"
#include "support/state_file_seeds.h"

namespace {

// Pairs a target's name with the function that fills its corpus. The name becomes one directory
// component under the root, so it must hold no slash and be unique in the table, or two writers
// would share a directory.
struct SeedWriter {
  const char* target;
  void (*write)(const char* dir);
};

const SeedWriter kWriters[] = {
    {"qv_asset_file_fuzz", QvTestAssetFileSeeds},
    {"qv_table_file_fuzz", QvTestTableFileSeeds},
    {"qv_rom_file_fuzz", QvTestRomFileSeeds},
    {"qv_state_file_fuzz", QvTestStateFileSeeds},
    {"qv_rom_location_fuzz", QvTestSeedsRomLocation},
    {"qv_rom_view_fuzz", QvTestSeedsRomView},
    {"qv_location_run_fuzz", QvTestSeedsLocationRun},
    {"qv_asset_container_fuzz", QvTestAssetContainerSeeds},
    {"qv_dialogue_text_fuzz", QvTestDialogueTextSeeds},
    {"qv_event_script_fuzz", QvTestEventScriptSeeds},
    {"qv_lz_fuzz", QvTestLzSeeds},
    {"qv_rom_mempatch_fuzz", QvTestRomMemPatchSeeds},
    {"qv_scene_build_fuzz", QvTestSceneBuildSeeds},
    {"qv_sndt_fuzz", QvTestSndtSeeds},
    {"qv_sound_state_fuzz", QvTestSoundStateSeeds},
    {"qv_sheet_decode_fuzz", QvTestSheetDecodeSeeds},
    {"qv_table_pack_fuzz", QvTestTablePackSeeds},
    {"qv_walk_script_fuzz", QvTestWalkScriptSeeds},
    {"qv_wide_data_fuzz", QvTestWideDataSeeds},
    {"qv_settings_file_fuzz", QvTestSettingsFileSeeds},
    {"qv_sound_records_fuzz", QvTestSoundRecordsSeeds},
    {"qv_naming_assets_fuzz", QvTestNamingAssetsSeeds},
    {"qv_field_sprites_fuzz", QvTestFieldSpritesSeeds},
    {"qv_text_assets_fuzz", QvTestTextAssetsSeeds},
    {"qv_start_capture_fuzz", QvTestStartCaptureSeeds},
    {"qv_walk_input_fuzz", QvTestWalkInputSeeds},
    {"qv_debug_tapes_fuzz", QvTestDebugTapesSeeds},
    {"qv_world_blob_fuzz", QvTestWorldBlobSeeds},
};

// A directory that is already there counts as made, so a second run over the same root works.
// errno is read only after mkdir has failed, and only the last path component is created.
bool MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: qv_fuzz_seeds <corpus root>\n");
    return 2;
  }
  const std::string root = argv[1];
  // The root comes first because mkdir makes no parents, and each target directory below needs it.
  if (!MakeDir(root)) {
    fprintf(stderr, "qv_fuzz_seeds: cannot make %s\n", root.c_str());
    return 1;
  }
  for (const SeedWriter& w : kWriters) {
    const std::string dir = root + "/" + w.target;
    // The first failure ends the run with status 1 and leaves the corpora already written in
    // place.
    if (!MakeDir(dir)) {
      fprintf(stderr, "qv_fuzz_seeds: cannot make %s\n", dir.c_str());
      return 1;
    }
    // The directory exists by now, which the writers rely on, and dir outlives the call, so the
    // pointer stays valid throughout it.
    w.write(dir.c_str());
  }
  return 0;
}
