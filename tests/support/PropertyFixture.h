// The object model brought up with the real descriptors, the test collector, and helpers that
// write and read through a memory stream.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Object/QvClass.h"
#include "Core/Object/QvGC.h"
#include "Core/Object/QvObjectProperty.h"
#include "Core/Object/QvPropertyList.h"
#include "Core/QvPropertyTypes.h"
#include "Core/Object/QvRecord.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvValueProperty.h"
#include "support/ObjectTestKit.h"

namespace proptest {

using namespace nsQV;

class PropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvObject::GInitArrays();
    QvClass::InitMetaClassObject();
    ASSERT_TRUE(InitGC());
    InitPropertyClasses();
    for (QvClass* component : {qvtest::TestComp::StaticGetNativeClass(), qvtest::OtherComp::StaticGetNativeClass()}) {
      if (!component->m_pNativePropertyVersion) component->RefreshVersion();
    }
    EnableDeferredDestroyObject(false);
  }

  // What a test leaves alive stays reachable until exit, when the object table's storage goes
  // before the leak check runs. Destroying it here instead would have to know which object
  // refers to which; the tests check what they destroy themselves.
  void TearDown() override {
    static auto* alive = new std::vector<QvObject*>;
    for (uint32_t i = 0; i < GetObjectCount(); ++i) {
      if (QvObject* object = GetObjectByIdx(i)) alive->push_back(object);
    }
    m_Streams.clear();
  }

  static int32_t RefCount(const QvObject* object) { return *GetObjRefCount(object->GetIndex()); }
  // A collection, its report lines kept off the test's output.
  static bool Collect() {
    testing::internal::CaptureStdout();
    const bool result = GC();
    testing::internal::GetCapturedStdout();
    return result;
  }

  static std::vector<uint8_t> Bytes(const QvBinWriter& writer) {
    const uint8_t* data = writer.GetWritedData();
    return std::vector<uint8_t>(data, data + writer.GetWritedDataSize());
  }
  // Writes with fn on a fresh writer and returns the bytes.
  template <typename Fn>
  static std::vector<uint8_t> Write(Fn&& fn) {
    QvDataBuffer buffer;
    QvBinWriter writer(&buffer);
    fn(writer);
    return Bytes(writer);
  }
  static QvDataBuffer* Stream(const std::vector<uint8_t>& bytes) {
    auto* buffer = new QvDataBuffer;
    if (!bytes.empty()) std::memcpy(buffer->Resize(uint32_t(bytes.size())), bytes.data(), bytes.size());
    m_Streams.emplace_back(buffer);
    return buffer;
  }
  static std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
  static std::vector<uint8_t> Text(const char* text) {
    const size_t n = strlen(text);
    std::vector<uint8_t> bytes(4 + n);
    const uint32_t size = uint32_t(n);
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, text, n);
    return bytes;
  }
  static std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  }

  static inline std::vector<std::unique_ptr<QvDataBuffer>> m_Streams;
};

}  // namespace proptest
