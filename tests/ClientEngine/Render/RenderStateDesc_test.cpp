// Render state descriptors: defaults, file orders in both directions, and which descriptors
// become state objects.
#include "ClientEngine/Render/RenderStateDesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ClientEngine/Render/RenderStates.h"
#include "Core/IO/QvSerializer.h"
#include "Core/IO/QvStream.h"
#include "support/BackEndTest.h"

using namespace nsQV;

namespace {

// Serialises a copy, so a test can pass a temporary or a descriptor it still needs for a later
// comparison.
template <class Desc>
std::vector<uint8_t> Write(Desc desc) {
  QvDataBuffer stream;
  QvBinWriter writer(&stream);
  writer << desc;
  // The copy stops at the count of bytes written, so spare room in the stream's buffer can never
  // enter a comparison.
  return std::vector<uint8_t>(stream.GetData(0), stream.GetData(0) + writer.GetWritedDataSize());
}

// Reading starts from a default-constructed descriptor, so a field the reader skipped would keep
// its default instead of the file's value. That is why the file-order tests change many fields
// away from their defaults.
template <class Desc>
Desc Read(const std::vector<uint8_t>& vBytes, bool* pFailed = nullptr) {
  QvDataBuffer stream;
  stream.CreateData(uint32_t(vBytes.size()), vBytes.data());
  QvBinReader reader(&stream);
  Desc desc;
  reader << desc;
  // A failed read still returns the descriptor, and the failure shows only in this flag. Callers
  // that expect a complete record pass no pointer and rely on their field comparisons.
  if (pFailed) *pFailed = reader.IsFailed();
  return desc;
}

// Appends the lowest byte first, so 0x11223344 becomes 44 33 22 11 whatever the byte order of the
// host.
void Put32(std::vector<uint8_t>& v, uint32_t n) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(n >> (8 * i)));
}
// Copies the bit pattern and does not convert the value: 0.5f is 0x3F000000 and is appended as 00
// 00 00 3F.
void PutFloat(std::vector<uint8_t>& v, float f) {
  uint32_t n;
  std::memcpy(&n, &f, 4);
  Put32(v, n);
}

}  // namespace

TEST(RenderStateDesc, DefaultBlendBytesReadAsTheDefaultAndWriteBackIdentically) {
  // Six 32-bit values (1, 0, 0, 1, 0, 0) take 24 bytes, then come eight enable flags and eight
  // write masks, 40 bytes in total. The masks default to 15 for targets 0 to 3 and to 0 for
  // targets 4 to 7.
  const std::vector<uint8_t> vBytes = {1, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0, 1, 0,
                                       0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 15, 15, 15, 15, 0, 0, 0, 0};
  SBlendDesc desc = Read<SBlendDesc>(vBytes);
  EXPECT_TRUE(desc == SBlendDesc());
  EXPECT_EQ(Write(desc), vBytes);
}

TEST(RenderStateDesc, DefaultsOfEveryField) {
  SDepthStencilDesc depth;
  EXPECT_FALSE(depth.DepthEnable);
  EXPECT_TRUE(depth.DepthWriteMask);
  EXPECT_EQ(depth.DepthFunc, CMP_LESS);
  EXPECT_EQ(depth.StencilReadMask, 0xFFFFFFFFu);
  EXPECT_EQ(depth.StencilOpFace, FRONT);
  EXPECT_EQ(depth.BackOp.StencilFunc, CMP_ALWAYS);
  // These 26 bytes pin the defaults through the file order: fill mode 0, cull mode 1, culling off,
  // counter-clockwise front on, three zero floats and four cleared flags.
  EXPECT_EQ(Write(SRasterizerDesc()),
            (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0}));
  SSamplerDesc sampler;
  EXPECT_EQ(sampler.Filter, FILTER_MIN_POINT_MAG_MIP_LINEAR);
  EXPECT_EQ(sampler.AddressU, TEXTURE_ADDRESS_WRAP);
  EXPECT_EQ(sampler.ComparisonFunc, CMP_NEVER);
  EXPECT_TRUE(sampler.BorderColor == Color::Black);
  // 52 bytes are thirteen 4-byte values: filter, three address modes, comparison, LOD bias,
  // anisotropy, four colour components and two LOD limits.
  EXPECT_EQ(Write(sampler).size(), 52u);
  SBlendDesc blend;
  SDepthStencilDesc depthStencil;
  SRasterizerDesc rasterizer;
  // One field of each descriptor is moved off its default first, otherwise the comparison after
  // RI_InitStateDesc would pass even if the call did nothing.
  blend.SrcBlend = BLEND_ZERO;
  depthStencil.DepthEnable = true;
  rasterizer.CullFace = true;
  sampler.Filter = FILTER_ANISOTROPIC;
  RI_InitStateDesc(blend, depthStencil, rasterizer, sampler);
  EXPECT_TRUE(blend == SBlendDesc() && depthStencil == SDepthStencilDesc() &&
              rasterizer == SRasterizerDesc() && sampler == SSamplerDesc());
}

TEST(RenderStateDesc, FileOrdersOfEveryRecord) {
  SBlendDesc blend;
  blend.SrcBlend = BLEND_SRCALPHA;
  blend.DestBlend = BLEND_INVSRCALPHA;
  blend.BlendOp = BLENDOP_MAX;
  blend.SrcBlendAlpha = BLEND_DESTCOLOR;
  blend.DestBlendAlpha = BLEND_BLENDFACTOR;
  blend.BlendOpAlpha = BLENDOP_SUBTRACT;
  // Setting the first and last elements shows both the direction and the full length of the arrays
  // in the file.
  blend.BlendEnable[0] = blend.BlendEnable[7] = true;
  blend.RenderTargetWriteMask[0] = 3;
  blend.RenderTargetWriteMask[7] = 9;
  std::vector<uint8_t> vBlend;
  // The colour source, destination and operation come first, then the same three for alpha. The
  // six numbers differ enough between the two groups that swapping them would be noticed.
  for (uint32_t n : {4, 5, 4, 8, 11, 1}) Put32(vBlend, n);
  vBlend.insert(vBlend.end(), {1, 0, 0, 0, 0, 0, 0, 1, 3, 15, 15, 15, 0, 0, 0, 9});
  EXPECT_EQ(Write(blend), vBlend);
  EXPECT_TRUE(Read<SBlendDesc>(vBlend) == blend);

  SDepthStencilDesc depth;
  depth.DepthEnable = true;
  depth.DepthWriteMask = false;
  depth.DepthFunc = CMP_GREATEREQUAL;
  depth.StencilEnable = true;
  depth.StencilReadMask = 0x11223344;
  depth.StencilWriteMask = 0x55;
  depth.StencilOpFace = TWOSIDE;
  depth.FrontOp.StencilFailOp = STENCILOP_ZERO;
  depth.FrontOp.StencilFunc = CMP_NOTEQUAL;
  depth.BackOp.StencilPassOp = STENCILOP_DECR;
  // The record is packed: two flag bytes, a 32-bit function and a third flag byte put the stencil
  // masks at offset 7. Padding for alignment would break the byte comparison.
  std::vector<uint8_t> vDepth = {1, 0};
  Put32(vDepth, 6);
  vDepth.push_back(1);
  // After the two masks and the face (2) come four values for the front and four for the back. The
  // function is last in each group: 5 is the front's CMP_NOTEQUAL, and the final 7 is the back's
  // default CMP_ALWAYS.
  for (uint32_t n : {0x11223344u, 0x55u, 2u, 1u, 0u, 0u, 5u, 0u, 0u, 7u, 7u}) Put32(vDepth, n);
  EXPECT_EQ(vDepth.size(), 51u);
  EXPECT_EQ(Write(depth), vDepth);
  EXPECT_TRUE(Read<SDepthStencilDesc>(vDepth) == depth);

  // A file sets all eleven fields, the four the constructor has no use for included.
  SRasterizerDesc raster;
  raster.FillMode = FILL_WIREFRAME;
  raster.CullMode = CULL_FRONT;
  raster.CullFace = true;
  raster.FrontCounterClockwise = false;
  raster.DepthBias = 1.5f;
  raster.DepthBiasClamp = -2.0f;
  raster.SlopeScaledDepthBias = 0.25f;
  raster.DepthClipEnable = true;
  raster.ScissorEnable = true;
  raster.MultisampleEnable = false;
  raster.AntialiasedLineEnable = true;
  std::vector<uint8_t> vRaster;
  Put32(vRaster, 1);
  Put32(vRaster, 0);
  vRaster.insert(vRaster.end(), {1, 0});
  for (float f : {1.5f, -2.0f, 0.25f}) PutFloat(vRaster, f);
  // Only the third of these flags is clear, which is the multisample one. Two enums, two flags,
  // three floats and these four flags give 8 + 2 + 12 + 4 = 26 bytes.
  vRaster.insert(vRaster.end(), {1, 1, 0, 1});
  EXPECT_EQ(vRaster.size(), 26u);
  EXPECT_EQ(Write(raster), vRaster);
  EXPECT_TRUE(Read<SRasterizerDesc>(vRaster) == raster);

  SSamplerDesc sampler;
  sampler.Filter = FILTER_COMPARISON_ANISOTROPIC;
  sampler.AddressU = TEXTURE_ADDRESS_MIRROR;
  sampler.AddressV = TEXTURE_ADDRESS_CLAMP;
  sampler.AddressS = TEXTURE_ADDRESS_BORDER;
  sampler.ComparisonFunc = CMP_EQUAL;
  sampler.MipLODBias = 0.5f;
  sampler.MaxAnisotropy = 8;
  sampler.BorderColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
  sampler.MinLOD = 1.0f;
  sampler.MaxLOD = 6.0f;
  std::vector<uint8_t> vSampler;
  // Filter 17 leads, then the U, V and S address modes as 1, 2 and 3, then the comparison. Three
  // different modes expose any swap between the axes.
  for (uint32_t n : {17, 1, 2, 3, 2}) Put32(vSampler, n);
  PutFloat(vSampler, 0.5f);
  Put32(vSampler, 8);
  for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 1.0f, 6.0f}) PutFloat(vSampler, f);
  EXPECT_EQ(Write(sampler), vSampler);
  EXPECT_TRUE(Read<SSamplerDesc>(vSampler) == sampler);
}

TEST(RenderStateDesc, AnyNonZeroFlagByteReadsAsTrue) {
  // None of the three flag bytes used here is 1, so a reader that tested for exactly 1 would fail.
  std::vector<uint8_t> vBytes = {2, 0x80};
  Put32(vBytes, 1);
  vBytes.push_back(0x10);
  // Seven bytes are filled so far. Zeros bring the record to its full 51 bytes, so the reader does
  // not run out of data.
  vBytes.resize(51, 0);
  SDepthStencilDesc desc = Read<SDepthStencilDesc>(vBytes);
  EXPECT_TRUE(desc.DepthEnable);
  EXPECT_TRUE(desc.DepthWriteMask);
  EXPECT_TRUE(desc.StencilEnable);
}

TEST(RenderStateDesc, TruncatedRecordReadsZerosAndFails) {
  bool bFailed = false;
  // The six bytes hold a complete filter value, 7, and half of AddressU. The leftover 2 would mean
  // clamp if it were kept, but the incomplete value reads as 0, which is wrap.
  SSamplerDesc desc = Read<SSamplerDesc>({7, 0, 0, 0, 2, 0}, &bFailed);
  EXPECT_TRUE(bFailed);
  EXPECT_EQ(desc.Filter, FILTER_MIN_MAG_MIP_LINEAR);
  EXPECT_EQ(desc.AddressU, TEXTURE_ADDRESS_WRAP);
}

TEST_F(BackEndTest, DefaultDescriptorsNeedNoStateObject) {
  // Null is the normal result for a default descriptor and not an error, so code using CreateState
  // has to accept it.
  EXPECT_EQ(CreateState(SBlendDesc()), nullptr);
  EXPECT_EQ(CreateState(SDepthStencilDesc()), nullptr);
  EXPECT_EQ(CreateState(SRasterizerDesc()), nullptr);
}

TEST_F(BackEndTest, AnyChangedFieldMakesAStateObject) {
  // Each entry changes one field from a fresh default, so a comparison that overlooked that field
  // would return null and fail the loop.
  const std::function<void(SBlendDesc&)> blendChanges[] = {
      [](SBlendDesc& d) { d.BlendEnable[3] = true; },
      [](SBlendDesc& d) { d.DestBlendAlpha = BLEND_ONE; },
      [](SBlendDesc& d) { d.RenderTargetWriteMask[5] = 1; },
  };
  for (const auto& change : blendChanges) {
    SBlendDesc desc;
    change(desc);
    QvBlendState* pState = CreateState(desc);
    ASSERT_NE(pState, nullptr);
    EXPECT_TRUE(pState->IsInitialized());
    EXPECT_FALSE(pState->m_handle.bBlend);  // target 0 does not blend: the state sets nothing
    // The test holds the reference that CreateState returned and gives it back on each pass.
    pState->Release();
  }
  const std::function<void(SDepthStencilDesc&)> depthChanges[] = {
      [](SDepthStencilDesc& d) { d.DepthEnable = true; },
      [](SDepthStencilDesc& d) { d.StencilWriteMask = 0; },
      [](SDepthStencilDesc& d) { d.BackOp.StencilFunc = CMP_LESS; },
  };
  for (const auto& change : depthChanges) {
    SDepthStencilDesc desc;
    change(desc);
    QvDepthStencilState* pState = CreateState(desc);
    ASSERT_NE(pState, nullptr);
    EXPECT_TRUE(pState->IsInitialized());
    pState->Release();
  }
  // FILL_SOLID counts as a change because the default fill mode is stored as 0, a value distinct
  // from it.
  const std::function<void(SRasterizerDesc&)> rasterChanges[] = {
      [](SRasterizerDesc& d) { d.FillMode = FILL_SOLID; },
      [](SRasterizerDesc& d) { d.AntialiasedLineEnable = true; },
      [](SRasterizerDesc& d) { d.SlopeScaledDepthBias = -1.0f; },
  };
  for (const auto& change : rasterChanges) {
    SRasterizerDesc desc;
    change(desc);
    QvRasterizerState* pState = CreateState(desc);
    ASSERT_NE(pState, nullptr);
    EXPECT_TRUE(pState->IsInitialized());
    pState->Release();
  }
  SBlendDesc blending;
  blending.BlendEnable[0] = true;
  QvBlendState* pState = CreateState(blending);
  ASSERT_NE(pState, nullptr);
  EXPECT_TRUE(pState->m_handle.bBlend);
  // Enabling target 0 turns blending on, while the default factors and operations leave nCount at
  // 0.
  EXPECT_EQ(pState->m_handle.nCount, 0);
  pState->Release();
}

TEST_F(BackEndTest, AttachingAnotherSamplerDescriptorRebuildsTheHandle) {
  SamplerStateInfo slot{"Tex", ANY_SHADER, 0};
  SamplerState state(&slot);
  EXPECT_EQ(state.m_handle, nullptr);
  EXPECT_STREQ(state.GetName(), "Tex");
  SSamplerDesc desc;
  state.AttachSampler(desc);
  ASSERT_NE(state.m_handle, nullptr);
  // A default sampler descriptor does get a handle, unlike the default state descriptors above,
  // but the handle has no entries.
  EXPECT_EQ(state.m_handle->nCount, 0);
  desc.AddressU = TEXTURE_ADDRESS_CLAMP;
  state.AttachSampler(desc);
  // The count is asserted first because the next line reads the first entry.
  ASSERT_EQ(state.m_handle->nCount, 1);
  EXPECT_EQ(state.m_handle->aSet[0].nValue, 0x812F);  // GL_CLAMP_TO_EDGE
  const SES2SamplerHandle* pHandle = state.m_handle;
  // Attaching an equal descriptor again keeps the handle, so repeated attaches cost no rebuild.
  state.AttachSampler(desc);
  EXPECT_EQ(state.m_handle, pHandle);
}
