// Seed writers for the fuzz targets that read their input from memory: each
// writes a few small inputs, built with the fixture builders, in the layout
// its target reads, into dir (which exists).
#pragma once

void QvTestAssetContainerSeeds(const char* dir);
void QvTestDialogueTextSeeds(const char* dir);
void QvTestEventScriptSeeds(const char* dir);
void QvTestLzSeeds(const char* dir);
void QvTestRomMemPatchSeeds(const char* dir);
void QvTestSceneBuildSeeds(const char* dir);
void QvTestSheetDecodeSeeds(const char* dir);
void QvTestTablePackSeeds(const char* dir);
void QvTestWalkScriptSeeds(const char* dir);
void QvTestWideDataSeeds(const char* dir);
