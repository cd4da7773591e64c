-- Render views, draw batches and lights, with the clear-flag constants.
return {
  classes = {
    { "LightBase", ctor = true, attrs = { "Intensity", "Color" } },
    { "PointLight", base = "LightBase", ctor = true, attrs = { "Pos" } },
    { "DirLight", base = "LightBase", ctor = true, attrs = { "Dir" } },
    { "DrawBatchData", ctor = true, methods = { "InitDrawBatch", "CreateDrawBatch", "CreateUIDrawBatch" },
      attrs = { "pVBO", "pIBO", "pInputLayout", "topology", "numPrimitive", "nIndexOffset", "numIndices",
        "nVertexCount", "nVertexOffset", "nRenderVertexOffset", "tmWorld", "m_fParticleSAType", "m_center" } },
    { "DrawBatch", base = "DrawBatchData", methods = { "ActualRender" } },
    { "TranslucentDrawBatch", ctor = true, attrs = { "pShader", "fDistFromCamera", "pDrawBatch" } },
    { "RenderView", ctor = true,
      methods = { "GetRenderViewID", "RenderUIDrawBatches", "EnableBloom", "SetClearColor", "SetClearDepth", "SetClearStencil",
        "SetClearBufferFlag", "SetViewport", "GetViewport", "AttachFrameBuffer", "GetFrameBuffer", "AttachCamera",
        "AttachLight", "GetFrustum", "DrawMesh", "DrawMeshGroup", "Draw", "DrawLines", "Render",
        "RenderFontDrawBatches", "RenderTranslucentDrawBatches", "Render2DLineDrawBatches", "CommitDrawBatch",
        "Commit2DLineDrawBatch", "GetWidth", "GetHeight", "OnSize" } },
  },
  functions = { "EnableAlphaSort", "IsAlphaSort" },
  constants = { CF_COLOR = 1, CF_DEPTH = 2, CF_STENCIL = 4 },
}
