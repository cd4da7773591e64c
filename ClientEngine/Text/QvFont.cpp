/*
 * Queues strings per font and pixel size on the main thread and hands them to the render side as
 * one command per font. PrintTextW finds or makes the glyph cache of a size and appends the string
 * to it; UploadGPU empties those queues into sub-batches, and the command swaps them into a pooled
 * FontDrawBatch, which rasterises and draws them. A cache is thus shared by both sides: the string
 * queue belongs to the main thread, the glyph entries and packing cursor to the render side. Init
 * has to run before LoadFont, because a face can only be opened on a live FreeType library.
 */
#include "ClientEngine/Text/QvFont.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "ClientEngine/Material/Shader.h"
#include "ClientEngine/Mesh/InputLayout.h"
#include "ClientEngine/Render/RenderCommands.h"
#include "ClientEngine/Render/Renderer.h"
#include "ClientEngine/Resource/ResourceDatabase.h"
#include "ClientEngine/Resource/Texture.h"
#include "ClientEngine/Text/FontDrawBatch.h"
#include "ClientEngine/Text/ScreenQuads.h"
#include "ClientEngine/View/RenderView.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvFileSystem.h"

namespace nsQV {

std::map<TName, QvFont*> g_mFonts;
Shader* g_pFontShader = nullptr;
int g_nFontTextureIdx = -1;
InputLayout* g_pFontIL = nullptr;
QvVBO* g_pFontVBO = nullptr;
QvIBO* g_pFontIBO = nullptr;
const uint32_t g_nFontVBSize = nMaxChars * kQuadBytes;
// Six 16-bit indices per quad, hence 12 bytes.
const uint32_t g_nFontIBSize = nMaxChars * 12;
// Byte offset at which the next text batch starts writing. After a batch of 10 characters from 0
// it is 800, so the next string starts at vertex 40 and index 60.
uint32_t g_nFontVBUsedSize = 0;

namespace {

FT_Library s_freetype = nullptr;

// The initialiser runs for its side effect, installing the hooks during static initialisation.
// InitFonts goes through a lambda that drops Init's bool.
const bool s_bHooked = [] {
  g_RendererHooks.InitFonts = [] { QvFont::Init(); };
  g_RendererHooks.UnitFonts = &QvFont::Unit;
  g_RendererHooks.ResetAllFonts = &QvFont::ResetAllFonts;
  g_RendererHooks.RenderFonts = &QvFont::Render;
  g_RendererHooks.ClearFonts = &QvFont::Clear;
  return true;
}();

// Takes the pointer by reference so that the global itself ends up null. Init relies on this: it
// tests g_pFontIL to tell whether it has already run.
template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Zeroes every row of a new glyph texture.
class ClearFontTextureCmd final : public TRenderCommand<ClearFontTextureCmd> {
 public:
  explicit ClearFontTextureCmd(TextureBase* pTexture) : m_pTexture(pTexture) {}
  void Execute() {
    QvLockData lock;
    const Rect rect{0, 0, int(m_pTexture->GetWidth()), int(m_pTexture->GetHeight())};
    if (!m_pTexture->Map(0, lock, rect, MAP_WRITE)) return;
    // Glyph copies write only the bitmap, while a quad samples its whole cell, including the left
    // bearing and the rows above the glyph. Those texels have to be 0 beforehand or stale values
    // would show around the letters.
    for (int r = 0; r < rect.h; ++r) std::memset(static_cast<uint8_t*>(lock.m_pBits) + r * lock.m_nPitch, 0, size_t(lock.m_nPitch));
    m_pTexture->Unmap(0);
  }

 private:
  TextureBase* m_pTexture;
};

// One font's strings for one view; the sub-batches travel by value to the render side.
class FontDrawBatchCmd final : public TRenderCommand<FontDrawBatchCmd> {
 public:
  FontDrawBatchCmd(RenderView* pView, std::vector<FontDrawSubBatch>&& vSubBatches, uint32_t nBytes)
      : m_pView(pView), m_vSubBatches(std::move(vSubBatches)), m_nBytes(nBytes) {}
  void Execute() {
    if (m_vSubBatches.empty()) return;
    DrawBatchData data;
    // The outer batch is initialised from default data; the buffers, layout and topology were
    // already set on each sub-batch by UploadGPU, and the sub-batches are what is drawn.
    FontDrawBatch* pBatch = data.CreateFontDrawBatch();
    pBatch->m_pSubBatches.swap(m_vSubBatches);
    pBatch->m_nNeedLockVBSize = m_nBytes;
    m_pView->CommitDrawBatch(g_pFontShader, pBatch);
  }

 private:
  RenderView* m_pView;
  std::vector<FontDrawSubBatch> m_vSubBatches;
  uint32_t m_nBytes;
};

int Trunc255(float f) {
  const float v = std::trunc(f * 255.0f);
  // Written as a negated comparison so that NaN lands here too and gives 0, since converting it to
  // int is undefined.
  if (!(v > float(INT_MIN))) return v != v ? 0 : INT_MIN;
  // float(INT_MAX) rounds up to 2^31, so the test has to be >= to keep 2^31 itself away from the
  // cast.
  if (v >= float(INT_MAX)) return INT_MAX;
  return int(v);
}

}  // namespace

// Each quad is two triangles sharing the top-right to bottom-left diagonal, wound the same way;
// quad 1 gets 4, 5, 6 and 5, 7, 6. From quad 16,384 on, 4q no longer fits 16 bits and wraps to 0,
// which is why text drawing stops at kAddressableQuads.
void FillQuadIndices(uint16_t* pIndices, uint32_t nQuads) {
  for (uint32_t q = 0; q < nQuads; ++q, pIndices += 6) {
    const uint32_t v = 4 * q;
    pIndices[0] = uint16_t(v);
    pIndices[1] = uint16_t(v + 1);
    pIndices[2] = uint16_t(v + 2);
    pIndices[3] = uint16_t(v + 1);
    pIndices[4] = uint16_t(v + 3);
    pIndices[5] = uint16_t(v + 2);
  }
}

// Color(1, 0.5, 0, 1) gives 255, 127, 0 and 255, packed as 0xFF007FFF: 127.5 is truncated, not
// rounded.
uint32_t PackColor(const Color& color) {
  return uint32_t(Trunc255(color.r)) | uint32_t(Trunc255(color.g)) << 8 | uint32_t(Trunc255(color.b)) << 16 |
         uint32_t(Trunc255(color.a)) << 24;
}

FT_Library GetFreeTypeLibrary() { return s_freetype; }

// The array's member defaults make each entry start absent. The reference taken here is the one
// the destructor releases.
SFontTexture::SFontTexture(int nFontSize, TextureBase* pTexture)
    : m_CharInfo(new SCharInfo[kCharInfoCount]), m_nFontSize(nFontSize) {
  m_TextureData.m_pTexture = pTexture;
  if (pTexture) pTexture->AddRef();
}

SFontTexture::~SFontTexture() {
  if (m_TextureData.m_pTexture) m_TextureData.m_pTexture->Release();
}

// The space of forgotten glyphs is not reclaimed: they are rasterised again further along the
// cursor. RestartCache rewinds the cursor itself before calling this.
void SFontTexture::Reset() {
  m_mCharInfo.clear();
  std::fill(m_CharInfo.get(), m_CharInfo.get() + kCharInfoCount, SCharInfo());
}

void SFontTexture::AddDrawString(const QvStringW& text, int x, int y, const Color& color) {
  SDrawTextInfo& info = m_pDrawTextInfos.emplace_back();
  info.m_string.assign(text.GetString(), text.GetString() + text.Size());
  // Has to equal m_string.size(), as BuildTextQuads reads up to this many characters from the
  // string.
  info.m_nCharNum = text.Size();
  info.m_x = x;
  info.m_y = y;
  info.m_color = color;
}

QvFont::QvFont(const TName& name, int nTextureSize) : m_Name(name), m_nTextureSize(nTextureSize) {}

// Leaves the face alone: UnloadFont closes it just before the delete, and Unit closes it with the
// library.
QvFont::~QvFont() {
  for (SFontTexture* pCache : m_vFontTextures) delete pCache;
}

bool QvFont::Init() {
  QV_CHECK_MAIN_THREAD();
  // A repeated call builds nothing and does not retry FreeType; it only reports whether the
  // library is up.
  if (g_pFontIL) return s_freetype != nullptr;
  g_FontDrawBatchPoolMgr = new TDrawBatchPoolManager<FontDrawBatch, 4>;
  g_pFontIL = new InputLayout;
  // Offsets follow SScreenVertex: 8 bytes of position, 8 of texture coordinates, 4 of colour, 20
  // in all.
  g_pFontIL->AddElement(DT_FLOAT, 2, DU_POSITION, 0);
  g_pFontIL->AddElement(DT_FLOAT, 2, DU_TEXCOORD, 0);
  g_pFontIL->AddElement(DT_UBYTE, 4, DU_COLOR, 0);
  g_pFontIL->InitRenderResource();
  g_pFontVBO = new QvVBO(g_nFontVBSize, nullptr, true);
  g_pFontVBO->InitRenderResource();
  {
    std::unique_ptr<uint16_t[]> pIndices(new uint16_t[nMaxChars * 6]);
    FillQuadIndices(pIndices.get(), nMaxChars);
    g_pFontIBO = new QvIBO(g_nFontIBSize, pIndices.get(), false);
    g_pFontIBO->InitRenderResource();
  }
  if (FT_Init_FreeType(&s_freetype) != 0) {
    s_freetype = nullptr;
    WriteLog("ClientError", "Failed to init the free type library!!!");
    return false;
  }
  g_pFontShader = Shader::CreateShaderFromFile("Font.fsh", "Font.vsh");
  if (g_pFontShader) {
    g_pFontShader->AttachState(CreateState(AlphaBlendDesc()));
    SSamplerDesc sampler;
    // Quads are sized so that one texel covers one pixel, so point sampling reproduces the glyph
    // without blur.
    sampler.Filter = FILTER_MIN_MAG_MIP_POINT;
    g_pFontShader->BindSampler("FontSampler", sampler);
    g_pFontShader->AttachOverlayStates(true);
    g_nFontTextureIdx = g_pFontShader->GetTextureIndex("FontSampler");
  }
  // Also true when the shader could not be created: fonts still load, but UploadGPU discards their
  // strings.
  return true;
}

void QvFont::Unit() {
  // Closing the library closes every face, while the file bytes they were opened on still exist.
  if (s_freetype && FT_Done_FreeType(s_freetype) != 0)
    WriteLog("ClientError", "Failed to unit the free type library!!!");
  s_freetype = nullptr;
  for (auto& entry : g_mFonts) delete entry.second;
  g_mFonts.clear();
  ReleaseAndClear(g_pFontIL);
  ReleaseAndClear(g_pFontShader);
  g_nFontTextureIdx = -1;
  ReleaseAndClear(g_pFontVBO);
  ReleaseAndClear(g_pFontIBO);
  delete g_FontDrawBatchPoolMgr;
  g_FontDrawBatchPoolMgr = nullptr;
  g_nFontVBUsedSize = 0;
}

QvFont* QvFont::LoadFont(const TName& name) {
  auto it = g_mFonts.find(name);
  if (it != g_mFonts.end()) return it->second;
  const QvStringA strPath = QvStringA("Fonts/") + name.ToString();
  // Owned by the unique_ptr until the face is open, so a failure frees it and registers nothing; a
  // later call tries the file again.
  std::unique_ptr<QvFont> pFont(new QvFont(name, 512));
  if (!QvFileSystem::LoadStreamFile(strPath.GetString(), &pFont->m_FileData) || !pFont->m_FileData.HasData()) {
    WriteLog("ClientError", "Failed to load the font file[%s]!", strPath.GetString());
    return nullptr;
  }
  if (!s_freetype || FT_New_Memory_Face(s_freetype, pFont->m_FileData.GetData(0), FT_Long(pFont->m_FileData.GetSize()),
                                        0, &pFont->m_pFace) != 0) {
    pFont->m_pFace = nullptr;
    WriteLog("ClientError", "Failed to load the free type font[%s]!", strPath.GetString());
    return nullptr;
  }
  pFont->m_nNumFaces = pFont->m_pFace->num_faces;
  // The rasteriser passes characters to FT_Get_Char_Index as Unicode code points.
  FT_Select_Charmap(pFont->m_pFace, FT_ENCODING_UNICODE);
  // 1024 is 16 points in 26.6 units, which at 4608 by 72 dpi makes 1024 by 16 pixels per em.
  // RasteriseSubBatch requests the cache's own size before rasterising, replacing this one.
  FT_Set_Char_Size(pFont->m_pFace, 1024, 0, 4608, 72);
  QvFont* pLoaded = pFont.release();
  g_mFonts[name] = pLoaded;
  return pLoaded;
}

void QvFont::UnloadFont(const TName& name) {
  auto it = g_mFonts.find(name);
  if (it == g_mFonts.end()) return;
  QvFont* pFont = it->second;
  g_mFonts.erase(it);
  // Strings of this font still on their way hold its face and caches: they go first.
  if (g_bMultiThreadRendering.load(std::memory_order_relaxed)) Renderer::WaitRenderComplete();
  // The face goes before the font, whose deletion frees the file bytes the face reads from.
  if (pFont->m_pFace && FT_Done_Face(pFont->m_pFace) != 0)
    WriteLog("ClientError", "Failed to unload the free type font[%s]!", name.GetString());
  delete pFont;
}

SFontTexture* QvFont::FindFontTexture(int nSize) {
  for (SFontTexture* pCache : m_vFontTextures)
    if (pCache->m_nFontSize == nSize) return pCache;
  return nullptr;
}

SFontTexture* QvFont::CreateFontTexture(int nSize) {
  QV_CHECK_MAIN_THREAD();
  const std::string strID = std::string(m_Name.GetString()) + "_Font_Texture_Size_" + std::to_string(nSize);
  TextureBase* pTexture = ResourceDatabase::CreateTexture(strID.c_str(), unsigned(m_nTextureSize),
                                                          unsigned(m_nTextureSize), DEFMT_A8, 0, TT_2D, true);
  if (!pTexture) return nullptr;
  pTexture->InitRenderResource();
  // Queued before the cache exists, hence ahead of any text command that could put glyphs into the
  // texture.
  EnqueueRenderCommand<ClearFontTextureCmd>(pTexture);
  SFontTexture* pCache = new SFontTexture(nSize, pTexture);
  m_vFontTextures.push_back(pCache);
  return pCache;
}

void QvFont::PrintTextW(const QvStringW& text, int nSize, int x, int y, const Color& color) {
  QV_CHECK_MAIN_THREAD();
  if (text.Empty() || nSize <= 0) return;
  SFontTexture* pCache = FindFontTexture(nSize);
  if (!pCache) pCache = CreateFontTexture(nSize);
  if (pCache) pCache->AddDrawString(text, x, y, color);
}

void QvFont::PrintTextA(const char* szText, int nSize, int x, int y, const Color& color) {
  PrintTextW(QvStringW(szText ? szText : ""), nSize, x, y, color);
}

void QvFont::UploadGPU(RenderView* pView, const Matrix4&) {
  QV_CHECK_MAIN_THREAD();
  DrawBatchData templ;
  templ.pVBO = g_pFontVBO;
  templ.pIBO = g_pFontIBO;
  templ.pInputLayout = g_pFontIL;
  templ.topology = PT_TRIANGLES;
  std::vector<FontDrawSubBatch> vSubBatches;
  uint64_t nBytes = 0;
  // Strings are grouped by size, in the order the sizes were first used, and only then by print
  // order. Where strings overlap, a later print in an older size can therefore lie underneath.
  for (SFontTexture* pCache : m_vFontTextures) {
    for (SDrawTextInfo& info : pCache->m_pDrawTextInfos) {
      const uint32_t n = info.m_nCharNum;
      if (n == 0) continue;
      FontDrawSubBatch& sub = vSubBatches.emplace_back();
      templ.InitDrawBatch(&sub);
      sub.m_string = std::move(info.m_string);
      sub.m_TextInfo = pCache;
      sub.m_nCharCount = n;
      sub.m_x = info.m_x;
      sub.m_y = info.m_y;
      sub.m_color = PackColor(info.m_color);
      // Provisional counts for the whole string; ActualRender recomputes them once it knows how
      // many characters fit the buffer.
      sub.numPrimitive = 2 * n;
      sub.nVertexCount = 4 * n;
      sub.numIndices = 6 * n;
      sub.m_pFontFace = m_pFace;
      nBytes += kQuadBytes * n;
    }
    // Emptied even when the strings are about to be discarded, so queues do not grow while there
    // is no shader. A second view in the same frame finds nothing left to draw.
    pCache->m_pDrawTextInfos.clear();
  }
  // Without a text shader nothing could draw them.
  if (!g_pFontShader || !pView) vSubBatches.clear();
  // Far more than the buffer holds is as good as just more: the render side clips it.
  EnqueueRenderCommand<FontDrawBatchCmd>(pView, std::move(vSubBatches), uint32_t(std::min<uint64_t>(nBytes, UINT32_MAX)));
}

void QvFont::Render(RenderView* pView) {
  QV_CHECK_MAIN_THREAD();
  for (auto& entry : g_mFonts) entry.second->UploadGPU(pView, Matrix4::Identity);
}

void QvFont::Reset() {
  for (SFontTexture* pCache : m_vFontTextures) pCache->Reset();
}

void QvFont::ResetAllFonts() {
  for (auto& entry : g_mFonts) entry.second->Reset();
}

void QvFont::Clear() { g_nFontVBUsedSize = 0; }

}  // namespace nsQV
