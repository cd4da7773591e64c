/*
 * Lays out a small game folder in a temporary directory, then points the file system's prefixes at
 * it.
 */
#include "ClientBundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Core/IO/QvFileSystem.h"
#include "FontFiles.h"
#include "SampleShaders.h"

namespace qvtest {

void WriteClientBundle(const TempDir& dir, const std::string& strInitScript) {
  dir.MakeDir("RunGame/Shaders/GLES/");
  const std::string strFile = __FILE__;
  // The part before the last "/tests/" is the project root: /p/tests/support/ClientBundle.cpp
  // leads to /p/samples/RunGame/Shaders/GLES.
  const std::filesystem::path shaders = strFile.substr(0, strFile.rfind("/tests/")) + "/samples/RunGame/Shaders/GLES";
  for (const auto& entry : std::filesystem::directory_iterator(shaders)) {
    const std::string strName = entry.path().filename().string();
    // The sample folder supplies just the names; the text comes from SampleShaderSource.
    dir.WriteFile("RunGame/Shaders/GLES/" + strName, SampleShaderSource(strName.c_str()));
  }
  dir.MakeDir("RunGame/Fonts/");
  dir.WriteFile("RunGame/Fonts/MiniHei.TTF", DejaVuSansBytes());
  dir.MakeDir("RunGame/Src/");
  dir.MakeDir("Documents/");
  if (!strInitScript.empty()) dir.WriteFile("RunGame/Src/InitScript.lua", strInitScript);
}

void UseClientBundle(const TempDir& dir) {
  nsQV::QvFileSystem::SetShaderPath("Shaders/GLES/");
  nsQV::QvFileSystem::SetResourcePath((dir / "RunGame/").c_str());
  nsQV::QvFileSystem::SetPrivateDataPath((dir / "Documents/").c_str());
}

}  // namespace qvtest
