-- Cameras, render targets and frame buffers, with the back end's frame-buffer functions and the
-- projection-mode and render-target-type constants.
return {
  classes = {
    { "Camera", base = "QvGameObject",
      methods = { "SetProjParam", "GetProjMatrix", "GetViewMatrix", "GetViewProjMatrix", "GetRight", "GetUp",
        "GetDir", "Lookat", "GetEyePos", "GetFrustumWidth", "SetFrustumWidth", "GetFrustumHeight",
        "SetFrustumHeight", "GetZFar", "SetZFar", "GetZNear", "SetZNear", "GetFovY", "SetFovY", "GetAspect",
        "SetAspect", "SetProjectMode", "GetProjectMode", "ScreenToWorldRay", "WorldToScreen", "DirtyProjMatrix",
        "OnReset", "MoveDistance" } },
    { "QvRenderTarget", ctor = true, methods = { "Create", "OnRelease" },
      attrs = { "m_id", "m_width", "m_height", "m_format", "m_rbo", "m_pTexture", "m_eRTType", "m_bRTT" } },
    { "FrameBuffer", ctor = true,
      methods = { "SetChannel", "GetChannel", "Apply", "Cancel", "ChangeSize", "AttachRenderTarget",
        "GetPreFrameBufferObject", "GetBufferObject", "GetColorRT", "GetDepthStencilRT", "OnRelease" } },
  },
  functions = { "CreateFrameBuffer", "RI_CreateFrameBuffer", "RI_DestroyFrameBuffer", "RI_CreateRenderBuffer",
    "RI_DestroyRenderBuffer", "RI_SetFrameBuffer", "RI_RestoreFrameBuffer" },
  reflected = { "Camera" },
  constants = { EPM_PERSPECTIVE = 0, EPM_ORTHOGONAL = 1, EPM_UNKNOWN = 2, RT_RENDERTARGET = 0,
    RT_CUBE_RENDERTARGET = 1, RT_DEPTHSTENCIL = 2, RT_NONE = 3 },
}
