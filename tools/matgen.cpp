// matgen: writes a material file exactly as the engine saves one.
//
//   matgen out.mat --fs F.fsh --vs V.vsh [--name N] [--texture UNIFORM=ID]... [--point UNIFORM]...
//          [--clamp UNIFORM]... [--alpha]
//
// --texture binds a shader's texture uniform to a texture's resource id; --point samples that
// uniform without filtering and --clamp clamps its coordinates (each adds a sampler parameter);
// --alpha blends by source alpha. The other descriptors keep their defaults.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ClientEngine/Material/Material.h"

using namespace nsQV;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: matgen out.mat --fs F.fsh --vs V.vsh [--name N] [--texture UNIFORM=ID]... "
               "[--point UNIFORM]... [--clamp UNIFORM]... [--alpha]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const char* szOut = argv[1];
  QvMaterial* pMaterial = new QvMaterial();
  std::map<std::string, SSamplerDesc> mSamplers;
  for (int i = 2; i < argc; ++i) {
    const std::string strArg = argv[i];
    const char* szValue = i + 1 < argc ? argv[i + 1] : nullptr;
    if (strArg == "--alpha") {
      pMaterial->m_dBlend.BlendEnable[0] = true;
      pMaterial->m_dBlend.SrcBlend = BLEND_SRCALPHA;
      pMaterial->m_dBlend.DestBlend = BLEND_INVSRCALPHA;
      continue;
    }
    if (!szValue) return Usage();
    ++i;
    if (strArg == "--fs") {
      pMaterial->m_fsFile = szValue;
    } else if (strArg == "--vs") {
      pMaterial->m_vsFile = szValue;
    } else if (strArg == "--name") {
      pMaterial->SetName(TName(szValue));
    } else if (strArg == "--texture") {
      const char* szEquals = std::strchr(szValue, '=');
      if (!szEquals) return Usage();
      pMaterial->AddTextureParam(TName(std::string(szValue, szEquals).c_str()), TName(szEquals + 1));
    } else if (strArg == "--point") {
      mSamplers[szValue].Filter = FILTER_MIN_MAG_MIP_POINT;
    } else if (strArg == "--clamp") {
      mSamplers[szValue].AddressU = mSamplers[szValue].AddressV = TEXTURE_ADDRESS_CLAMP;
    } else {
      return Usage();
    }
  }
  if (pMaterial->m_fsFile.Size() == 0 || pMaterial->m_vsFile.Size() == 0) return Usage();
  for (const auto& sampler : mSamplers) pMaterial->AddSamplerParam(TName(sampler.first.c_str()), sampler.second);
  const bool bSaved = ResourceDatabase::SaveMaterial(pMaterial, szOut);
  delete pMaterial;
  if (!bSaved) {
    std::fprintf(stderr, "matgen: cannot write %s\n", szOut);
    return 1;
  }
  return 0;
}
