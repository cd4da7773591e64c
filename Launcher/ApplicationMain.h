// The process's entry, in place of the platform's application main: reads the host's options,
// makes the host (a window, or headless), installs the platform services and runs the
// application with AppDelegate.
#pragma once

namespace nsQV {

// The result is the exit status: 0 after a run (or --help), 2 for options that are wrong, 1 when
// the bundle holds no game, no host can be made or the view gets no GL context, each with a
// message on standard error; a headless run whose screenshot could not be written also gives 1.
int ApplicationMain(int argc, const char* const* argv);

}  // namespace nsQV
