// A frame of 1,000 cameras: each one's tick (world placement) and its view and view-projection
// matrices, beside the same matrix math on plain placements.
#include <benchmark/benchmark.h>

#include <vector>

#include "ClientEngine/View/Camera.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"

using namespace nsQV;

namespace {

constexpr int kCameras = 1000;

std::vector<Camera*>& Cameras() {
  static std::vector<Camera*>* s_pCameras = [] {
    QvObject::GInitArrays();
    QvClass::InitMetaClassObject();
    Camera::StaticGetNativeClass();
    auto* p = new std::vector<Camera*>;
    for (int i = 0; i < kCameras; ++i) {
      auto* pCamera = static_cast<Camera*>(CreateComponent("Camera"));
      pCamera->SetProjParam(1.0f, 1.5f, 0.5f, 100.0f, true);
      pCamera->Lookat(Vec3(0, 0, 0), Vec3(float(i % 17) + 1.0f, float(i % 5), float(i % 11) + 3.0f));
      p->push_back(pCamera);
    }
    return p;
  }();
  return *s_pCameras;
}

void BM_CameraUpdate(benchmark::State& state) {
  std::vector<Camera*>& cameras = Cameras();
  for (auto _ : state) {
    for (Camera* pCamera : cameras) {
      pCamera->Tick();
      pCamera->OnReset(480.0f, 320.0f);
      benchmark::DoNotOptimize(pCamera->GetViewProjMatrix());
      benchmark::DoNotOptimize(pCamera->GetViewMatrix());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_CameraUpdate);

// World matrix from the placement, its inverse, the projection times it, the inverse again.
void BM_PlainMatrixMath(benchmark::State& state) {
  std::vector<QuatTransform> placements;
  for (Camera* pCamera : Cameras()) placements.push_back(pCamera->m_tmLocal);
  Matrix4 proj;
  BuildPerspProjMatrixFovRH(proj, 0.5f, 100.0f, 1.0f, 1.5f);
  for (auto _ : state) {
    for (const QuatTransform& tm : placements) {
      const Matrix4 world = tm.ToMatrix4();
      Matrix4 viewProj;
      Matrix4_Multiply(proj, world.Inverse(), viewProj);
      benchmark::DoNotOptimize(viewProj);
      benchmark::DoNotOptimize(world.Inverse());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_PlainMatrixMath);

}  // namespace
