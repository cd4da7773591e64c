-- The back end's functions (the frame-buffer ones are the cameras family's), with the
-- renderer-identity and buffer-map-mode constants.
return {
  functions = {
    "RI_RendererIdentity", "RI_GetSurfaceSize", "RI_GetImageInfoFromMemory", "RI_CreateTextureFromMemory",
    "RI_Init", "RI_Unit", "RI_ProcessDeviceLost", "RI_Name", "RI_SetClearColor", "RI_SetClearDepth",
    "RI_SetClearStencil", "RI_Clear", "RI_CreateDeviceHandle", "RI_DestoryDeviceHandle", "RI_Begin", "RI_End",
    "RI_Present", "RI_CompileShader", "RI_CreateShader", "RI_DestroyShaderObject", "RI_CreateVertexBuffer",
    "RI_CreateIndexBuffer", "RI_MapVertexBuffer", "RI_UnMapVertexBuffer", "RI_MapIndexBuffer",
    "RI_UnMapIndexBuffer", "RI_DestroyVertexBuffer", "RI_DestroyIndexBuffer", "RI_CreateInputLayout",
    "RI_DestoryInputLayout", "RI_DrawBatch", "RI_DrawQuad", "RI_SetShaderObject", "RI_SetShaderParameter",
    "RI_CreateSampler", "RI_DestroySampler", "RI_InitStateDesc", "RI_CreateState", "RI_DestroyState",
    "RI_SetState", "RI_RestoreState", "RI_CreateTexture", "RI_DestroyTexture", "RI_MapTexture", "RI_UnmapTexture",
    "RI_SetViewPort",
  },
  constants = {
    D3D9Renderer = 0, D3D11Renderer = 1, OpenGLES2Renderer = 2, OpenGLRenderer = 3, NULLRenderer = 4,
    MAP_READ = 0, MAP_WRITE = 1, READ_WRITE = 2, WRITE_DISCARD = 3, MAP_WRITE_NO_OVERWRITE = 4,
  },
}
