-- Cameras, render targets and frame buffers as QvClientEngine publishes them, with the back
-- end's frame-buffer and render-buffer functions.
return {
  classes = {
    { "Camera", base = "QvGameObject", ctor = false, methods = { "SetProjParam", "GetProjMatrix", "GetViewMatrix",
      "GetViewProjMatrix", "GetRight", "GetUp", "GetDir", "Lookat", "GetEyePos", "GetFrustumWidth",
      "SetFrustumWidth", "GetFrustumHeight", "SetFrustumHeight", "GetZFar", "SetZFar", "GetZNear", "SetZNear",
      "GetFovY", "SetFovY", "GetAspect", "SetAspect", "SetProjectMode", "GetProjectMode", "ScreenToWorldRay",
      "WorldToScreen", "DirtyProjMatrix", "OnReset", "MoveDistance" }, attrs = {} },
    { "QvRenderTarget", ctor = true, methods = { "Create", "OnRelease" },
      attrs = { "m_id", "m_width", "m_height", "m_format", "m_rbo", "m_pTexture", "m_eRTType", "m_bRTT" } },
    { "FrameBuffer", ctor = true, methods = { "SetChannel", "GetChannel", "Apply", "Cancel", "ChangeSize",
      "AttachRenderTarget", "GetPreFrameBufferObject", "GetBufferObject", "GetColorRT", "GetDepthStencilRT",
      "OnRelease" }, attrs = {} },
  },
  functions = { "CreateFrameBuffer", "RI_CreateFrameBuffer", "RI_DestroyFrameBuffer", "RI_SetFrameBuffer",
    "RI_RestoreFrameBuffer", "RI_CreateRenderBuffer", "RI_DestroyRenderBuffer" },
  reflected = { "Camera" },
  constants = { RT_RENDERTARGET = 0, RT_CUBE_RENDERTARGET = 1, RT_DEPTHSTENCIL = 2, RT_NONE = 3,
    EPM_PERSPECTIVE = 0, EPM_ORTHOGONAL = 1, EPM_UNKNOWN = 2 },
}
