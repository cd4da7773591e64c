// Draw batches: one draw of a vertex range with its placement, taken from the renderer's frame
// pools on the render side and drawn by the view that collected it. Pooled batches are never
// constructed again: a taken batch keeps the field values of its previous use until its taker
// overwrites them.
#pragma once

#include <cstdint>
#include <vector>

#include "ClientEngine/Render/DeviceResource.h"
#include "ClientEngine/Render/DrawBatchPool.h"
#include "ClientEngine/Render/VertexElement.h"
#include "Core/Math/QvMatrix.h"
#include "Core/Math/QvTransform.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class DrawBatch;
class FontDrawBatch;
class InputLayout;
class Shader;
class SkinDrawBatch;
class UIDrawBatch;

// A range of nFaces triangles from index nIndexOffset, drawn with the listed bones (positions
// in the submesh's influence list).
struct SBoneGroupFaces {
  std::vector<uint16_t> pBoneIDs;
  uint16_t nBones = 0;
  uint16_t nIndexOffset = 0;
  uint16_t nFaces = 0;
};

struct SBoneGroup {
  std::vector<SBoneGroupFaces> pBoneGroupFaces;
  uint32_t nBoneGroupFaceCount = 0;
};

struct DrawBatchData {
  // Every field but m_fParticleSAType into dst.
  void InitDrawBatch(DrawBatchData* dst) const;
  // A batch from the frame pool with this record's fields (render side).
  DrawBatch* CreateDrawBatch() const;
  // From the text batches' pool: ClientEngine/Text/FontDrawBatch.cpp.
  FontDrawBatch* CreateFontDrawBatch() const;
  SkinDrawBatch* CreateSkinDrawBatch() const;
  // From the user-interface batches' pool: ClientEngine/UI/UIRender.cpp.
  UIDrawBatch* CreateUIDrawBatch() const;
  // What the back end draws of this record: buffer names, layout, primitive and ranges.
  SDrawCall DrawCall() const;

  QvVBO* pVBO = nullptr;
  QvIBO* pIBO = nullptr;
  InputLayout* pInputLayout = nullptr;
  ETopology topology = PT_TRIANGLES;
  uint32_t numPrimitive = 0;
  uint32_t nIndexOffset = 0;
  uint32_t numIndices = 0;
  uint32_t nVertexCount = 0;
  uint32_t nVertexOffset = 0;
  uint32_t nRenderVertexOffset = 0;  // kept for the record; nothing draws by it
  QuatTransform tmWorld;
  float m_fParticleSAType = 0.0f;
  Vec3 m_center{0, 0, 0};
};

// Pooled batches are destroyed with their pool; only those a script made go one by one.
class DrawBatch : public DrawBatchData {
 public:
  virtual ~DrawBatch() = default;
  // Uploads the batch parameters of the shader applied around it, then draws (render side).
  virtual void ActualRender(Shader* pShader);
};

// The most bone matrices one skinned draw takes.
constexpr uint32_t MAX_BONE_MATRIX = 76;

// A skinned draw: the batch with the bone palette its vertex blend indices refer to.
class SkinDrawBatch final : public DrawBatch {
 public:
  // The palette is the shader's "BoneMatrices" for this draw only.
  void ActualRender(Shader* pShader) override;

  // The view cuts a submesh's face groups into draws of their own before they get here, so a
  // batch's own group is always empty and its palette is the one its blend indices name.
  SBoneGroup boneGroup;
  uint16_t nBoneCount = 0;
  Matrix4 pBoneMatrices[MAX_BONE_MATRIX];
  const uint16_t* pBoneIndices = nullptr;  // the submesh's influence list, the skin mesh's
};

// The renderer's pools of batches: made with the renderer, gone with it.
extern TDrawBatchPoolManager<DrawBatch, 32>* g_DrawBatchPoolMgr;
extern TDrawBatchPoolManager<SkinDrawBatch, 32>* g_SkinDrawBatchPoolMgr;

// Render side.
DrawBatch* RequireDrawBatch();
SkinDrawBatch* RequireSkinDrawBatch();

}  // namespace nsQV
