// The entry of every test program: the environment the engine's tests run in, then GoogleTest.
// Set here rather than through ctest, so a test binary run by hand behaves the same.
#include <gtest/gtest.h>

#include <cstdlib>

// Leaks and races inside system libraries that the engine does not own: Mesa's drivers,
// OpenAL Soft, SDL. The driver is not built with the thread sanitizer, so the ordering its own
// threads rely on is invisible to it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:swrast_dri\n"
         "leak:libglapi\n"
         "leak:libopenal\n"
         "leak:libSDL2\n"
         "leak:libdbus\n"
         "leak:libfontconfig\n";
}
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);  // sound tests need no audio device
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // nor do music tests
  setenv("EGL_PLATFORM", "surfaceless", 0);
  setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);  // Mesa's ES 2, not its newest ES
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
