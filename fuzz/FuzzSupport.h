// What every harness shares: the seeds it writes when asked, and the input as a stream of
// exactly its size, so that the sanitizer sees any read past its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/QvAssert.h"
#include "Core/IO/QvSerializer.h"
#include "Core/IO/QvStream.h"

namespace qvfuzz {

using Bytes = std::vector<uint8_t>;

// With QV_FUZZ_SEEDS naming a folder, writes the seeds there as seed-N files and ends the
// program; otherwise returns.
inline void WriteSeedsIfAsked(const std::vector<Bytes>& (*seeds)()) {
  const char* folder = std::getenv("QV_FUZZ_SEEDS");
  if (folder == nullptr) return;
  const std::vector<Bytes>& all = seeds();
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string path = std::string(folder) + "/seed-" + std::to_string(i);
    FILE* file = std::fopen(path.c_str(), "wb");
    QV_ASSERT(file != nullptr);
    QV_ASSERT(std::fwrite(all[i].data(), 1, all[i].size(), file) == all[i].size());
    QV_ASSERT(std::fclose(file) == 0);
  }
  std::exit(0);
}

// A harness's LLVMFuzzerInitialize: start (null for none) sets up what both the seeds and the
// inputs need, then the seeds are written when asked, else fuzzing begins.
#define QV_FUZZ_INITIALIZE(seeds, start)               \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    qvfuzz::Initialize(seeds, start);                  \
    return 0;                                          \
  }

inline void Initialize(const std::vector<Bytes>& (*seeds)(), void (*start)()) {
  if (start) start();
  WriteSeedsIfAsked(seeds);
}

// A stream holding a copy of the bytes in a block of exactly their size.
inline void Fill(nsQV::QvIStream& stream, const uint8_t* data, size_t size) {
  stream.ReleaseData();
  if (size == 0) return;
  auto* block = static_cast<uint8_t*>(std::malloc(size));
  std::memcpy(block, data, size);
  stream.SetData(block, uint32_t(size));
}

// The bytes a writer has written.
inline Bytes Written(const nsQV::QvBinWriter& writer) {
  const uint8_t* data = writer.GetWritedData();
  return data ? Bytes(data, data + writer.GetWritedDataSize()) : Bytes();
}

// Writes with fn on a fresh writer and returns the bytes.
template <typename Fn>
Bytes Write(Fn&& fn) {
  nsQV::QvDataBuffer buffer;
  nsQV::QvBinWriter writer(&buffer);
  fn(writer);
  return Written(writer);
}

// Checks a decoded value of a type with Serialize: its encoding decodes whole into fresh, which
// encodes to the same bytes again.
template <class T>
void CheckReencoding(T& decoded, T& fresh) {
  const Bytes written = Write([&](nsQV::QvBinWriter& writer) { decoded.Serialize(writer); });
  nsQV::QvDataBuffer again;
  Fill(again, written.data(), written.size());
  nsQV::QvBinReader rereader(&again);
  QV_ASSERT(fresh.Serialize(rereader) && rereader.Remaining() == 0);
  QV_ASSERT(Write([&](nsQV::QvBinWriter& writer) { fresh.Serialize(writer); }) == written);
}

}  // namespace qvfuzz
