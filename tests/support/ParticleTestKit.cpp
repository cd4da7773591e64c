/*
 * Modules made here go into the owner's list, which owns them: both creation paths append what the
 * engine's factory returns, and a module leaves through DestroyModule or is deleted with the
 * owner. A null from the factory is passed back without being listed. The distribution helpers
 * work apart from the owner and return new objects that nothing here keeps or deletes.
 */
#include "support/ParticleTestKit.h"

#include <algorithm>

namespace nsQV {

TestParticleOwner::~TestParticleOwner() {
  for (DeParticleModuleBase* module : modules) delete module;
}

DeParticleModuleBase* TestParticleOwner::CreateModule(DeParticleModuleBase* module) {
  DeParticleModuleBase* copy = CopyParticleModule(module);
  if (copy) modules.push_back(copy);
  return copy;
}

DeParticleModuleBase* TestParticleOwner::NewModule(int type) {
  DeParticleModuleBase* module = CreateParticleModule(type);
  if (module) modules.push_back(module);
  return module;
}

// A pointer that is not in the list changes nothing, so destroyed counts only deletions made here,
// not those of the destructor. Erasing moves later modules down one index for GetModule.
void TestParticleOwner::DestroyModule(DeParticleModuleBase* module) {
  auto at = std::find(modules.begin(), modules.end(), module);
  if (at == modules.end()) return;
  modules.erase(at);
  delete module;
  ++destroyed;
}

Distribution<float>* ConstFloat(float value, const char* name) {
  auto* distri = new DeDistributionConstFloat(name);
  distri->m_Value = distri->m_Max = distri->m_Min = value;
  return distri;
}

Distribution<Vec3>* ConstVec3(const Vec3& value, const char* name) {
  auto* distri = new DeDistributionConstVec3(name);
  distri->m_Value = distri->m_Max = distri->m_Min = value;
  return distri;
}

Distribution<float>* CurveFloat(std::initializer_list<std::pair<float, float>> keys, int mode) {
  auto* curve = new DeDistributionConstCurveFloat("Curve");
  for (const auto& key : keys) curve->AddKey(key.first, key.second, mode);
  return curve;
}

Distribution<Vec3>* CurveVec3(std::initializer_list<std::pair<float, Vec3>> keys, int mode) {
  auto* curve = new DeDistributionConstCurveVec3("Curve");
  for (const auto& key : keys) curve->AddKey(key.first, key.second, mode);
  return curve;
}

}  // namespace nsQV
