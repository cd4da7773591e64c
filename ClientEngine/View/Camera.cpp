/*
 * Turns a game object's placement and its lens settings into view and projection matrices, and
 * converts between screen and world with them. Setters only mark the projection dirty;
 * GetProjMatrix rebuilds it on demand. Movement writes the local placement, but the view comes
 * from the world matrix, so it follows only once the object has ticked. ScreenToWorldRay and
 * WorldToScreen use the product stored by the last GetViewProjMatrix or Lookat, so one of these
 * has to run first.
 */
#include "ClientEngine/View/Camera.h"

#include <cmath>

#include "ClientEngine/Render/Renderer.h"
#include "Core/Math/QvMath.h"

namespace nsQV {

QV_IMPLEMENT_CLASS(Camera)

void Camera::RegisteProperties() {}

namespace {

// Beyond this share of the view along y the view is too close to vertical for +Y as up.
constexpr float kVerticalLimit = FloatFromBits(0x3F7FBE77);  // 0.999

}  // namespace

void Camera::SetProjParam(float a, float b, float zNear, float zFar, bool bFov) {
  m_bProjDirty = true;
  m_fZNear = zNear;
  m_fZFar = zFar;
  m_bFovMode = bFov;
  if (bFov) {
    m_fFovY = a;
    m_fAspect = b;
  } else {
    m_fFrustumWidth = a;
    m_fFrustumHeight = b;
  }
}

// Derives one description of the frustum from the other: a 90 degree field of view with near plane
// 1 and aspect 1.5 gives height 2 and width 3. In field-of-view mode this overwrites a width or
// height set by hand.
void Camera::UpdateParam() {
  if (m_bFovMode) {
    const float t = std::tan(m_fFovY * 0.5f);
    m_fFrustumHeight = 2.0f * t * m_fZNear;
    m_fFrustumWidth = 2.0f * (t * m_fAspect) * m_fZNear;
  } else {
    m_fAspect = m_fFrustumWidth / m_fFrustumHeight;
    m_fFovY = 2.0f * std::atan((m_fFrustumHeight * 0.5f) / m_fZNear);
  }
}

Matrix4& Camera::GetProjMatrix() {
  if (m_bProjDirty) {
    UpdateParam();
    m_pfnBuildProj(m_matProj, m_fZNear, m_fZFar, m_fFrustumWidth, m_fFrustumHeight);
    m_bProjDirty = false;
  }
  return m_matProj;
}

Matrix4& Camera::GetViewProjMatrix() {
  const Matrix4 matView = GetViewMatrix();
  Matrix4_Multiply(GetProjMatrix(), matView, m_matViewProj);
  return m_matViewProj;
}

Vec3 Camera::GetRight() const {
  const Matrix4 v = GetViewMatrix();
  return {v._v[0], v._v[1], v._v[2]};
}

Vec3 Camera::GetUp() const {
  const Matrix4 v = GetViewMatrix();
  return {v._v[4], v._v[5], v._v[6]};
}

Vec3 Camera::GetDir() const {
  const Matrix4 v = GetViewMatrix();
  // A right-handed view looks along its negative z axis, so the third row points backward and is
  // negated.
  return {-v._v[8], -v._v[9], -v._v[10]};
}

void Camera::SetProjectMode(EProjectMode eMode) {
  m_eProjectMode = eMode;
  if (eMode != EPM_PERSPECTIVE) {
    m_pfnBuildProj = &BuildOrthoProjMatrixRH;
    m_fFrustumHeight = m_fFovY * 360.0f / kPiF;
    m_fFrustumWidth = m_fAspect * m_fFrustumHeight;
  } else {
    m_pfnBuildProj = &BuildPerspProjMatrixRH;
  }
  m_bProjDirty = true;
}

void Camera::OnReset(float fWidth, float fHeight) {
  // An empty size would make the aspect zero, infinite or NaN.
  if (fWidth == 0.0f || fHeight == 0.0f) return;
  m_bFovMode = true;
  m_fAspect = fWidth / fHeight;
  SetProjectMode(m_eProjectMode);
}

void Camera::Lookat(const Vec3& target, const Vec3& eye) {
  const Vec3 d = target - eye;
  const float fLength = d.Length();
  // Without a direction the view would be NaN, and so would every placement after it.
  if (!(fLength > 0.0f) || !std::isfinite(fLength)) return;
  // Within about 2.6 degrees of vertical +Y is almost parallel to the view and no longer fixes a
  // right axis, so +X stands in.
  const Vec3 up = std::fabs(d.y / fLength) > kVerticalLimit ? Vec3::UNIT_X : Vec3::UNIT_Y;
  Matrix4 matView;
  BuildViewMatrixRH(matView, eye, target, up);
  // Stored at once, so WorldToScreen already uses the new view before the next tick.
  Matrix4_Multiply(GetProjMatrix(), matView, m_matViewProj);
  m_tmLocal.trans = eye;
  m_tmLocal.rotate = static_cast<const Matrix4&>(matView).Inverse().ToQuat();
  m_tmLocal.UniformScale(1.0f);
  m_bProjDirty = true;
}

void Camera::MoveDistance(float fRight, float fUp, float fForward) {
  const Matrix4 v = GetViewMatrix();
  m_tmLocal.trans = m_tmLocal.trans - Vec3(v._v[8], v._v[9], v._v[10]) * fForward;
  m_tmLocal.trans = m_tmLocal.trans + Vec3(v._v[4], v._v[5], v._v[6]) * fUp;
  m_tmLocal.trans = m_tmLocal.trans + Vec3(v._v[0], v._v[1], v._v[2]) * fRight;
}

Ray Camera::ScreenToWorldRay(float x, float y) const {
  const Matrix4 inv = m_matViewProj.Inverse();
  // Maps 0 to 1 onto clip space with y flipped: (0, 0) becomes (-1, 1) and the centre (0, 0).
  // Depth 0 is the near plane.
  Vec4 p = inv * Vec4(2.0f * x - 1.0f, 1.0f - 2.0f * y, 0.0f, 1.0f);
  const Vec3 point = Vec3(p.x, p.y, p.z) * (1.0f / p.w);
  return Ray(point, (point - GetEyePos()).Normalize());
}

Vec2 Camera::WorldToScreen(float fScreenWidth, float fScreenHeight, const Vec3& point) const {
  const Vec4 q = m_matViewProj * Vec4(point.x, point.y, point.z, 1.0f);
  const float w = 1.0f / q.w;
  // A point behind the eye (w < 0) would land mirrored on the screen.
  if (q.z * w < 0.0f || !(q.w > 0.0f)) return Vec2(-kFltMax, -kFltMax);
  // On a 1920 by 1080 screen, clip position (0.5, 0.5) lands at (1440, 270).
  return Vec2((q.x * w + 1.0f) * 0.5f * fScreenWidth, (q.y * w - 1.0f) * (-0.5f) * fScreenHeight);
}

void Camera::CustomTick() {
  // Comes first, so the views are given a camera whose object has already ticked.
  QvGameObject::CustomTick();
  for (RenderView* pView : Renderer::GetRenderViews()) {
    if (pView->GetRenderViewID() & m_nRenderViewMask) pView->AttachCamera(this);
  }
}

}  // namespace nsQV
