/*
 * Exercises the file loading and saving functions on a temporary folder that stands in for the
 * resource and private data folders. The paths and the loader hooks are static state of
 * QvFileSystem, so the fixture sets the paths before each test and resets everything after it.
 * Loads are checked for what they leave in the caller's stream or size on failure. Saves are
 * checked for what they leave on disk and for the exact line they log to stdout.
 */
#include "Core/IO/QvFileSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

using namespace nsQV;

namespace {
std::string Bytes(const QvIStream& stream) {
  return stream.HasData() ? std::string(reinterpret_cast<const char*>(stream.GetData(0)), stream.GetSize())
                          : std::string();
}

// Resource path tmp/RunGame/, private data path tmp/priv/, both existing and empty.
class FileSystemTest : public testing::Test {
 protected:
  // The paths end in a slash because they are put directly in front of file names.
  void SetUp() override {
    QvFileSystem::SetResourcePath(dir.MakeDir("RunGame/").c_str());
    QvFileSystem::SetPrivateDataPath(dir.MakeDir("priv/").c_str());
  }
  // Without this reset the settings would leak into the next test; the shader test, for one,
  // expects a null path at its start.
  void TearDown() override {
    QvFileSystem::SetFileLoader(nullptr, nullptr);
    QvFileSystem::SetResourcePath("");
    QvFileSystem::SetPrivateDataPath("");
    QvFileSystem::SetShaderPath(nullptr);
  }
  // The log text is the return value, so the save's own result comes back through the reference.
  // Taking a function pointer lets one helper serve both save functions.
  std::string Captured(bool (*save)(const char*, const QvIStream*), const char* name, const QvIStream& s,
                       bool& result) {
    testing::internal::CaptureStdout();
    result = save(name, &s);
    return testing::internal::GetCapturedStdout();
  }
  qvtest::TempDir dir;
};
}  // namespace

TEST_F(FileSystemTest, TextFilesLoadWholeWithATerminatorCounted) {
  dir.WriteFile("RunGame/a.txt", "0123456789");
  dir.WriteFile("RunGame/empty.txt", "");
  dir.MakeDir("RunGame/folder/");
  // The size includes the terminator: ten characters give 11 and an empty file gives 1. A failed
  // load gives 0.
  struct Case {
    const char* name;
    bool loads;
    uint32_t size;
  } cases[] = {{"a.txt", true, 11}, {"empty.txt", true, 1}, {"missing.txt", false, 0}, {"folder", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value that no case expects, so a load that leaves the size untouched is noticed.
    uint32_t size = 99;
    std::unique_ptr<char[]> text = QvFileSystem::LoadTextFile(c.name, size);
    EXPECT_EQ(text != nullptr, c.loads);
    EXPECT_EQ(size, c.size);
    if (text) {
      EXPECT_EQ(text[size - 1], '\0');
    }
  }
  EXPECT_STREQ(QvFileSystem::LoadTextFile("a.txt").get(), "0123456789");
}

TEST_F(FileSystemTest, StreamLoadsFailForMissingEmptyAndFolderAndKeepTheStream) {
  dir.WriteFile("RunGame/data.bin", std::string("\x01\x00\x02", 3));
  dir.WriteFile("RunGame/empty.bin", "");
  dir.MakeDir("RunGame/folder/");
  QvDataBuffer stream;
  ASSERT_TRUE(QvFileSystem::LoadStreamFile("data.bin", &stream));
  EXPECT_EQ(Bytes(stream), std::string("\x01\x00\x02", 3));
  // The stream still holds data.bin from the load above, and each failure must leave it that way.
  // An empty file counts as a failure here, although it loads as text.
  for (const char* name : {"missing.bin", "empty.bin", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(QvFileSystem::LoadStreamFile(name, &stream));
    EXPECT_EQ(Bytes(stream), std::string("\x01\x00\x02", 3));
  }
  EXPECT_FALSE(QvFileSystem::LoadStreamFile("data.bin", nullptr));
}

TEST_F(FileSystemTest, ShaderFilesAreReachedThroughResourceAndShaderPath) {
  dir.MakeDir("RunGame/Shaders/GLES/");
  dir.WriteFile("RunGame/Shaders/GLES/X.fsh", "void main(){}");
  EXPECT_EQ(QvFileSystem::GetShaderPath(), nullptr);
  QvFileSystem::SetShaderPath("Shaders/GLES/");
  // The caller adds the shader path; LoadTextFile then adds the resource path in front, giving
  // RunGame/Shaders/GLES/X.fsh.
  const std::string name = std::string(QvFileSystem::GetShaderPath()) + "X.fsh";
  EXPECT_STREQ(QvFileSystem::LoadTextFile(name.c_str()).get(), "void main(){}");
}

TEST_F(FileSystemTest, ANullPrefixUsesNamesAsTheyAre) {
  dir.WriteFile("plain.txt", "abc");
  QvFileSystem::SetResourcePath(nullptr);
  EXPECT_EQ(QvFileSystem::GetResourcePath(), nullptr);
  EXPECT_STREQ(QvFileSystem::LoadTextFile((dir / "plain.txt").c_str()).get(), "abc");
}

TEST_F(FileSystemTest, SettersKeepTheirOwnCopy) {
  std::string path = dir / "RunGame/";
  QvFileSystem::SetResourcePath(path.c_str());
  // Changes the caller's buffer after the call, which would show through if the setter had kept
  // the pointer.
  path.assign("overwritten");
  EXPECT_EQ(std::string(QvFileSystem::GetResourcePath()), dir / "RunGame/");
  // The argument points into the setter's own storage, so the old text must not be released or
  // overwritten before it has been copied.
  QvFileSystem::SetResourcePath(QvFileSystem::GetResourcePath());
  EXPECT_EQ(std::string(QvFileSystem::GetResourcePath()), dir / "RunGame/");
}

TEST_F(FileSystemTest, SaveAndLoadRoundTripInBothFolders) {
  QvAlignedBuffer out(5, "hello");
  EXPECT_TRUE(QvFileSystem::SaveStreamFile("res.bin", &out));
  EXPECT_TRUE(QvFileSystem::SavePrivateDataFile("save.bin", &out));
  EXPECT_EQ(dir.ReadFile("RunGame/res.bin"), "hello");
  EXPECT_EQ(dir.ReadFile("priv/save.bin"), "hello");
  // Private data is written under a .tmp name first, and that file must not remain after a
  // success.
  EXPECT_FALSE(dir.Exists("priv/save.bin.tmp"));
  QvDataBuffer in;
  ASSERT_TRUE(QvFileSystem::LoadPrivateDataFile("save.bin", &in));
  EXPECT_EQ(Bytes(in), "hello");
  // res.bin exists only in the resource folder: private loads do not fall back to it.
  EXPECT_FALSE(QvFileSystem::LoadPrivateDataFile("res.bin", &in));
}

TEST_F(FileSystemTest, SavingAnEmptyStreamWritesAnEmptyFileAndFails) {
  dir.WriteFile("priv/old.bin", "old");
  QvDataBuffer empty;
  // False does not mean that the old contents survive: the file is still there but now has no
  // bytes.
  EXPECT_FALSE(QvFileSystem::SavePrivateDataFile("old.bin", &empty));
  EXPECT_TRUE(dir.Exists("priv/old.bin"));
  EXPECT_EQ(dir.ReadFile("priv/old.bin"), "");
}

TEST_F(FileSystemTest, SavingIntoAMissingFolderLogsTheFullPath) {
  QvAlignedBuffer out(1, "x");
  bool result = true;
  const std::string log = Captured(&QvFileSystem::SaveStreamFile, "nowhere/a.bin", out, result);
  EXPECT_FALSE(result);
  // The logged path includes the resource prefix, not just the name passed in.
  EXPECT_EQ(log, "[CoreError] Cann't open file [" + dir.Path() + "RunGame/nowhere/a.bin]\n");
}

TEST_F(FileSystemTest, AFailedSaveKeepsTheOldFile) {
  dir.WriteFile("priv/keep.bin", "precious");
  dir.MakeDir("priv/keep.bin.tmp/");  // the temporary file cannot be made
  QvAlignedBuffer out(3, "new");
  bool result = true;
  // The log names the final file even though it was the temporary one that could not be opened.
  const std::string log = Captured(&QvFileSystem::SavePrivateDataFile, "keep.bin", out, result);
  EXPECT_FALSE(result);
  EXPECT_EQ(log, "[CoreError] Cann't open file [" + dir.Path() + "priv/keep.bin]\n");
  EXPECT_EQ(dir.ReadFile("priv/keep.bin"), "precious");

  dir.MakeDir("priv/folder/inside/");  // a folder in the way cannot be opened as a file
  EXPECT_EQ(Captured(&QvFileSystem::SavePrivateDataFile, "folder", out, result),
            "[CoreError] Cann't open file [" + dir.Path() + "priv/folder]\n");
  EXPECT_FALSE(result);
  EXPECT_TRUE(dir.Exists("priv/folder/inside"));
  // Here the temporary file could be made but not put in place, so it has to be removed again.
  EXPECT_FALSE(dir.Exists("priv/folder.tmp"));
}

TEST_F(FileSystemTest, PathsLongerThan254CharactersAreRefusedWithALogLine) {
  QvFileSystem::SetResourcePath("");
  // With an empty prefix the name is the whole path, which puts the two strings exactly on either
  // side of the limit.
  const std::string fits(254, 'a'), tooLong(255, 'a');
  QvAlignedBuffer stream(1, "x");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(QvFileSystem::LoadStreamFile(fits.c_str(), &stream));  // missing, silent
  const std::string silent = testing::internal::GetCapturedStdout();
  EXPECT_EQ(silent, "");
  testing::internal::CaptureStdout();
  uint32_t size = 7;
  EXPECT_EQ(QvFileSystem::LoadTextFile(tooLong.c_str(), size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(QvFileSystem::SaveStreamFile(tooLong.c_str(), &stream));
  const std::string log = testing::internal::GetCapturedStdout();
  // One line from the load and one from the save: both refuse the path before touching the disk.
  EXPECT_EQ(log, "[CoreError] File path too long [" + tooLong + "]\n[CoreError] File path too long [" + tooLong + "]\n");
}

namespace {
int g_hookCalls = 0;
std::string g_hookName;
// Fills the stream and yet returns false, so the test can tell that the hook's result is passed on
// unchanged. The loader takes plain function pointers, hence the globals for what it saw.
bool StreamHook(const char* name, QvIStream* stream) {
  ++g_hookCalls;
  g_hookName = name;
  stream->CreateData(2, "hk");
  return false;
}
std::unique_ptr<char[]> TextHook(const char* name, uint32_t& size) {
  g_hookName = name;
  // Counts the terminator, as the built-in text loader does.
  size = 3;
  return std::unique_ptr<char[]>(new char[3]{'o', 'k', '\0'});
}
}  // namespace

TEST_F(FileSystemTest, HooksReplaceResourceReadingButNotPrivateData) {
  dir.WriteFile("priv/p.bin", "disk");
  // This folder does not exist, so any data that arrives must have come from a hook.
  QvFileSystem::SetResourcePath((dir / "absent/").c_str());
  QvFileSystem::SetFileLoader(&TextHook, &StreamHook);
  QvDataBuffer stream;
  EXPECT_FALSE(QvFileSystem::LoadStreamFile("x.bin", &stream));  // exactly the hook's result
  EXPECT_EQ(g_hookCalls, 1);
  // The hook gets the name as the caller gave it, without the resource prefix.
  EXPECT_EQ(g_hookName, "x.bin");
  EXPECT_EQ(Bytes(stream), "hk");
  uint32_t size = 0;
  EXPECT_STREQ(QvFileSystem::LoadTextFile("t.txt", size).get(), "ok");
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(g_hookName, "t.txt");
  EXPECT_TRUE(QvFileSystem::LoadPrivateDataFile("p.bin", &stream));
  EXPECT_EQ(Bytes(stream), "disk");
  EXPECT_EQ(g_hookCalls, 1);
}

TEST_F(FileSystemTest, FileExistsLooksForARegularFileInPrivateDataThenResources) {
  dir.WriteFile("priv/save.dat", "s");
  dir.WriteFile("RunGame/level.txt", "l");
  dir.WriteFile("RunGame/empty.txt", "");
  dir.MakeDir("RunGame/Music/");
  QvFileSystem::SetFileLoader(&TextHook, &StreamHook);  // the hook is not asked
  // An empty file exists, while a folder does not count with or without its slash. Empty and null
  // names simply give false.
  const struct {
    const char* name;
    bool exists;
  } cases[] = {{"save.dat", true}, {"level.txt", true},  {"empty.txt", true}, {"Music", false},
               {"Music/", false},  {"absent.txt", false}, {"", false},         {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(QvFileSystem::FileExists(c.name), c.exists) << (c.name ? c.name : "null");
  EXPECT_EQ(g_hookCalls, 0);
}
