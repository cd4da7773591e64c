// The process's entry, in place of the platform's application main: reads the host's options,
// makes the host (a window, or headless) with the stats file's observer when one is asked for,
// installs the platform services and runs the application with AppDelegate.
#pragma once

namespace nsQV {

// The result is the exit status: 0 after a run (or --help), 2 for options that are wrong, 1 when
// the bundle holds no game, no host can be made, the stats file cannot be made or the view gets
// no GL context, each with a message on standard error; a headless run whose screenshot could not
// be written, and a run with a frame that failed its GL check or its stats row, also give 1.
int ApplicationMain(int argc, const char* const* argv);

}  // namespace nsQV
