#include "ClientEngine/Text/FontDrawBatch.h"

#include <algorithm>
#include <cstring>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/Text/GlyphCache.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvLog.h"

namespace nsQV {

TDrawBatchPoolManager<FontDrawBatch, 4>* g_FontDrawBatchPoolMgr = nullptr;

FontDrawBatch* RequireFontDrawBatch() {
  QV_CHECK_RENDERING_THREAD();
  return g_FontDrawBatchPoolMgr->Require();
}

FontDrawBatch* DrawBatchData::CreateFontDrawBatch() const {
  FontDrawBatch* pBatch = RequireFontDrawBatch();
  InitDrawBatch(pBatch);
  return pBatch;
}

void RenderView::CommitDrawBatch(Shader* pShader, FontDrawBatch* pBatch) { CommitFontDrawBatch(pShader, pBatch); }

namespace {

// The whole of level 0 of a glyph texture, mapped; false when it cannot be.
bool MapTexels(TextureBase* pTexture, QvLockData& lock, SGlyphTexels& texels) {
  if (!pTexture) return false;
  const Rect rect{0, 0, int(pTexture->GetWidth()), int(pTexture->GetHeight())};
  if (!pTexture->Map(0, lock, rect, MAP_WRITE)) return false;
  texels.pBits = static_cast<uint8_t*>(lock.m_pBits);
  texels.nPitch = lock.m_nPitch;
  // A texture of a wider format than alpha is written one byte per texel, within its rows.
  texels.nWidth = std::min(rect.w, lock.m_nPitch);
  texels.nHeight = rect.h;
  return true;
}

bool HasMissingGlyphs(FontDrawSubBatch& sub) {
  for (QvWChar c : sub.m_string)
    if (c != 0 && !sub.m_TextInfo->GetCharInfo(unsigned(c)).IsPresent()) return true;
  return false;
}

// One pass over the string's missing glyphs; false when one did not fit below the last row.
bool RasteriseSubBatch(FontDrawSubBatch& sub) {
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(sub.m_TextInfo->m_nFontSize) * 64, 0, 0};
  if (!sub.m_pFontFace || FT_Request_Size(sub.m_pFontFace, &request) != 0) return true;
  if (!HasMissingGlyphs(sub)) return true;
  TextureBase* pTexture = sub.m_TextInfo->m_TextureData.m_pTexture;
  QvLockData lock;
  SGlyphTexels texels;
  if (!MapTexels(pTexture, lock, texels)) return true;
  const bool bFits = RasteriseMissingGlyphs(GetFreeTypeLibrary(), sub.m_pFontFace, *sub.m_TextInfo,
                                            sub.m_string.data(), uint32_t(sub.m_string.size()), texels);
  pTexture->Unmap(0);
  return bFits;
}

// Starts the cache over: empty texels, the cursor at the top-left corner, no glyphs.
void RestartCache(SFontTexture& cache) {
  TextureBase* pTexture = cache.m_TextureData.m_pTexture;
  QvLockData lock;
  SGlyphTexels texels;
  if (MapTexels(pTexture, lock, texels)) {
    for (int r = 0; r < texels.nHeight; ++r) std::memset(texels.pBits + r * texels.nPitch, 0, size_t(texels.nPitch));
    pTexture->Unmap(0);
  }
  cache.m_TextureData.m_nCurUsedX = 0;
  cache.m_TextureData.m_nCurUsedY = 0;
  cache.Reset();
}

void LogFull(SFontTexture& cache) {
  if (cache.m_bFullLogged) return;
  cache.m_bFullLogged = true;
  WriteLog("ClientError", "Font texture [%s] is full: the glyphs that do not fit are not drawn",
           cache.m_TextureData.m_pTexture->GetResourceID().GetString());
}

}  // namespace

void FontDrawBatch::ActualRender(Shader* pShader) {
  QV_CHECK_RENDERING_THREAD();
  // Glyphs. A pass that overflows its texture starts the cache over once per batch and runs the
  // passes of its strings again; what still does not fit stays absent.
  std::vector<SFontTexture*> vRestarted;
  for (size_t i = 0; i < m_pSubBatches.size(); ++i) {
    FontDrawSubBatch& sub = m_pSubBatches[i];
    if (!sub.m_TextInfo || RasteriseSubBatch(sub)) continue;
    SFontTexture& cache = *sub.m_TextInfo;
    if (std::find(vRestarted.begin(), vRestarted.end(), &cache) != vRestarted.end()) {
      LogFull(cache);
      continue;
    }
    vRestarted.push_back(&cache);
    RestartCache(cache);
    for (size_t j = 0; j <= i; ++j) {
      if (m_pSubBatches[j].m_TextInfo == &cache && !RasteriseSubBatch(m_pSubBatches[j])) LogFull(cache);
    }
  }

  // Upload. Indices reach only the first kAddressableQuads quads of the buffer: characters past
  // them in one view's frame are dropped.
  RenderView* pDefault = Renderer::GetDefaultRenderView();
  const int nViewWidth = pDefault ? pDefault->GetWidth() : 0;
  const int nViewHeight = pDefault ? pDefault->GetHeight() : 0;
  uint64_t nChars = 0;
  for (const FontDrawSubBatch& sub : m_pSubBatches) nChars += sub.m_nCharCount;
  const uint32_t nQuads = uint32_t(std::min<uint64_t>(nChars, kAddressableQuads));
  if (nChars > nQuads)
    WriteLog("ClientError", "Too much text in one frame: %llu characters are not drawn",
             static_cast<unsigned long long>(nChars - nQuads));
  const uint32_t nLimit = kAddressableQuads * kQuadBytes;
  const uint32_t nBytes = nQuads * kQuadBytes;
  uint32_t U = g_nFontVBUsedSize;
  int nMode = MAP_WRITE_NO_OVERWRITE;
  if (U + nBytes > nLimit) {
    U = 0;
    nMode = WRITE_DISCARD;
  }
  uint8_t* pMapped = nullptr;
  if (nBytes != 0 && nViewWidth > 0 && nViewHeight > 0 && g_pFontVBO)
    pMapped = static_cast<uint8_t*>(RI_MapVertexBuffer(g_pFontVBO->m_nHandle, int(U), int(nBytes), nMode));
  if (!pMapped) {
    m_pSubBatches.clear();
    return;
  }
  uint32_t nLeft = nQuads;
  const uint32_t U0 = U;
  for (FontDrawSubBatch& sub : m_pSubBatches) {
    const uint32_t n = std::min(sub.m_nCharCount, nLeft);
    nLeft -= n;
    sub.nRenderVertexOffset = U / sizeof(SScreenVertex);
    sub.nIndexOffset = (U / kQuadBytes) * 6;
    sub.numPrimitive = 2 * n;
    sub.nVertexCount = 4 * n;
    sub.numIndices = 6 * n;
    if (n == 0 || !sub.m_TextInfo) continue;
    const TextureBase* pTexture = sub.m_TextInfo->m_TextureData.m_pTexture;
    BuildTextQuads(*sub.m_TextInfo, sub.m_string.data(), n, sub.m_x, sub.m_y, sub.m_color, nViewWidth, nViewHeight,
                   int(pTexture->GetWidth()), int(pTexture->GetHeight()),
                   reinterpret_cast<SScreenVertex*>(pMapped + (U - U0)));
    U += n * kQuadBytes;
  }
  g_nFontVBUsedSize = U;
  RI_UnMapVertexBuffer(g_pFontVBO->m_nHandle);

  // Draw, one string at a time with its cache's texture.
  pShader->ApplyNoTextures();
  for (FontDrawSubBatch& sub : m_pSubBatches) {
    if (sub.numIndices == 0 || !sub.m_TextInfo) continue;
    pShader->CommitTextureToGPU(g_nFontTextureIdx, sub.m_TextInfo->m_TextureData.m_pTexture);
    sub.DrawBatch::ActualRender(pShader);
  }
  pShader->Cancel();
  m_pSubBatches.clear();
}

}  // namespace nsQV
