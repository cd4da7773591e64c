// Render views, draw batches and lights, with the clear-flag constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"
#include "ClientEngine/Script/QvClientEngineUITypes.h"

namespace nsQV {

// Registers classes, functions and constants with d, for scripts to use under the quoted names.
// Nothing is drawn here. Scripts depend on the strings alone: a C++ member can be renamed by
// changing its pointer, but changing a string breaks the scripts that use it.
void DeclareQvClientEngineViews(QvCoreDecl& d) {
  d.Class<LightBase>("LightBase").Ctor<>().Attr("Intensity", &LightBase::Intensity).Attr("Color", &LightBase::Color);
  d.Class<PointLight>("PointLight").Ctor<>().Attr("Pos", &PointLight::Pos);
  d.Class<DirLight>("DirLight").Ctor<>().Attr("Dir", &DirLight::Dir);
  using DB = DrawBatchData;
  // Buffers, counts and offsets are bound as separate plain fields, so a script that sets them by
  // hand must keep them consistent with each other.
  d.Class<DrawBatchData>("DrawBatchData")
      .Ctor<>()
      .Method("InitDrawBatch", &DB::InitDrawBatch)
      .Method("CreateDrawBatch", &DB::CreateDrawBatch)
      .Method("CreateFontDrawBatch", &DB::CreateFontDrawBatch)
      .Method("CreateSkinDrawBatch", &DB::CreateSkinDrawBatch)
      .Method("CreateUIDrawBatch", &DB::CreateUIDrawBatch)
      .Attr("pVBO", &DB::pVBO)
      .Attr("pIBO", &DB::pIBO)
      .Attr("pInputLayout", &DB::pInputLayout)
      .Attr("topology", &DB::topology)
      .Attr("numPrimitive", &DB::numPrimitive)
      .Attr("nIndexOffset", &DB::nIndexOffset)
      .Attr("numIndices", &DB::numIndices)
      .Attr("nVertexCount", &DB::nVertexCount)
      .Attr("nVertexOffset", &DB::nVertexOffset)
      .Attr("nRenderVertexOffset", &DB::nRenderVertexOffset)
      .Attr("tmWorld", &DB::tmWorld)
      .Attr("m_fParticleSAType", &DB::m_fParticleSAType)
      .Attr("m_center", &DB::m_center);
  // Batches from the frame pools are the renderer's; only those a script makes are its own.
  // Drawing dereferences the shader: nil is refused with the row's message.
  d.Class<DrawBatch>("DrawBatch").Ctor<>().Method("ActualRender", [](DrawBatch& batch, Shader& shader) {
    // The lambda takes a reference and passes on its address; binding ActualRender directly would
    // put a pointer in the signature and lose the refusal of nil.
    batch.ActualRender(&shader);
  });
  // The two bone pointers are read-only, so a script cannot point them at other arrays; boneGroup
  // and nBoneCount stay writable.
  d.Class<SkinDrawBatch>("SkinDrawBatch")
      .Ctor<>()
      .Attr("boneGroup", &SkinDrawBatch::boneGroup)
      .Attr("nBoneCount", &SkinDrawBatch::nBoneCount)
      .ReadOnlyAttr("pBoneMatrices", &SkinDrawBatch::pBoneMatrices)
      .ReadOnlyAttr("pBoneIndices", &SkinDrawBatch::pBoneIndices);
  d.Class<TranslucentDrawBatch>("TranslucentDrawBatch")
      .Ctor<>()
      .Attr("pShader", &TranslucentDrawBatch::pShader)
      .Attr("fDistFromCamera", &TranslucentDrawBatch::fDistFromCamera)
      .Attr("pDrawBatch", &TranslucentDrawBatch::pDrawBatch);
  using RV = RenderView;
  // The constructor needs all four arguments, as no empty form is registered. Where a method is
  // overloaded, as AttachLight and CommitDrawBatch are, the static_cast picks one form, because
  // the bare member name would be ambiguous; both forms then share one script name.
  d.Class<RenderView>("RenderView")
      .Ctor<RenderViewID, void*, int, int>()
      .Method("GetRenderViewID", &RV::GetRenderViewID)
      .Method("EnableBloom", &RV::EnableBloom)
      .Method("SetClearColor", &RV::SetClearColor)
      .Method("SetClearDepth", &RV::SetClearDepth)
      .Method("SetClearStencil", &RV::SetClearStencil)
      .Method("SetClearBufferFlag", &RV::SetClearBufferFlag)
      .Method("SetViewport", &RV::SetViewport)
      .Method("GetViewport", [](const RV& view) {
        int x, y, w, h;
        view.GetViewport(x, y, w, h);
        // Four out arguments become one return value: a viewport at 0, 0 of 1280 by 720 comes back
        // as (0, 0, 1280, 720). A float holds whole numbers exactly up to 16777216, so pixel
        // values lose nothing.
        return Vec4(float(x), float(y), float(w), float(h));
      })
      .Method("AttachLight", static_cast<void (RV::*)(PointLight*)>(&RV::AttachLight))
      .Method("AttachLight", static_cast<void (RV::*)(DirLight*)>(&RV::AttachLight))
      .Method("AttachFrameBuffer", &RV::AttachFrameBuffer)
      .Method("GetFrameBuffer", &RV::GetFrameBuffer)
      .Method("AttachCamera", &RV::AttachCamera)
      .Method("GetFrustum", &RV::GetFrustum)
      .Method("DrawMesh", &RV::DrawMesh)
      .Method("DrawMeshGroup", &RV::DrawMeshGroup)
      .Method("Draw", &RV::Draw)
      .Method("DrawLines",
              [](RV& view, QvVBO* pVBO, Shader* pShader, InputLayout* pLayout, const void* pData, unsigned nSize,
                 const QuatTransform& tm) {
                // Scripts hand over untyped data, so the pointer is cast here; nSize goes through
                // unchanged and must fit what pData points to.
                view.DrawLines(pVBO, pShader, pLayout, static_cast<const unsigned char*>(pData), nSize, tm);
              })
      .Method("Render", &RV::Render)
      .Method("RenderFontDrawBatches", &RV::RenderFontDrawBatches)
      .Method("RenderUIDrawBatches", &RV::RenderUIDrawBatches)
      .Method("RenderTranslucentDrawBatches", &RV::RenderTranslucentDrawBatches)
      .Method("Render2DLineDrawBatches", &RV::Render2DLineDrawBatches)
      // The text form first: a text batch is a batch too, and the first form that fits is called.
      .Method("CommitDrawBatch", static_cast<void (RV::*)(Shader*, FontDrawBatch*)>(&RV::CommitDrawBatch))
      .Method("CommitDrawBatch", static_cast<void (RV::*)(Shader*, DrawBatch*)>(&RV::CommitDrawBatch))
      .Method("Commit2DLineDrawBatch", &RV::Commit2DLineDrawBatch)
      .Method("GetWidth", &RV::GetWidth)
      .Method("GetHeight", &RV::GetHeight)
      .Method("OnSize", &RV::OnSize);
  d.Function("EnableAlphaSort", &EnableAlphaSort).Function("IsAlphaSort", &IsAlphaSort);
  // The values come from the C++ constants, cast to plain ints for the binding, so scripts follow
  // when those change.
  d.Constant("CF_COLOR", int(CF_COLOR)).Constant("CF_DEPTH", int(CF_DEPTH)).Constant("CF_STENCIL", int(CF_STENCIL));
}

}  // namespace nsQV
