// Seed writers for the fuzz targets of the readers of outside files and
// records: the settings file, the container's sound, naming, sprite and text
// records, the start's flag file and capture, the walk file and pipe, and the
// debug tapes. Each writes a few inputs, made with the fixture builders (and,
// for the settings file, the program's own writer), into dir (which exists).
#pragma once

void QvTestSettingsFileSeeds(const char* dir);
void QvTestSoundRecordsSeeds(const char* dir);
void QvTestNamingAssetsSeeds(const char* dir);
void QvTestFieldSpritesSeeds(const char* dir);
void QvTestTextAssetsSeeds(const char* dir);
void QvTestStartCaptureSeeds(const char* dir);
void QvTestWalkInputSeeds(const char* dir);
void QvTestDebugTapesSeeds(const char* dir);
