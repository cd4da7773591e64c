// Cameras, render targets and frame buffers, the back end's frame-buffer functions, and the
// projection-mode and render-target-type constants.
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"

namespace nsQV {

template <>
void QvLuaDestroy<QvRenderTarget>(void* p) {
  // The cast is valid only because p was stored as a QvRenderTarget pointer. Release may end the
  // object, so p must not be used after this.
  static_cast<QvRenderTarget*>(p)->Release();
}
template <>
void QvLuaDestroy<FrameBuffer>(void* p) {
  static_cast<FrameBuffer*>(p)->Release();
}

namespace {

void DeclareCamera(QvCoreDecl& d) {
  using C = Camera;
  // No constructor is declared, so scripts cannot make a Camera through this class; they work on
  // cameras the engine gives them. Lookat is entered twice, with one vector or with two, and the
  // casts choose between the overloads.
  d.Class<Camera>("Camera")
      .Method("SetProjParam", &C::SetProjParam)
      .Method("GetProjMatrix", &C::GetProjMatrix)
      .Method("GetViewMatrix", &C::GetViewMatrix)
      .Method("GetViewProjMatrix", &C::GetViewProjMatrix)
      .Method("GetRight", &C::GetRight)
      .Method("GetUp", &C::GetUp)
      .Method("GetDir", &C::GetDir)
      .Method("Lookat", static_cast<void (C::*)(const Vec3&)>(&C::Lookat))
      .Method("Lookat", static_cast<void (C::*)(const Vec3&, const Vec3&)>(&C::Lookat))
      .Method("GetEyePos", &C::GetEyePos)
      .Method("GetFrustumWidth", &C::GetFrustumWidth)
      .Method("SetFrustumWidth", &C::SetFrustumWidth)
      .Method("GetFrustumHeight", &C::GetFrustumHeight)
      .Method("SetFrustumHeight", &C::SetFrustumHeight)
      .Method("GetZFar", &C::GetZFar)
      .Method("SetZFar", &C::SetZFar)
      .Method("GetZNear", &C::GetZNear)
      .Method("SetZNear", &C::SetZNear)
      .Method("GetFovY", &C::GetFovY)
      .Method("SetFovY", &C::SetFovY)
      .Method("GetAspect", &C::GetAspect)
      .Method("SetAspect", &C::SetAspect)
      .Method("SetProjectMode", &C::SetProjectMode)
      .Method("GetProjectMode", &C::GetProjectMode)
      .Method("ScreenToWorldRay", &C::ScreenToWorldRay)
      .Method("WorldToScreen", &C::WorldToScreen)
      .Method("DirtyProjMatrix", &C::DirtyProjMatrix)
      .Method("OnReset", &C::OnReset)
      .Method("MoveDistance", &C::MoveDistance);
  // Static members have no object to be called on, so they are entered as module functions. The
  // script name joins class and function with an underscore, while the last argument keeps the C++
  // spelling.
  d.Function("Camera_RegisteProperties", &C::RegisteProperties, "Camera::RegisteProperties")
      .Function("Camera_StaticGetNativeClass", &C::StaticGetNativeClass, "Camera::StaticGetNativeClass")
      .Function("Camera_StaticGetNativeClassName", &C::StaticGetNativeClassName, "Camera::StaticGetNativeClassName");
  d.Constant("EPM_PERSPECTIVE", EPM_PERSPECTIVE)
      .Constant("EPM_ORTHOGONAL", EPM_ORTHOGONAL)
      .Constant("EPM_UNKNOWN", EPM_UNKNOWN);
}

void DeclareRenderTargets(QvCoreDecl& d) {
  using RT = QvRenderTarget;
  // The constructor argument is spelled as unsigned long long, and it has to go on matching the
  // C++ constructor. The fields are writable, so a script can change the recorded size or format
  // without Create running again.
  d.Class<QvRenderTarget>("QvRenderTarget")
      .Ctor<unsigned long long>()
      .Method("Create", &RT::Create)
      .Method("OnRelease", &RT::OnRelease)
      .Attr("m_id", &RT::m_id)
      .Attr("m_width", &RT::m_width)
      .Attr("m_height", &RT::m_height)
      .Attr("m_format", &RT::m_format)
      .Attr("m_rbo", &RT::m_rbo)
      .Attr("m_pTexture", &RT::m_pTexture)
      .Attr("m_eRTType", &RT::m_eRTType)
      .Attr("m_bRTT", &RT::m_bRTT);
  using FB = FrameBuffer;
  d.Class<FrameBuffer>("FrameBuffer")
      .Ctor<>()
      .Method("SetChannel", &FB::SetChannel)
      .Method("GetChannel", &FB::GetChannel)
      .Method("Apply", &FB::Apply)
      .Method("Cancel", &FB::Cancel)
      .Method("ChangeSize", &FB::ChangeSize)
      .Method("AttachRenderTarget", &FB::AttachRenderTarget)
      .Method("GetPreFrameBufferObject", &FB::GetPreFrameBufferObject)
      .Method("GetBufferObject", &FB::GetBufferObject)
      .Method("GetColorRT", &FB::GetColorRT)
      .Method("GetDepthStencilRT", &FB::GetDepthStencilRT)
      .Method("OnRelease", &FB::OnRelease);
  // The lambda keeps no pointer to the new frame buffer, so the script's result is what leads to
  // its Release. The empty parameter list matches the default constructor used by FrameBuffer()
  // above.
  d.BareFunction("CreateFrameBuffer", +[]() { return new FrameBuffer(); })
      .Function("RI_CreateFrameBuffer", &RI_CreateFrameBuffer)
      .Function("RI_DestroyFrameBuffer", &RI_DestroyFrameBuffer)
      .Function("RI_CreateRenderBuffer", &RI_CreateRenderBuffer)
      .Function("RI_DestroyRenderBuffer", &RI_DestroyRenderBuffer)
      .Function("RI_SetFrameBuffer",
                +[](FrameBuffer& fb) {
                  // Apply must come first: the number returned is the previous frame-buffer object
                  // as recorded once Apply has run. To go back, a script passes the same
                  // FrameBuffer to RI_RestoreFrameBuffer, which calls Cancel on it; the returned
                  // number is not needed for that.
                  fb.Apply();
                  return fb.GetPreFrameBufferObject();
                })
      .Function("RI_RestoreFrameBuffer", +[](FrameBuffer& fb) { fb.Cancel(); });
  // These are the values for a render target's type, the kind of value held in m_eRTType; RT_NONE
  // is entered too, so that scripts can test for it by name.
  d.Constant("RT_RENDERTARGET", RT_RENDERTARGET)
      .Constant("RT_CUBE_RENDERTARGET", RT_CUBE_RENDERTARGET)
      .Constant("RT_DEPTHSTENCIL", RT_DEPTHSTENCIL)
      .Constant("RT_NONE", RT_NONE);
}

}  // namespace

void DeclareQvClientEngineCameras(QvCoreDecl& d) {
  // Both groups add to the same declaration object, so their functions and constants share one
  // script namespace and a name used in one must not be reused by accident in the other.
  DeclareCamera(d);
  DeclareRenderTargets(d);
}

}  // namespace nsQV
