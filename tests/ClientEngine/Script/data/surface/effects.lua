-- Debug lines as QvClientEngine publishes them.
return {
  classes = {
    { "DrawUtility", ctor = true, methods = {}, attrs = {} },
  },
  functions = { "DrawUtility_Init", "DrawUtility_Unit", "DrawUtility_Enable", "DrawUtility_DrawLine",
    "DrawUtility_Draw2DLine", "DrawUtility_Is2DLineShader", "DrawUtility_UploadGPU", "DrawUtility_DrawXYPlane",
    "DrawUtility_DrawMeshInfo", "DrawUtility_DrawSkeleton", "DrawUtility_DrawFrame", "DrawUtility_DrawBounds",
    "DrawUtility_DrawCircle", "DrawUtility_DrawBox" },
  reflected = {},
  constants = {},
}
