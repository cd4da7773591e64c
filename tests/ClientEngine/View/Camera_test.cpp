// Cameras: projections against double-precision references, look-at, movement, the screen and
// world conversions and picking rays on the CPU; then a camera handing its data to the views of
// its mask with the renderer started on the GL view.
#include "ClientEngine/View/Camera.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "ClientEngine/Render/Renderer.h"
#include "support/StartedRenderer.h"
#include "support/MathReference.h"
#include "support/ObjectTestKit.h"

using namespace nsQV;
using mathref::V3;

namespace {

constexpr double kPi = 3.14159265358979323846;

class CameraTest : public qvtest::ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    EnableDeferredDestroyObject(false);
    Camera::StaticGetNativeClass();
    m_pCamera = static_cast<Camera*>(CreateComponent("Camera"));
    ASSERT_NE(m_pCamera, nullptr);
  }
  // Placed at eye looking at target, its world placement updated.
  void Place(const Vec3& eye, const Vec3& target) {
    m_pCamera->Lookat(target, eye);
    m_pCamera->Tick();
  }
  Camera* m_pCamera = nullptr;
};

// The textbook right-handed look-at and perspective, in double.
mathref::M4 LookAt(V3 eye, V3 target, V3 up) {
  auto norm = [](V3 v) { return mathref::Mul(v, 1.0 / std::sqrt(mathref::Dot(v, v))); };
  const V3 z = norm(mathref::Sub(eye, target)), x = norm(mathref::Cross(up, z)), y = mathref::Cross(z, x);
  mathref::M4 m = mathref::M4::Identity();
  const V3 rows[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = rows[i].x, m.m[i][1] = rows[i].y, m.m[i][2] = rows[i].z;
    m.m[i][3] = -mathref::Dot(rows[i], eye);
  }
  return m;
}
mathref::M4 Perspective(double n, double f, double fovY, double aspect) {
  const double h = 2 * std::tan(fovY / 2) * n, w = h * aspect;
  mathref::M4 m;
  m.m[0][0] = 2 * n / w, m.m[1][1] = 2 * n / h;
  m.m[2][2] = (f + n) / (n - f), m.m[2][3] = 2 * n * f / (n - f), m.m[3][2] = -1;
  return m;
}
// Pixel of a world point (origin top left) through a double view-projection.
void ToScreen(const mathref::M4& vp, V3 p, double w, double h, double& x, double& y) {
  double q[4];
  for (int i = 0; i < 4; ++i) q[i] = vp.m[i][0] * p.x + vp.m[i][1] * p.y + vp.m[i][2] * p.z + vp.m[i][3];
  x = (q[0] / q[3] + 1) * 0.5 * w;
  y = (1 - q[1] / q[3]) * 0.5 * h;
}

void ExpectNear(const Matrix4& actual, const mathref::M4& expected, double tolerance) {
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(actual._v[i], expected.m[i / 4][i % 4], tolerance * std::fmax(1.0, std::fabs(expected.m[i / 4][i % 4])))
        << "element " << i;
}

TEST_F(CameraTest, ProjectionParametersAndTheirTwoForms) {
  // Fresh: near = far = 0, aspect 0; a zero size from a view changes nothing.
  EXPECT_EQ(m_pCamera->GetZNear(), 0.0f);
  EXPECT_EQ(m_pCamera->GetAspect(), 0.0f);
  EXPECT_EQ(m_pCamera->GetFrustumWidth(), 1.0f);
  m_pCamera->OnReset(0, 480);
  m_pCamera->OnReset(640, 0);
  EXPECT_EQ(m_pCamera->GetAspect(), 0.0f);

  // Field-of-view form against the double reference.
  m_pCamera->SetProjParam(1.1f, 4.0f / 3.0f, 0.5f, 200.0f, true);
  ExpectNear(m_pCamera->GetProjMatrix(), Perspective(0.5, 200, 1.1f, 4.0f / 3.0f), 1e-5);
  EXPECT_NEAR(m_pCamera->GetFrustumHeight(), 2 * std::tan(0.55) * 0.5, 1e-6);

  // Width-and-height form: aspect and field of view follow from the frustum.
  m_pCamera->SetProjParam(2.0f, 1.0f, 1.0f, 10.0f, false);
  m_pCamera->GetProjMatrix();
  EXPECT_FLOAT_EQ(m_pCamera->GetAspect(), 2.0f);
  EXPECT_NEAR(m_pCamera->GetFovY(), 2 * std::atan(0.5), 1e-6);

  // A view's size puts it in field-of-view mode with that aspect.
  m_pCamera->SetFovY(float(kPi / 2));
  m_pCamera->OnReset(300, 150);
  ExpectNear(m_pCamera->GetProjMatrix(), Perspective(1, 10, kPi / 2, 2), 1e-5);

  // Orthographic: height fovY * 360 / pi, so a quarter turn gives 180; unknown builds the same.
  for (EProjectMode eMode : {EPM_ORTHOGONAL, EPM_UNKNOWN}) {
    m_pCamera->SetProjectMode(eMode);
    EXPECT_FLOAT_EQ(m_pCamera->GetFrustumHeight(), 180.0f);
    EXPECT_FLOAT_EQ(m_pCamera->GetFrustumWidth(), 360.0f);
    const Matrix4& proj = m_pCamera->GetProjMatrix();
    EXPECT_EQ(proj._v[15], 1.0f) << "orthographic";
    EXPECT_EQ(proj._v[14], 0.0f);
  }
  m_pCamera->SetProjectMode(EPM_PERSPECTIVE);
  EXPECT_EQ(m_pCamera->GetProjMatrix()._v[14], -1.0f);
}

TEST_F(CameraTest, LookatPlacesTheEyeAndPicksItsUp) {
  m_pCamera->SetProjParam(1.0f, 1.0f, 1.0f, 100.0f, true);
  Place(Vec3(1, 2, 6), Vec3(1, 2, 0));
  EXPECT_EQ(m_pCamera->GetEyePos(), Vec3(1, 2, 6));
  ExpectNear(m_pCamera->GetViewMatrix(), LookAt({1, 2, 6}, {1, 2, 0}, {0, 1, 0}), 1e-5);

  // The (y / length) threshold: straight down and just past 0.999 use +X, exactly 0.999 keeps +Y.
  struct Case {
    Vec3 d;
    bool bUpX;
  } cases[] = {{Vec3(0, -3, 0), true}, {Vec3(0.04f, 0.9992f, 0), true}, {Vec3(0.3f, 0.5f, -0.2f), false}};
  for (const Case& c : cases) {
    Place(Vec3(0, 0, 0), c.d);
    const V3 dir = mathref::Of(c.d);
    ExpectNear(m_pCamera->GetViewMatrix(), LookAt({0, 0, 0}, dir, c.bUpX ? V3{1, 0, 0} : V3{0, 1, 0}), 1e-5);
  }
  // A direction whose normalised y is exactly 0.999 in float.
  Vec3 d(std::sqrt(1.0f - 0.999f * 0.999f), 0.999f, 0);
  ASSERT_EQ(d.y / d.Length(), 0.999f);
  Place(Vec3(0, 0, 0), d);
  EXPECT_GT(m_pCamera->GetUp().y, 0.01f) << "+Y kept: the up vector leans towards +Y";
  EXPECT_NEAR(m_pCamera->GetRight().y, 0.0f, 1e-6f);

  // The eye on the target would make the whole placement NaN: the camera stays as it was.
  const QuatTransform before = m_pCamera->m_tmLocal;
  m_pCamera->Lookat(Vec3(5, 5, 5), Vec3(5, 5, 5));
  EXPECT_EQ(m_pCamera->m_tmLocal, before);
  m_pCamera->Tick();
  EXPECT_FALSE(std::isnan(m_pCamera->GetDir().x));
}

TEST_F(CameraTest, BasisAndMoveDistanceFollowTheViewRows) {
  m_pCamera->SetProjParam(1.0f, 1.0f, 1.0f, 100.0f, true);
  Place(Vec3(0, 0, 5), Vec3(5, 0, 5));  // looking down +X
  EXPECT_NEAR(m_pCamera->GetDir().x, 1.0f, 1e-6f);
  EXPECT_NEAR(m_pCamera->GetRight().z, 1.0f, 1e-6f);
  EXPECT_NEAR(m_pCamera->GetUp().y, 1.0f, 1e-6f);
  // Forward, then up, then right, in the view's own axes.
  m_pCamera->MoveDistance(2, 3, 4);
  const Vec3 t = m_pCamera->m_tmLocal.trans;
  EXPECT_NEAR(t.x, 4, 1e-5f);
  EXPECT_NEAR(t.y, 3, 1e-5f);
  EXPECT_NEAR(t.z, 7, 1e-5f);
  // The eye follows only at the next tick.
  EXPECT_EQ(m_pCamera->GetEyePos(), Vec3(0, 0, 5));
  m_pCamera->Tick();
  EXPECT_NEAR(m_pCamera->GetEyePos().x, 4, 1e-5f);
}

TEST_F(CameraTest, WorldToScreenAndPickingRays) {
  const float W = 640, H = 480;
  m_pCamera->SetProjParam(float(kPi / 3), W / H, 1.0f, 50.0f, true);
  Place(Vec3(2, 1, 10), Vec3(2, 1, 0));
  const Matrix4& vp = m_pCamera->GetViewProjMatrix();
  const mathref::M4 ref = Perspective(1, 50, kPi / 3, W / H) * LookAt({2, 1, 10}, {2, 1, 0}, {0, 1, 0});
  ExpectNear(vp, ref, 1e-5);

  // The look target is the centre; other points land where the reference puts them.
  const Vec2 c = m_pCamera->WorldToScreen(W, H, Vec3(2, 1, 0));
  EXPECT_NEAR(c.x, W / 2, 1e-3f);
  EXPECT_NEAR(c.y, H / 2, 1e-3f);
  for (const Vec3& p : {Vec3(3, 2, 0), Vec3(-1, 0.5f, -8), Vec3(2.5f, -1, 4)}) {
    double x, y;
    ToScreen(ref, mathref::Of(p), W, H, x, y);
    const Vec2 s = m_pCamera->WorldToScreen(W, H, p);
    EXPECT_NEAR(s.x, x, 1e-2) << p.x;
    EXPECT_NEAR(s.y, y, 1e-2) << p.x;
  }
  // Behind the eye, and in front but short of the depth range's middle: (-FLT_MAX, -FLT_MAX).
  for (const Vec3& p : {Vec3(2, 1, 12), Vec3(2, 1, 30), Vec3(2, 1, 8.9f)}) {
    const Vec2 s = m_pCamera->WorldToScreen(W, H, p);
    EXPECT_EQ(s.x, -FLT_MAX) << p.z;
    EXPECT_EQ(s.y, -FLT_MAX) << p.z;
  }

  // A ray through the centre runs along the view; one through a corner meets what projects there.
  const Ray centre = m_pCamera->ScreenToWorldRay(0.5f, 0.5f);
  const Vec3 dir = m_pCamera->GetDir();
  EXPECT_NEAR(centre.GetDir().Dot(dir), 1.0f, 1e-6f);
  // Unprojected from NDC depth 0, which this projection puts 2nf / (f + n) in front of the eye.
  EXPECT_NEAR(centre.GetOrigin().z, 10.0 - 100.0 / 51.0, 1e-4);
  const Ray corner = m_pCamera->ScreenToWorldRay(0.1f, 0.8f);
  const Vec3 onRay = corner.GetPoint(20.0f);
  const Vec2 s = m_pCamera->WorldToScreen(W, H, onRay);
  EXPECT_NEAR(s.x, 0.1f * W, 1e-2f);
  EXPECT_NEAR(s.y, 0.8f * H, 1e-2f);
}

TEST_F(CameraTest, WorldToScreenUsesTheMatrixLastComputed) {
  m_pCamera->SetProjParam(1.0f, 1.0f, 1.0f, 50.0f, true);
  Place(Vec3(0, 0, 10), Vec3(0, 0, 0));
  m_pCamera->MoveDistance(3, 0, 0);
  m_pCamera->Tick();
  EXPECT_NEAR(m_pCamera->WorldToScreen(100, 100, Vec3(0, 0, 0)).x, 50, 1e-3f) << "stale until recomputed";
  m_pCamera->GetViewProjMatrix();
  EXPECT_LT(m_pCamera->WorldToScreen(100, 100, Vec3(0, 0, 0)).x, 40);
}

// The renderer on the GL view: a camera attaches to the views its mask names, in every tick.
using CameraViewTest = StartedRendererTest;

TEST_F(CameraViewTest, ACameraAttachesToTheViewsOfItsMask) {
  QvObject::GInitArrays();
  QvClass::InitMetaClassObject();
  EnableDeferredDestroyObject(false);
  Camera::StaticGetNativeClass();
  RenderView* pFirst = Renderer::GetDefaultRenderView();
  RenderView* pSecond = Renderer::CreateRenderView(nullptr, 200, 100);
  ASSERT_NE(pSecond, nullptr);
  ASSERT_EQ(pSecond->GetRenderViewID(), 2u);

  Camera* pCamera = static_cast<Camera*>(CreateComponent("Camera"));
  ASSERT_NE(pCamera, nullptr);
  EXPECT_EQ(pCamera->m_nRenderViewMask, 1u);
  pCamera->m_nRenderViewMask = 2;
  pCamera->SetProjParam(1.2f, 1.0f, 0.5f, 40.0f, true);
  pCamera->Lookat(Vec3(0, 0, 0), Vec3(1, 2, 8));
  pCamera->Tick();

  EXPECT_EQ(pFirst->GetViewMatrix(), Matrix4::Identity) << "not in the mask";
  EXPECT_EQ(pSecond->GetEyePos(), Vec3(1, 2, 8));
  EXPECT_FLOAT_EQ(pCamera->GetAspect(), 2.0f) << "the second view's 200 x 100";
  ExpectNear(pSecond->GetProjMatrix(), Perspective(0.5, 40, 1.2f, 2.0), 1e-5);
  ExpectNear(pSecond->GetViewMatrix(), LookAt({1, 2, 8}, {0, 0, 0}, {0, 1, 0}), 1e-5);
  EXPECT_EQ(pSecond->GetViewProjMatrix(), pCamera->GetViewProjMatrix());
  // The frustum the view culls with is the camera's.
  EXPECT_EQ(pSecond->GetFrustum().PointLocation(Vec3(0, 0, 0)), 2);
  EXPECT_EQ(pSecond->GetFrustum().PointLocation(Vec3(2, 4, 16)), 0) << "behind the eye";
  DestroyObject(pCamera);
}

}  // namespace
