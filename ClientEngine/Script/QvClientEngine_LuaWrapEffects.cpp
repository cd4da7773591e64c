// Debug lines: the utility's class and its static operations.
#include "ClientEngine/Effects/DrawUtility.h"
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

// The entry has to precede Class<DrawUtility> below, and it stands outside nsQV with the full type
// name, as the entries in the shared headers do.
QV_LUA_TYPE(nsQV::DrawUtility, "nsQV::DrawUtility *|DrawUtility *")

namespace nsQV {

void DeclareQvClientEngineEffects(QvCoreDecl& d) {
  // An instance offers scripts nothing beyond its construction, since no methods or fields are
  // declared on it; the operations are static and work without one.
  d.Class<DrawUtility>("DrawUtility").Ctor<>();
  // Each static operation becomes a module function with the class name as prefix. DrawBounds is
  // entered twice under one name, and the casts separate the form for a QvBounds from the form for
  // a SkinAnimComponent, so a script chooses by the argument it passes.
  d.Function("DrawUtility_Init", &DrawUtility::Init, "DrawUtility::Init")
      .Function("DrawUtility_Unit", &DrawUtility::Unit, "DrawUtility::Unit")
      .Function("DrawUtility_Enable", &DrawUtility::Enable, "DrawUtility::Enable")
      .Function("DrawUtility_DrawLine", &DrawUtility::DrawLine, "DrawUtility::DrawLine")
      .Function("DrawUtility_Draw2DLine", &DrawUtility::Draw2DLine, "DrawUtility::Draw2DLine")
      .Function("DrawUtility_Is2DLineShader", &DrawUtility::Is2DLineShader, "DrawUtility::Is2DLineShader")
      .Function("DrawUtility_UploadGPU", &DrawUtility::UploadGPU, "DrawUtility::UploadGPU")
      .Function("DrawUtility_DrawXYPlane", &DrawUtility::DrawXYPlane, "DrawUtility::DrawXYPlane")
      .Function("DrawUtility_DrawMeshInfo", &DrawUtility::DrawMeshInfo, "DrawUtility::DrawMeshInfo")
      .Function("DrawUtility_DrawSkeleton", &DrawUtility::DrawSkeleton, "DrawUtility::DrawSkeleton")
      .Function("DrawUtility_DrawFrame", &DrawUtility::DrawFrame, "DrawUtility::DrawFrame")
      .Function("DrawUtility_DrawBounds", static_cast<void (*)(const QvBounds&)>(&DrawUtility::DrawBounds),
                "DrawUtility::DrawBounds")
      .Function("DrawUtility_DrawBounds", static_cast<void (*)(SkinAnimComponent*)>(&DrawUtility::DrawBounds),
                "DrawUtility::DrawBounds")
      .Function("DrawUtility_DrawCircle", &DrawUtility::DrawCircle, "DrawUtility::DrawCircle")
      .Function("DrawUtility_DrawBox", &DrawUtility::DrawBox, "DrawUtility::DrawBox");
}

}  // namespace nsQV
