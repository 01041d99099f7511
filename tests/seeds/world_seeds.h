// Seed writer for the world blob's fuzz target: world blobs of each format
// made with the blob writer, at their least size, with exits, with an object
// table that holds the exit scan and the leader, and with an optional block
// one byte short. Written into dir (which exists).
#pragma once

void QvTestWorldBlobSeeds(const char* dir);
