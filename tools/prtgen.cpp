// prtgen: a text description to a particle effect file, written by the engine's own writer.
//
//   prtgen in.txt out.prt
//
// The description, one statement a line ('#' starts a comment):
//   system NAME                         the effect's name (the template's object name)
//   module REF TYPE                     a module of TYPE (InitColor, ColorOverLife, InitSize,
//                                       SizeOverLife, InitVelocity, VelocityOverLife,
//                                       InitAcceleration, AccelerationOverLife, InitLocation,
//                                       LocationOverLife, InitRotateSpeed, RotateSpeedOverLife,
//                                       InitRotation, RotationOverLife, SubImage, UvAnimation,
//                                       EmmitDegree, EmmitSphere, Dumpping), named REF below
//   set REF DISTRIBUTION VALUE          one of the module's distributions by its name
//   grid REF COLUMNS ROWS FRAMETIME     a SubImage module's sprite sheet
//   emitter sprite|trail|beam NAME      a new emitter; the statements below set it up
//   rate VALUE, life VALUE              particles per second and their life in seconds
//   limit N                             at most N particles
//   duration MIN MAX [random]           the emission time of one loop
//   loops N                             loops to emit (0: endless)
//   delay SECONDS [first]               the wait before each loop (the first only)
//   use REF...                          the emitter runs these modules, in this order
//   blend NAME, texture PATH            its material: a blend name and a texture resource id
// A VALUE is "const X" (or X Y Z for a vector distribution), "uniform MIN MAX" (vectors: three
// numbers each) or "curve T X [T X...]" (linear keys; vectors: T X Y Z). The file is read back
// through the engine's reader before it is saved, so a description the engine would refuse
// writes nothing.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ClientEngine/Particles/ParticleHooks.h"
#include "ClientEngine/Particles/ParticleResource.h"
#include "ClientEngine/Particles/ParticleSystem.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "tools/StatementReader.h"
#include "Core/Object/QvClass.h"

using namespace nsQV;

namespace {

const char* const kModuleTypes[] = {
    "InitColor",   "ColorOverLife",   "InitSize",        "SizeOverLife",        "InitVelocity",
    "VelocityOverLife", "InitAcceleration", "AccelerationOverLife", "InitLocation", "LocationOverLife",
    "InitRotateSpeed", "RotateSpeedOverLife", "InitRotation", "RotationOverLife", "SubImage",
    "UvAnimation", "EmmitDegree", "EmmitSphere", "Dumpping",
};

std::vector<float> Numbers(std::istringstream& line) {
  std::vector<float> v;
  for (float f; line >> f;) v.push_back(f);
  return v;
}

// A distribution of the kind and the numbers that follow it; null when they do not fit.
template <class T, int N>
Distribution<T>* MakeDistri(const std::string& strKind, const std::vector<float>& v, const char* szName) {
  const auto value = [&](size_t at) {
    if constexpr (N == 1)
      return v[at];
    else
      return Vec3(v[at], v[at + 1], v[at + 2]);
  };
  Distribution<T>* pDistri = nullptr;
  if (strKind == "const" && v.size() == N) {
    pDistri = new DeDistributionConst<T>(szName);
    pDistri->m_Value = pDistri->m_Max = pDistri->m_Min = value(0);
  } else if (strKind == "uniform" && v.size() == 2 * N) {
    pDistri = new DeDistributionUniform<T>(szName);
    pDistri->m_Min = value(0);
    pDistri->m_Max = value(N);
  } else if (strKind == "curve" && !v.empty() && v.size() % (N + 1) == 0) {
    auto* pCurve = new DeDistributionConstCurve<T>(szName);
    for (size_t i = 0; i < v.size(); i += N + 1) pCurve->AddKey(v[i], value(i + 1), 0);
    pDistri = pCurve;
  }
  return pDistri;
}

struct SParser {
  StatementReader& in;
  ParticleSystem& ps;
  std::map<std::string, DeParticleModuleBase*> mModules;
  ParticleEmmiterBase* pEmmiter = nullptr;

  bool Module(std::istringstream& line, DeParticleModuleBase*& pModule) {
    std::string strRef;
    line >> strRef;
    auto it = mModules.find(strRef);
    if (it == mModules.end()) return in.Fail("no module '" + strRef + "'");
    pModule = it->second;
    return true;
  }

  bool Statement(const std::string& strWord, std::istringstream& line) {
    if (strWord == "system") {
      std::string strName;
      if (!(line >> strName)) return in.Fail("system needs a name");
      ps.SetName(strName.c_str());
      return true;
    }
    if (strWord == "module") {
      std::string strRef, strType;
      if (!(line >> strRef >> strType)) return in.Fail("module needs a name and a type");
      int nType = 0;
      while (nType < PM_INNER_ALPHA_FADE && strType != kModuleTypes[nType]) ++nType;
      DeParticleModuleBase* pModule = ps.CreateModule(nType);
      if (!pModule) return in.Fail("unknown module type '" + strType + "'");
      if (!mModules.emplace(strRef, pModule).second) return in.Fail("a second module '" + strRef + "'");
      return true;
    }
    if (strWord == "set") {
      DeParticleModuleBase* pModule;
      std::string strName, strKind;
      if (!Module(line, pModule)) return false;
      if (!(line >> strName >> strKind)) return in.Fail("set needs a distribution and a value");
      const std::vector<float> v = Numbers(line);
      if (pModule->GetFloatDistri(strName.c_str())) {
        if (auto* p = MakeDistri<float, 1>(strKind, v, strName.c_str())) return pModule->SetDistri(strName.c_str(), p), true;
      } else if (pModule->GetVec3Distri(strName.c_str())) {
        if (auto* p = MakeDistri<Vec3, 3>(strKind, v, strName.c_str())) return pModule->SetDistri(strName.c_str(), p), true;
      } else {
        return in.Fail("the module has no distribution '" + strName + "'");
      }
      return in.Fail("a value is const, uniform or curve with its numbers");
    }
    if (strWord == "grid") {
      DeParticleModuleBase* pModule;
      int nColumns, nRows;
      float fFrameTime;
      if (!Module(line, pModule)) return false;
      if (pModule->GetType() != PM_SUB_IMAGE || !(line >> nColumns >> nRows >> fFrameTime))
        return in.Fail("grid needs a SubImage module, columns, rows and a frame time");
      static_cast<DeEM_SubImage*>(pModule)->SetGrid(nColumns, nRows, fFrameTime);
      return true;
    }
    if (strWord == "emitter") {
      std::string strKind, strName;
      if (!(line >> strKind >> strName)) return in.Fail("emitter needs a kind and a name");
      const int nType = strKind == "sprite" ? EMMITER_SPRITE : strKind == "trail" ? EMMITER_TRAIL
                      : strKind == "beam"   ? EMMITER_BEAM   : -1;
      pEmmiter = ps.CreateEmmiter(nType);
      if (!pEmmiter) return in.Fail("an emitter is a sprite, a trail or a beam");
      pEmmiter->m_EmmiterName = strName.c_str();
      return true;
    }
    if (!pEmmiter) return in.Fail("'" + strWord + "' outside an emitter, or unknown");
    ParticleEmmiterBase& e = *pEmmiter;
    if (strWord == "rate" || strWord == "life") {
      std::string strKind;
      line >> strKind;
      const char* szName = strWord == "rate" ? "SpawnRate" : "Life";
      Distribution<float>* p = MakeDistri<float, 1>(strKind, Numbers(line), szName);
      if (!p) return in.Fail("a value is const, uniform or curve with its numbers");
      if (strWord == "rate")
        e.SetSpawnRate(p);
      else
        e.SetLife(p);
      return true;
    }
    if (strWord == "limit") return (line >> e.m_nMaxParticleLimit) || in.Fail("limit needs a count");
    if (strWord == "loops") return (line >> e.m_nLoopLimit) || in.Fail("loops needs a count");
    if (strWord == "align") return (line >> e.m_nScreenAlignType) || in.Fail("align needs a number");
    if (strWord == "blend" || strWord == "texture") {
      std::string strText;
      if (!(line >> strText)) return in.Fail(strWord + " needs a name");
      (strWord == "blend" ? e.m_BlendName : e.m_TexturePath) = strText.c_str();
      return true;
    }
    if (strWord == "duration" || strWord == "delay") {
      std::string strFlag;
      if (strWord == "duration" ? !(line >> e.m_fMinDuration >> e.m_fMaxDuration) : !(line >> e.m_fDelay))
        return in.Fail(strWord + " needs its seconds");
      if (line >> strFlag) {
        if (strFlag != (strWord == "duration" ? "random" : "first")) return in.Fail("unknown '" + strFlag + "'");
        (strWord == "duration" ? e.m_bRandomDuration : e.m_bDelayFirstLoopOnly) = true;
      }
      return true;
    }
    if (strWord == "use") {
      DeParticleModuleBase* pModule;
      while (!(line >> std::ws).eof()) {
        if (!Module(line, pModule)) return false;
        e.AddModule(pModule);
      }
      return true;
    }
    return in.FailUnknown();
  }
};

bool Parse(const char* szPath, ParticleSystem& ps) {
  StatementReader in("prtgen", szPath);
  if (!in.IsOpen()) return in.FailFile("cannot read");
  SParser parser{in, ps, {}, nullptr};
  while (in.Next()) {
    if (!parser.Statement(in.Word(), in.Args())) return false;
    if (!in.AtEnd()) return in.FailUnexpectedText();
  }
  for (uint32_t i = 0; i < ps.GetEmmiterCount(); ++i) ps.GetEmmiter(i)->Create();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prtgen in.txt out.prt\n");
    return 2;
  }
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  EnableDeferredDestroyObject(false);
  ParticleSystem::StaticGetNativeClass();
  // No renderer here: the check reads the emitters back without building their materials.
  g_ParticleHooks.CreateEmmiterMaterial = nullptr;

  ParticleResource* pResource = new ParticleResource();
  pResource->GetTemplate()->SetName("ParticleSystem");
  const bool bParsed = Parse(argv[1], *pResource->GetTemplate());
  QvBinFileWriter writer;
  const bool bWritten = bParsed && pResource->Serialize(writer);
  delete pResource;

  QvAlignedBuffer written(writer.GetWritedDataSize(), writer.GetWritedData());
  QvBinReader reader(&written);
  ParticleResource* pCheck = new ParticleResource();
  const bool bReadable = bWritten && pCheck->Serialize(reader);
  delete pCheck;
  if (!bParsed) return 1;
  if (!bReadable) return ToolFail("prtgen", argv[1], "the engine cannot read this effect back"), 1;
  // The writer saves under the resource path: none, so the path is taken as given.
  QvFileSystem::SetResourcePath("");
  if (!writer.Dump(argv[2])) return ToolFail("prtgen", argv[2], "cannot write"), 1;
  return 0;
}
