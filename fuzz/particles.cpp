// Particle records through their readers: a float or Vec3 distribution, a module of any file
// type, or an emitter of each kind over an owner holding one module of every type. Any input
// either fails to read or gives a record whose encoding reads again into one writing the same
// bytes. A distribution read evaluates at any time; an emitter read keeps its pool within the
// u16 bound and plays with its live particles inside the pool. Destroying an emitter gives every
// module it held back to the owner with no reference left.
//
// Input: a selector byte (which record), a kind byte (module type or emitter kind), the record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClientEngine/Particles/DeEmmiters.h"
#include "ClientEngine/Particles/ParticleModule.h"
#include "bench/support/ParticleBenchOwner.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

enum Selector : uint8_t { kFloat, kVec3, kModule, kEmmiter, kSelectors };
constexpr int kModuleTypes = 19;
constexpr int kEmmiterKinds = 3;

// A distribution slot read and written as a record is.
template <class T>
struct DistriRecord {
  ~DistriRecord() { delete pDistri; }
  bool Serialize(QvSerializer& ar) {
    if (!ar.IsReader()) return DeParticleModuleBase::WriteFloatDistri(ar, pDistri);
    return DeParticleModuleBase::ReadFloatDistri(ar, pDistri, "Fuzz");
  }
  Distribution<T>* pDistri = nullptr;
};

template <>
bool DistriRecord<Vec3>::Serialize(QvSerializer& ar) {
  if (!ar.IsReader()) return DeParticleModuleBase::WriteVec3Distri(ar, pDistri);
  return DeParticleModuleBase::ReadVec3Distri(ar, pDistri, "Fuzz");
}

// One module of every type, each at the position its ID names, as a system's list, over the
// benchmarks' owner with nothing to place or fade.
class Owner final : public qvbench::BenchOwner {
 public:
  Owner() {
    for (int type = 0; type < kModuleTypes; ++type) {
      m_vModules.push_back(CreateParticleModule(type));
      m_vModules.back()->SetID(uint32_t(type));
    }
  }
  ~Owner() {
    for (DeParticleModuleBase* module : m_vModules) {
      QV_ASSERT(module->GetRefCount() == 0);
      delete module;
    }
  }
  DeParticleModuleBase* GetModule(uint32_t index) const override {
    return index < m_vModules.size() ? m_vModules[index] : nullptr;
  }
  // The owner keeps its modules for the next emitter.
  void DestroyModule(DeParticleModuleBase*) override {}

 private:
  std::vector<DeParticleModuleBase*> m_vModules;
};

ParticleEmmiterBase* NewEmmiter(int kind, Owner* owner) {
  switch (kind) {
    case 0: return new DeEmmiterSprite(owner, 0.0f, 3.0f, false, false);
    case 1: return new DeEmmiterBeam(owner, 0.0f, 3.0f, false, false);
    default: return new DeEmmiterTrail(owner, 0.0f, 3.0f, false, false);
  }
}

Bytes Record(uint8_t selector, uint8_t kind, const Bytes& body) {
  Bytes record{selector, kind};
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

template <class Fn>
Bytes Write(Fn&& fn) {
  return qvfuzz::Write([&](QvBinWriter& writer) { QV_ASSERT(fn(writer)); });
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    for (int type : {DIST_CONSTANT, DIST_UNIFORM, DIST_CONSTANT_CURVE}) {
      DistriRecord<float> f;
      f.pDistri = CreateFloatDistribution(type, "Seed");
      DistriRecord<Vec3> v;
      v.pDistri = CreateVec3Distribution(type, "Seed");
      if (type == DIST_CONSTANT_CURVE) {
        static_cast<DeDistributionConstCurveFloat*>(f.pDistri)->AddKey(0.0f, 1.0f, 0);
        static_cast<DeDistributionConstCurveFloat*>(f.pDistri)->AddKey(1.0f, 2.0f, 1);
        static_cast<DeDistributionConstCurveVec3*>(v.pDistri)->AddKey(0.5f, Vec3(1, 2, 3), 2);
      }
      seeds.push_back(Record(kFloat, 0, Write([&](QvSerializer& ar) { return f.Serialize(ar); })));
      seeds.push_back(Record(kVec3, 0, Write([&](QvSerializer& ar) { return v.Serialize(ar); })));
    }
    for (int type = 0; type < kModuleTypes; ++type) {
      DeParticleModuleBase* module = CreateParticleModule(type);
      seeds.push_back(Record(kModule, uint8_t(type), Write([&](QvSerializer& ar) { return module->Serialize(ar); })));
      delete module;
    }
    for (int kind = 0; kind < kEmmiterKinds; ++kind) {
      Owner owner;
      ParticleEmmiterBase* emmiter = NewEmmiter(kind, &owner);
      emmiter->SetSpawnRate(CreateFloatDistribution(DIST_CONSTANT, "SpawnRate"));
      emmiter->SetLife(CreateFloatDistribution(DIST_UNIFORM, "Life"));
      for (uint32_t id : {0u, 4u, 5u, 14u, 15u}) emmiter->AddModule(owner.GetModule(id));
      seeds.push_back(Record(kEmmiter, uint8_t(kind), Write([&](QvSerializer& ar) { return emmiter->Serialize(ar); })));
      delete emmiter;
    }
    return seeds;
  }();
  return s_seeds;
}

template <class T>
void FuzzDistri(QvBinReader& reader) {
  DistriRecord<T> record;
  if (!record.Serialize(reader)) return;
  for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) record.pDistri->Evaluate(t);
  record.pDistri->Max();
  record.pDistri->Min();
  DistriRecord<T> reread;
  qvfuzz::CheckReencoding(record, reread);
}

void FuzzModule(QvBinReader& reader, int type) {
  DeParticleModuleBase* module = CreateParticleModule(type);
  DeParticleModuleBase* reread = CreateParticleModule(type);
  if (module->Serialize(reader)) qvfuzz::CheckReencoding(*module, *reread);
  delete module;
  delete reread;
}

void FuzzEmmiter(QvBinReader& reader, int kind) {
  Owner owner;
  ParticleEmmiterBase* emmiter = NewEmmiter(kind, &owner);
  if (emmiter->Serialize(reader)) {
    QV_ASSERT(emmiter->GetMaxParticles() <= kMaxEmmiterCapacity);
    ParticleEmmiterBase* reread = NewEmmiter(kind, &owner);
    qvfuzz::CheckReencoding(*emmiter, *reread);
    delete reread;
    emmiter->SetPlayState(AS_PLAY);
    for (int frame = 0; frame < 6; ++frame) {
      emmiter->Update(0.25f);
      const int live = emmiter->GetActiveParticleCount();
      QV_ASSERT(live >= 0 && uint32_t(live) <= emmiter->GetMaxParticles());
      for (int i = 0; i < live; ++i) QV_ASSERT(emmiter->GetIndices()[i] < emmiter->GetMaxParticles());
    }
  }
  delete emmiter;
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, nullptr)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || data[0] >= kSelectors) return 0;
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data + 2, size - 2);
  QvBinReader reader(&stream);
  switch (data[0]) {
    case kFloat: FuzzDistri<float>(reader); break;
    case kVec3: FuzzDistri<Vec3>(reader); break;
    case kModule: FuzzModule(reader, data[1] % kModuleTypes); break;
    default: FuzzEmmiter(reader, data[1] % kEmmiterKinds); break;
  }
  return 0;
}
