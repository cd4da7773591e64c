// Placements and boxes through the math archive's readers, and transform components through
// their records as loading reads them. The reader stays inside its stream; a value read whole
// writes back the very bytes it came from, a box with its radius recomputed from them, and a
// transform component read whole from its record writes a record reading back into one writing
// the same bytes. Destroying what was read leaves no object of it behind.
//
// Input: a selector byte (placement, box, component record), then the record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/Math/QvMathArchive.h"
#include "Core/Object/QvComponent.h"
#include "Core/Object/QvGC.h"
#include "Core/Object/QvRecord.h"
#include "Core/QvObjectSystem.h"
#include "Core/Scene/QvTransformComponent.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

enum Selector : uint8_t { kPlacement, kBox, kComponent, kSelectors };

Bytes Tagged(uint8_t selector, const Bytes& record) {
  Bytes seed(1, selector);
  seed.insert(seed.end(), record.begin(), record.end());
  return seed;
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    QuatTransform t;
    t.trans = Vec3(1, -2, 3);
    t.rotate = Quat(0, 0.6f, 0, 0.8f);
    t.scale = Vec3(2, 2, 2);
    seeds.push_back(Tagged(kPlacement, qvfuzz::Write([&](QvSerializer& w) { w << t; })));
    QvBounds box;
    box.SetExtents(Vec3(-1, -2, -3), Vec3(4, 5, 6));
    seeds.push_back(Tagged(kBox, qvfuzz::Write([&](QvSerializer& w) { w << box; })));
    auto* transform = static_cast<QvTransformComponent*>(CreateComponent("QvTransformComponent"));
    transform->m_tmLocal = t;
    QvComponent* component = transform;
    seeds.push_back(Tagged(kComponent, qvfuzz::Write([&](QvSerializer& w) { w << component; })));
    ActrualDestroyObject(transform);
    return seeds;
  }();
  return s_seeds;
}

void Start() {
  InitObjectSystem();
  EnableDeferredDestroyObject(false);
}

template <class T>
void FuzzValue(QvBinReader& reader, const uint8_t* stored, size_t size) {
  T value;
  reader << value;
  QV_ASSERT(reader.GetCurPos() <= size);
  if (reader.IsFailed()) return;
  const Bytes written = qvfuzz::Write([&](QvSerializer& w) { w << value; });
  QV_ASSERT(written.size() == reader.GetCurPos() && Bytes(stored, stored + written.size()) == written);
}

QvComponent* ReadComponent(QvBinReader& reader) {
  QvComponent* component = nullptr;
  reader << component;
  return component;
}

Bytes Record(QvComponent* component) {
  return qvfuzz::Write([&](QvSerializer& w) { w << component; });
}

void FuzzComponent(QvBinReader& reader, size_t size) {
  const uint32_t live = GetLiveObjectCount();
  QvComponent* component = ReadComponent(reader);
  QV_ASSERT(reader.GetCurPos() <= size);
  if (reader.IsFailed()) QV_ASSERT(component == nullptr);
  if (component) {
    const Bytes first = Record(component);
    QvDataBuffer again;
    qvfuzz::Fill(again, first.data(), first.size());
    QvBinReader second(&again);
    QvComponent* copy = ReadComponent(second);
    QV_ASSERT(copy != nullptr && !second.IsFailed() && second.GetCurPos() == first.size());
    QV_ASSERT(Record(copy) == first);
    ActrualDestroyObject(copy);
    ActrualDestroyObject(component);
  }
  QV_ASSERT(GetLiveObjectCount() == live);
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, Start)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] >= kSelectors) return 0;
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data + 1, size - 1);
  QvBinReader reader(&stream);
  switch (data[0]) {
    case kPlacement: FuzzValue<QuatTransform>(reader, data + 1, size - 1); break;
    case kBox: FuzzValue<QvBounds>(reader, data + 1, size - 1); break;
    default: FuzzComponent(reader, size - 1); break;
  }
  return 0;
}
