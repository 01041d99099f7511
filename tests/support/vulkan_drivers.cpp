/*
 * Opens the Vulkan loader, then each library named by the manifests in two system folders, and
 * drops the handles on purpose so that the mappings stay. A library that fails to open is passed
 * over.
 */
#include "tests/support/vulkan_drivers.h"

#include <dirent.h>
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>

static void Keep(const std::string& library) {
  // RTLD_NODELETE: a later dlclose by the loader leaves the mapping in place.
  dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE);
}

static void KeepManifests(const char* folder) {
  DIR* d = opendir(folder);
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // The length test comes first, since size() - 5 would wrap for a shorter name.
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    std::ifstream in(std::string(folder) + "/" + name);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain text search, not a JSON parser: it takes the quoted text after the key's colon, so
    // "library_path": "libx.so" gives libx.so.
    const size_t key = text.find("\"library_path\"");
    if (key == std::string::npos) continue;
    const size_t open = text.find('"', text.find(':', key) + 1);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) continue;
    Keep(text.substr(open + 1, close - open - 1));
  }
  closedir(d);
}

void QvTestVulkanDriversKeep() {
  static bool done = false;
  if (done) return;
  done = true;
  Keep("libvulkan.so.1");
  KeepManifests("/usr/share/vulkan/icd.d");
  KeepManifests("/etc/vulkan/icd.d");
}
