// The file system's loaders and savers on a temporary file whose name length the input picks,
// around the limit of 254 characters a full path may have. A file loads whole or not at all:
// the stream and the text then hold exactly its bytes (the text one NUL more), a refused load
// leaves a stream as it was and a file reader empty; what a stream or a file writer saves reads
// back as the same bytes, with no temporary file left beside it, and nothing to save makes no
// file.
//
// Input: the name length (1 to 200), then the file's bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/IO/QvFileSystem.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

constexpr size_t kMaxPath = 254;
std::string g_Folder;
std::string g_Prefix;  // a folder deep enough that the names reach the limit

void Remove(const std::string& path) { ::unlink(path.c_str()); }

void Put(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  QV_ASSERT(file != nullptr);
  QV_ASSERT(std::fwrite(data, 1, size, file) == size);
  QV_ASSERT(std::fclose(file) == 0);
}

// The file's bytes, or false when it is not there.
bool Get(const std::string& path, Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) != 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  return true;
}

bool Holds(const QvIStream& stream, const uint8_t* data, size_t size) {
  return stream.GetSize() == size && (size == 0 || std::memcmp(stream.GetData(0), data, size) == 0);
}

// Saved through the saver into name: true when it should have been, checked against the bytes.
void CheckSaved(const std::string& name, bool saved, const uint8_t* data, size_t size) {
  const std::string path = g_Prefix + name;
  const bool expected = path.size() <= kMaxPath && size != 0;
  QV_ASSERT(saved == expected);
  Bytes back;
  QV_ASSERT(!Get(path + ".tmp", back));
  // Nothing saved leaves nothing there: these names are new.
  if (!expected) {
    QV_ASSERT(!Get(path, back));
    return;
  }
  QV_ASSERT(Get(path, back) && back.size() == size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
  Remove(path);
}

void RemoveFolders() {
  Remove(g_Prefix + "previous");
  ::rmdir(g_Prefix.c_str());
  ::rmdir(g_Folder.c_str());
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> seeds = [] {
    std::vector<Bytes> all;
    const size_t room = kMaxPath - g_Prefix.size();
    for (size_t length : {size_t(1), room - 1, room, room + 1}) {
      Bytes seed(1, uint8_t(length - 1));
      const char* text = "some file\nwith two lines\0and a NUL";
      seed.insert(seed.end(), text, text + 35);
      all.push_back(seed);
    }
    all.push_back(Bytes(1, uint8_t(room - 1)));  // an empty file
    return all;
  }();
  return seeds;
}

void Start() {
  char folder[] = "/tmp/qvfuzz-fs-XXXXXX";
  QV_ASSERT(mkdtemp(folder) != nullptr);
  g_Folder = folder;
  g_Prefix = g_Folder + "/" + std::string(100, 'd');
  QV_ASSERT(mkdir(g_Prefix.c_str(), 0700) == 0);
  g_Prefix += "/";
  std::atexit(RemoveFolders);
  QV_ASSERT(g_Prefix.size() < kMaxPath - 50);
  QvFileSystem::SetResourcePath(g_Prefix.c_str());
  QvFileSystem::SetPrivateDataPath(g_Prefix.c_str());
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string name = "f" + std::string(data[0] % 200, 'x');
  const uint8_t* content = data + 1;
  const size_t length = size - 1;
  const std::string path = g_Prefix + name;
  const bool fits = path.size() <= kMaxPath;
  Put(path, content, length);
  const bool loads = fits && length != 0;

  QvDataBuffer stream;
  std::memcpy(stream.Resize(3), "old", 3);
  QV_ASSERT(QvFileSystem::LoadStreamFile(name.c_str(), &stream) == loads);
  QV_ASSERT(loads ? Holds(stream, content, length) : Holds(stream, reinterpret_cast<const uint8_t*>("old"), 3));
  QvAlignedBuffer privateStream;
  QV_ASSERT(QvFileSystem::LoadPrivateDataFile(name.c_str(), &privateStream) == loads);
  QV_ASSERT(Holds(privateStream, content, loads ? length : 0));

  uint32_t textSize = 7;
  const std::unique_ptr<char[]> text = QvFileSystem::LoadTextFile(name.c_str(), textSize);
  QV_ASSERT((text != nullptr) == fits);
  QV_ASSERT(textSize == (fits ? length + 1 : 0));
  if (text) QV_ASSERT(text[length] == '\0' && (length == 0 || std::memcmp(text.get(), content, length) == 0));

  // A file reader that held another file: a refused load must not leave that one behind.
  static const uint8_t kPrevious[] = {'p', 'r', 'e', 'v'};
  Put(g_Prefix + "previous", kPrevious, sizeof kPrevious);
  QvBinFileReader reader;
  QV_ASSERT(reader.Load("previous"));
  reader.Jump(2);
  QV_ASSERT(reader.Load(name.c_str()) == loads);
  QV_ASSERT(reader.GetCurPos() == 0 && !reader.IsFailed());
  QV_ASSERT(Holds(*reader.GetRawData(), content, loads ? length : 0));
  Remove(path);

  // Saving: through a stream, and through a file writer that is empty again afterwards.
  QvAlignedBuffer out(uint32_t(length), length ? content : nullptr);
  CheckSaved(name + "s", QvFileSystem::SaveStreamFile((name + "s").c_str(), &out), content, length);
  CheckSaved(name + "p", QvFileSystem::SavePrivateDataFile((name + "p").c_str(), &out), content, length);
  QvBinFileWriter writer;
  writer.Write(content, uint32_t(length));
  CheckSaved(name + "w", writer.Dump((name + "w").c_str()), content, length);
  QV_ASSERT(writer.GetWritedDataSize() == 0);
  return 0;
}
