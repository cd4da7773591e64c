/*
 * Turns a name into a path under the resource or private data prefix and reads or writes that file
 * whole; the shader prefix is only stored. Loads check the opened file's type and length before
 * they touch the caller's stream. Prefixes and loader hooks are process-wide and looked up on each
 * call, so a change affects the next one. The hooks replace resource loads only, with no fallback
 * to disk when a hook fails.
 */
#include "Core/IO/QvFileSystem.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "Core/Base/QvLog.h"

namespace nsQV {

const char* g_pszResourcePath = "";
const char* g_pszPrivateDataPath = "";
const char* g_pszShaderPath = nullptr;
QvLoadTextFileFn g_pfnLoadTextFile = nullptr;
QvLoadStreamFileFn g_pfnLoadStreamFile = nullptr;

namespace {
constexpr size_t kPathRoom = 255;  // 254 characters and the terminator

std::string s_resourceCopy, s_privateDataCopy, s_shaderCopy;

void SetPrefix(const char*& prefix, std::string& copy, const char* path) {
  if (path == nullptr) {
    prefix = nullptr;
    return;
  }
  std::string text(path);  // path may be the current copy
  // The old characters now live in text until the return, so path may point at them, and pointers
  // handed out earlier are no longer valid.
  copy.swap(text);
  prefix = copy.c_str();
}

// Fills path with prefix + name; refuses (with a log line) a name that is null or too long.
bool FullPath(const char* prefix, const char* name, char (&path)[kPathRoom]) {
  if (name == nullptr) return false;
  if (prefix == nullptr) prefix = "";
  // snprintf returns the length the whole text needs, without the terminator: 200 + 54 characters
  // fit, 200 + 55 are refused rather than cut.
  const int length = std::snprintf(path, kPathRoom, "%s%s", prefix, name);
  if (length < 0 || size_t(length) >= kPathRoom) {
    WriteLog("CoreError", "File path too long [%s%s]", prefix, name);
    return false;
  }
  return true;
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens a regular file for reading and gives its length. Directories and files too large for a
// stream's 32-bit size are refused.
File OpenForRead(const char* path, uint32_t& length) {
  File file(std::fopen(path, "rb"));
  if (!file) return nullptr;
  // fopen can succeed on a directory, hence the type check; asking the open handle keeps type and
  // size those of the file being read, even if the path is replaced meanwhile.
  struct stat info;
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) ||
      uint64_t(info.st_size) >= UINT32_MAX)
    return nullptr;
  // UINT32_MAX itself was refused, so length + 1 in LoadTextFile still fits 32 bits.
  length = uint32_t(info.st_size);
  return file;
}

bool LoadInto(const char* prefix, const char* name, QvIStream* stream) {
  char path[kPathRoom];
  uint32_t length = 0;
  if (stream == nullptr || !FullPath(prefix, name, path)) return false;
  File file = OpenForRead(path, length);
  if (!file || length == 0) return false;
  stream->Resize(length);
  if (std::fread(stream->GetData(0), 1, length, file.get()) == length) return true;
  stream->ReleaseData();
  return false;
}

bool IsRegularFile(const char* prefix, const char* name) {
  char path[kPathRoom];
  struct stat info;
  return FullPath(prefix, name, path) && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool Save(const char* prefix, const char* name, const QvIStream* stream) {
  char path[kPathRoom];
  if (stream == nullptr || !FullPath(prefix, name, path)) return false;
  // In the target's own folder, so the rename stays within one file system. The suffix may take
  // the path past kPathRoom, which a std::string allows.
  const std::string temporary = std::string(path) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    WriteLog("CoreError", "Cann't open file [%s]", path);
    return false;
  }
  const uint32_t size = stream->GetSize();
  const bool written = size == 0 || std::fwrite(stream->GetData(0), 1, size, file) == size;
  // Closing flushes buffered bytes, so a full disk may show only here; it runs after a failed
  // write too, so the handle is not leaked.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path) != 0) {  // the target cannot be replaced, as a folder
    WriteLog("CoreError", "Cann't open file [%s]", path);
    std::remove(temporary.c_str());
    return false;
  }
  // An empty stream gets here as well: the target has become an empty file, yet the result is
  // false.
  return size != 0;
}
}  // namespace

void QvFileSystem::SetResourcePath(const char* path) { SetPrefix(g_pszResourcePath, s_resourceCopy, path); }
void QvFileSystem::SetShaderPath(const char* path) { SetPrefix(g_pszShaderPath, s_shaderCopy, path); }
void QvFileSystem::SetPrivateDataPath(const char* path) {
  SetPrefix(g_pszPrivateDataPath, s_privateDataCopy, path);
}
const char* QvFileSystem::GetResourcePath() { return g_pszResourcePath; }
const char* QvFileSystem::GetShaderPath() { return g_pszShaderPath; }
const char* QvFileSystem::GetPrivateDataPath() { return g_pszPrivateDataPath; }

void QvFileSystem::SetFileLoader(QvLoadTextFileFn textLoader, QvLoadStreamFileFn streamLoader) {
  g_pfnLoadTextFile = textLoader;
  g_pfnLoadStreamFile = streamLoader;
}

std::unique_ptr<char[]> QvFileSystem::LoadTextFile(const char* name, uint32_t& size) {
  size = 0;
  if (g_pfnLoadTextFile != nullptr) return g_pfnLoadTextFile(name, size);
  char path[kPathRoom];
  uint32_t length = 0;
  if (!FullPath(g_pszResourcePath, name, path)) return nullptr;
  File file = OpenForRead(path, length);
  if (!file) return nullptr;
  std::unique_ptr<char[]> text(new char[size_t(length) + 1]);
  if (std::fread(text.get(), 1, length, file.get()) != length) return nullptr;
  text[length] = '\0';
  // A 10-byte file gives 11. An empty file succeeds with "" and size 1, whereas LoadInto refuses
  // it.
  size = length + 1;
  return text;
}

std::unique_ptr<char[]> QvFileSystem::LoadTextFile(const char* name) {
  uint32_t size;
  return LoadTextFile(name, size);
}

bool QvFileSystem::LoadStreamFile(const char* name, QvIStream* stream) {
  if (g_pfnLoadStreamFile != nullptr) return g_pfnLoadStreamFile(name, stream);
  return LoadInto(g_pszResourcePath, name, stream);
}

bool QvFileSystem::LoadPrivateDataFile(const char* name, QvIStream* stream) {
  return LoadInto(g_pszPrivateDataPath, name, stream);
}

bool QvFileSystem::FileExists(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  // True does not tell which prefix matched, and the built-in LoadStreamFile looks only under the
  // resource one.
  return IsRegularFile(g_pszPrivateDataPath, name) || IsRegularFile(g_pszResourcePath, name);
}

bool QvFileSystem::SaveStreamFile(const char* name, const QvIStream* stream) {
  return Save(g_pszResourcePath, name, stream);
}

bool QvFileSystem::SavePrivateDataFile(const char* name, const QvIStream* stream) {
  return Save(g_pszPrivateDataPath, name, stream);
}

}  // namespace nsQV
