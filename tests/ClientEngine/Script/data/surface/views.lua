-- Render views, draw batches and lights as QvClientEngine publishes them, with the two rows
-- the user interface adds (DrawBatchData:CreateUIDrawBatch, RenderView:RenderUIDrawBatches).
return {
  classes = {
    { "RenderView", ctor = true, methods = { "GetRenderViewID", "EnableBloom", "SetClearColor", "SetClearDepth",
      "SetClearStencil", "SetClearBufferFlag", "SetViewport", "GetViewport", "AttachFrameBuffer", "GetFrameBuffer",
      "AttachCamera", "AttachLight", "GetFrustum", "DrawMesh", "DrawMeshGroup", "Draw", "DrawLines", "Render",
      "RenderFontDrawBatches", "RenderUIDrawBatches", "RenderTranslucentDrawBatches", "Render2DLineDrawBatches",
      "CommitDrawBatch", "Commit2DLineDrawBatch", "GetWidth", "GetHeight", "OnSize" }, attrs = {} },
    { "DrawBatchData", ctor = true, methods = { "InitDrawBatch", "CreateDrawBatch", "CreateFontDrawBatch",
      "CreateSkinDrawBatch", "CreateUIDrawBatch" }, attrs = { "pVBO", "pIBO", "pInputLayout", "topology",
      "numPrimitive", "nIndexOffset", "numIndices", "nVertexCount", "nVertexOffset", "nRenderVertexOffset", "tmWorld",
      "m_fParticleSAType", "m_center" } },
    { "DrawBatch", base = "DrawBatchData", ctor = true, methods = { "ActualRender" }, attrs = {} },
    { "SkinDrawBatch", base = "DrawBatch", ctor = true, methods = {},
      attrs = { "boneGroup", "nBoneCount", "pBoneMatrices", "pBoneIndices" } },
    { "TranslucentDrawBatch", ctor = true, methods = {}, attrs = { "pShader", "fDistFromCamera", "pDrawBatch" } },
    { "LightBase", ctor = true, methods = {}, attrs = { "Intensity", "Color" } },
    { "PointLight", base = "LightBase", ctor = true, methods = {}, attrs = { "Pos" } },
    { "DirLight", base = "LightBase", ctor = true, methods = {}, attrs = { "Dir" } },
  },
  functions = { "EnableAlphaSort", "IsAlphaSort" },
  reflected = {},
  constants = { CF_COLOR = 1, CF_DEPTH = 2, CF_STENCIL = 4 },
}
