// The draw batches of text: one FontDrawBatch per font and view and frame, taken from the
// renderer's frame pool, holding one FontDrawSubBatch per string. On the render side it
// rasterises the glyphs its strings lack, writes one quad per character into the shared vertex
// buffer and draws each string with its cache's texture.
#pragma once

#include <vector>

#include "ClientEngine/Render/DrawBatchPool.h"
#include "ClientEngine/Text/QvFont.h"
#include "ClientEngine/View/DrawBatch.h"

namespace nsQV {

class FontDrawSubBatch : public DrawBatch {
 public:
  FT_Face m_pFontFace = nullptr;
  uint32_t m_nCharCount = 0;
  std::vector<QvWChar> m_string;
  SFontTexture* m_TextInfo = nullptr;
  int m_x = 0;
  int m_y = 0;
  uint32_t m_color = 0;
};

class FontDrawBatch : public DrawBatch {
 public:
  void ActualRender(Shader* pShader) override;

  std::vector<FontDrawSubBatch> m_pSubBatches;
  uint32_t m_nNeedLockVBSize = 0;  // 80 bytes per character
};

// Made by the font system's start and deleted by its stop.
extern TDrawBatchPoolManager<FontDrawBatch, 4>* g_FontDrawBatchPoolMgr;

// Render side.
FontDrawBatch* RequireFontDrawBatch();

}  // namespace nsQV
