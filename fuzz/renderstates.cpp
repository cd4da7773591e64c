// Render state descriptors through their readers, as material files hold them: blending, depth
// and stencil, stencil operations, rasterization and sampling. The reader stays inside its
// stream; a descriptor read whole writes back the bytes it came from (a flag as 0 or 1) and
// reads again into a descriptor equal to the first.
//
// Input: a selector byte (which descriptor), then the record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ClientEngine/Render/RenderStateDesc.h"
#include "fuzz/FuzzSupport.h"

using namespace nsQV;
using qvfuzz::Bytes;

namespace {

enum Selector : uint8_t { kBlend, kDepthStencil, kStencilOp, kRasterizer, kSampler, kSelectors };

template <class Desc>
Bytes Tagged(uint8_t selector, Desc desc) {
  Bytes seed(1, selector);
  const Bytes record = qvfuzz::Write([&](QvSerializer& w) { w << desc; });
  seed.insert(seed.end(), record.begin(), record.end());
  return seed;
}

const std::vector<Bytes>& Seeds() {
  static const std::vector<Bytes> s_seeds = [] {
    SBlendDesc blend;
    blend.BlendEnable[0] = true;
    blend.SrcBlend = BLEND_SRCALPHA;
    blend.DestBlend = BLEND_INVSRCALPHA;
    SDepthStencilDesc depth;
    depth.DepthEnable = true;
    depth.StencilEnable = true;
    depth.BackOp.StencilPassOp = STENCILOP_INCR;
    SRasterizerDesc raster;
    raster.CullFace = true;
    raster.DepthBias = 0.5f;
    SSamplerDesc sampler;
    sampler.Filter = FILTER_ANISOTROPIC;
    sampler.MaxAnisotropy = 4;
    sampler.BorderColor = Color(0.5f, 0.25f, 1, 1);
    return std::vector<Bytes>{
        Tagged(kBlend, SBlendDesc()),         Tagged(kBlend, blend),
        Tagged(kDepthStencil, depth),         Tagged(kStencilOp, SStencilOpDesc()),
        Tagged(kRasterizer, raster),          Tagged(kSampler, sampler),
    };
  }();
  return s_seeds;
}

// Descriptors compare their floats by value: a NaN read is equal to no other.
bool HoldsNaN(const SRasterizerDesc& d) {
  return std::isnan(d.DepthBias) || std::isnan(d.DepthBiasClamp) || std::isnan(d.SlopeScaledDepthBias);
}
bool HoldsNaN(const SSamplerDesc& d) {
  return std::isnan(d.MipLODBias) || std::isnan(d.MinLOD) || std::isnan(d.MaxLOD) || std::isnan(d.BorderColor.r) ||
         std::isnan(d.BorderColor.g) || std::isnan(d.BorderColor.b) || std::isnan(d.BorderColor.a);
}
template <class Desc>
bool HoldsNaN(const Desc&) {
  return false;
}

// Flags are the one-byte fields the reader folds to 0 or 1.
template <class Desc>
void FuzzDesc(QvBinReader& reader, const uint8_t* stored, size_t size) {
  Desc desc;
  reader << desc;
  QV_ASSERT(reader.GetCurPos() <= size);
  if (reader.IsFailed()) return;
  const Bytes written = qvfuzz::Write([&](QvSerializer& w) { w << desc; });
  QV_ASSERT(written.size() == reader.GetCurPos());
  for (size_t i = 0; i < written.size(); ++i) QV_ASSERT(written[i] == stored[i] || (written[i] == 1 && stored[i] > 1));
  QvDataBuffer again;
  qvfuzz::Fill(again, written.data(), written.size());
  QvBinReader rereader(&again);
  Desc reread;
  rereader << reread;
  QV_ASSERT(!rereader.IsFailed() && rereader.Remaining() == 0);
  QV_ASSERT(reread == desc || HoldsNaN(desc));
}

}  // namespace

QV_FUZZ_INITIALIZE(Seeds, nullptr)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] >= kSelectors) return 0;
  QvDataBuffer stream;
  qvfuzz::Fill(stream, data + 1, size - 1);
  QvBinReader reader(&stream);
  const uint8_t* stored = data + 1;
  switch (data[0]) {
    case kBlend: FuzzDesc<SBlendDesc>(reader, stored, size - 1); break;
    case kDepthStencil: FuzzDesc<SDepthStencilDesc>(reader, stored, size - 1); break;
    case kStencilOp: FuzzDesc<SStencilOpDesc>(reader, stored, size - 1); break;
    case kRasterizer: FuzzDesc<SRasterizerDesc>(reader, stored, size - 1); break;
    default: FuzzDesc<SSamplerDesc>(reader, stored, size - 1); break;
  }
  return 0;
}
