// Material files through the material decoder: any input either fails to decode or decodes to
// a material whose encoding decodes again to the same encoding (the input itself may spell a
// flag or a name differently). Counts are bounded by the bytes left, so no input makes the
// decoder grow its lists beyond what the file could hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClientEngine/Material/Material.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    std::vector<Bytes> seeds;
    for (int n = 0; n < 3; ++n) {
      QvMaterial material("Seed");
      material.m_fsFile = "Unlit.fsh";
      material.m_vsFile = "Unlit.vsh";
      for (int i = 0; i < n; ++i) {
        material.AddTextureParam("DiffuseMap", "Textures/Crate.pvr");
        material.AddSamplerParam("DiffuseMap", SSamplerDesc());
      }
      material.m_dBlend.BlendEnable[0] = n == 2;
      seeds.push_back(qvfuzz::Write([&](QvBinWriter& writer) { material.Serialize(writer); }));
    }
    return seeds;
  }();
  return s_seeds;
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, nullptr)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data, size);
  QvBinReader reader(&stream);
  QvMaterial material;
  if (!material.Serialize(reader)) return 0;
  QV_ASSERT(material.m_vTextureParams.size() <= size / 8 && material.m_vSamplerParams.size() <= size / 56);
  QvMaterial reread;
  qvfuzz::CheckReencoding(material, reread);
  return 0;
}
