-- The renderer, the start parameters, client start, frame and stop, sound effects and music.
return {
  classes = {
    { "Renderer", ctor = false, methods = { "Init", "Unit", "LoadTextureFromFile", "WaitRenderComplete",
      "IssueRendering", "WaitAllResourceRelease", "BeginRender", "EndRender", "CreateRenderView",
      "PerformanceRendering", "GetRenderViews", "GetDefaultRenderView", "GetCurRenderingRenderView", "Reset",
      "OnReset", "RequireRenderTarget", "RecycleRenderTarget", "GetCurSceneRT", "SetCurSceneRT",
      "ReleaseAllRenderTargets", "RendererName", "Render", "ResetParticleVBUsageSize" }, attrs = {} },
    { "DisplayMode", ctor = true, methods = {}, attrs = { "hRenderWnd", "nWidth", "nHeight", "nRefreshRate",
      "eDisplayFmt", "eDepthStencilFmt", "bFullScreen", "bMultiRendering" } },
    { "SInitParam", ctor = true, methods = {}, attrs = { "InitSriptFile", "RendererMode" } },
  },
  functions = { "GetRenderer", "Renderer_CreateRenderer", "Renderer_DestoryRenderer", "Renderer_GetRenderer",
    "CreateState", "InitClientEngine", "UnitClientEngine", "ClientMainLoop", "PlaySound", "EnableSoundSystem",
    "PlayMusic", "SetCurrentMusicState" },
  reflected = {},
  constants = {},
}
