// The sample game's shader sources, for tests that install them in a temporary shader folder.
#pragma once

#include <initializer_list>
#include <string>

#include "TempDir.h"

namespace qvtest {

// The source of samples/RunGame/Shaders/GLES/<name>; empty when there is no such file.
std::string SampleShaderSource(const char* szName);
// Each named sample source written into the folder's "Shaders/GLES/".
void InstallSampleShaders(const TempDir& dir, std::initializer_list<const char*> names);

}  // namespace qvtest
