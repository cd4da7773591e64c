// Cameras: game objects whose world placement is the eye's, supplying the view, projection and
// view-projection matrices of the render views their mask selects. The projection is rebuilt
// lazily; attaching to a view puts the camera in field-of-view mode with the view's aspect.
#pragma once

#include "ClientEngine/View/RenderView.h"
#include "Core/Math/QvBounds.h"
#include "Core/Scene/QvGameObject.h"

namespace nsQV {

enum EProjectMode : int32_t {
  EPM_PERSPECTIVE = 0,
  EPM_ORTHOGONAL = 1,
  EPM_UNKNOWN = 2,  // builds as orthographic, as any mode but perspective does
};

class Camera : public QvGameObject, public ViewPortBinding {
  QV_CLASS(Camera, QvGameObject)
  Camera() = default;
  ~Camera() override = default;

  // With bFov, a is the vertical field of view (radians) and b the aspect; else the frustum's
  // width and height at the near plane.
  void SetProjParam(float a, float b, float zNear, float zFar, bool bFov);
  Matrix4& GetProjMatrix();
  Matrix4 GetViewMatrix() const { return m_matWorld.Inverse(); }
  // The projection times the view of the current world placement.
  Matrix4& GetViewProjMatrix();
  Vec3 GetRight() const;
  Vec3 GetUp() const;
  Vec3 GetDir() const;
  Vec3 GetEyePos() const { return m_matWorld.GetColumn3(3); }

  float GetZNear() const { return m_fZNear; }
  void SetZNear(float f) { m_fZNear = f, DirtyProjMatrix(); }
  float GetZFar() const { return m_fZFar; }
  void SetZFar(float f) { m_fZFar = f, DirtyProjMatrix(); }
  float GetFovY() const { return m_fFovY; }
  void SetFovY(float f) { m_fFovY = f, DirtyProjMatrix(); }
  float GetAspect() const { return m_fAspect; }
  void SetAspect(float f) { m_fAspect = f, DirtyProjMatrix(); }
  float GetFrustumWidth() const { return m_fFrustumWidth; }
  void SetFrustumWidth(float f) { m_fFrustumWidth = f, DirtyProjMatrix(); }
  float GetFrustumHeight() const { return m_fFrustumHeight; }
  void SetFrustumHeight(float f) { m_fFrustumHeight = f, DirtyProjMatrix(); }
  void DirtyProjMatrix() { m_bProjDirty = true; }
  EProjectMode GetProjectMode() const { return m_eProjectMode; }
  // Orthographic: the frustum's height from the field of view (fovY * 360 / pi), its width by
  // the aspect.
  void SetProjectMode(EProjectMode eMode);
  // A view's size: field-of-view mode with that aspect. Nothing for an empty size.
  void OnReset(float fWidth, float fHeight);

  // Places the camera (locally, scale 1) at eye looking at target; up is +Y unless the view is
  // nearly vertical. The world placement follows at the next tick. Nothing when eye is target.
  void Lookat(const Vec3& target, const Vec3& eye);
  void Lookat(const Vec3& target) { Lookat(target, GetEyePos()); }
  // Along the view's rows: back by forward, up, then right.
  void MoveDistance(float fRight, float fUp, float fForward);
  // x and y from 0 to 1 across the screen, origin top left: the ray from the eye through that
  // point of the near plane.
  Ray ScreenToWorldRay(float x, float y) const;
  // Pixels from the top left, by the view-projection matrix last computed; (-FLT_MAX, -FLT_MAX)
  // for a point of negative depth or behind the eye.
  Vec2 WorldToScreen(float fScreenWidth, float fScreenHeight, const Vec3& point) const;

  void CustomTick() override;  // the game object's tick, then the camera into its views

 private:
  void UpdateParam();

  EProjectMode m_eProjectMode = EPM_PERSPECTIVE;
  float m_fFrustumWidth = 1.0f;
  float m_fFrustumHeight = 1.0f;
  float m_fZNear = 0.0f;
  float m_fZFar = 0.0f;
  float m_fFovY = 0.0f;
  float m_fAspect = 0.0f;
  Matrix4 m_matProj = Matrix4::Identity;
  Matrix4 m_matViewProj = Matrix4::Identity;
  void (*m_pfnBuildProj)(Matrix4&, float, float, float, float) = &BuildPerspProjMatrixRH;
  bool m_bProjDirty = true;
  bool m_bFovMode = false;
};

}  // namespace nsQV
