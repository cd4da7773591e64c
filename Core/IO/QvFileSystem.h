// The engine's only access to files: whole files read as text or into a stream, and written whole
// from a stream, under three path prefixes. A full path is prefix + name (a null prefix leaves
// the name as it is) and has room for 254 characters; a longer one is refused with a log line.
#pragma once

#include <cstdint>
#include <memory>

#include "Core/IO/QvStream.h"

namespace nsQV {

// Optional loaders that replace the reading of resource files. They receive the name without any
// prefix. The text loader sets size to the bytes it returns, its terminator included.
using QvLoadTextFileFn = std::unique_ptr<char[]> (*)(const char* name, uint32_t& size);
using QvLoadStreamFileFn = bool (*)(const char* name, QvIStream* stream);

extern const char* g_pszResourcePath;     // "" at start
extern const char* g_pszPrivateDataPath;  // "" at start
extern const char* g_pszShaderPath;       // null until set; the shader loader applies it itself
extern QvLoadTextFileFn g_pfnLoadTextFile;
extern QvLoadStreamFileFn g_pfnLoadStreamFile;

class QvFileSystem {
 public:
  // Each setter keeps its own copy (null is kept as null). A pointer from a getter stays valid
  // until that prefix is set again.
  static void SetResourcePath(const char* path);
  static void SetShaderPath(const char* path);
  static void SetPrivateDataPath(const char* path);
  static const char* GetResourcePath();
  static const char* GetShaderPath();
  static const char* GetPrivateDataPath();

  static void SetFileLoader(QvLoadTextFileFn textLoader, QvLoadStreamFileFn streamLoader);

  // The whole resource file and a terminating NUL; size counts the terminator. A missing,
  // unreadable or short file gives null and size 0.
  static std::unique_ptr<char[]> LoadTextFile(const char* name, uint32_t& size);
  static std::unique_ptr<char[]> LoadTextFile(const char* name);

  // The whole file into the stream; true only when every byte was read. A missing or empty file
  // leaves the stream as it was; a short read leaves it empty.
  static bool LoadStreamFile(const char* name, QvIStream* stream);
  static bool LoadPrivateDataFile(const char* name, QvIStream* stream);  // never uses the hook

  // Whether a regular file of that name exists under the private data path, else under the
  // resource path (never through the hook). A null or empty name is none.
  static bool FileExists(const char* name);

  // Writes the stream's bytes to name.tmp beside the target and renames it over the target, so a
  // failed save keeps the old file. True only when the stream had bytes and all were saved.
  static bool SaveStreamFile(const char* name, const QvIStream* stream);
  static bool SavePrivateDataFile(const char* name, const QvIStream* stream);
};

}  // namespace nsQV
