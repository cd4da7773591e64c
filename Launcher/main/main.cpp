/*
 * Passes the arguments to ApplicationMain and returns its result as exit status.
 */
#include "Launcher/ApplicationMain.h"

int main(int argc, char** argv) { return nsQV::ApplicationMain(argc, argv); }
