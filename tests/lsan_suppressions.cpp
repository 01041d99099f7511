// LeakSanitizer's suppressions, built into every test program: only
// libraries that leak on their own. libdbus keeps a buffer that SDL's video
// (under an X server) never frees, because nothing calls dbus_shutdown. The
// Vulkan loader and its drivers keep a few allocations past the instance's
// end (the Vulkan tests keep them mapped so that these names apply).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libvulkan\n";
}
