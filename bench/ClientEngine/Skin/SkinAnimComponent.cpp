// One frame of 100 skinned meshes of 30 bones: the bone palettes built as the view builds them
// (SkinObject::BuildBonePalette: bone world placement to matrix, times the offset matrix) against
// the same matrix work in a plain loop over precomputed world matrices and a flat index map.
// Also the bone update of the components (world placement through the parents) against the same
// QuatTransform products over a plain parent-index array.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ClientEngine/Skin/SkinAnimComponent.h"
#include "ClientEngine/View/DrawBatch.h"
#include "Core/Object/QvClass.h"
#include "Core/Object/QvComponent.h"
#include "bench/support/QvBenchPairs.h"

using namespace nsQV;

namespace {

constexpr int kMeshes = 100;
constexpr int kBones = 30;

// A chain of kBones bones, each turned and moved a little from its parent.
SkinMesh* NewChainMesh() {
  SkinMesh* pMesh = new SkinMesh();
  pMesh->CreateSkeleton(kBones);
  Skeleton& skeleton = *pMesh->GetSkeleton();
  for (int i = 0; i < kBones; ++i) {
    SBoneData& bone = skeleton.GetBoneDatas()[i];
    bone.m_usParentIndex = i == 0 ? BONE_INDEX_NONE : uint16_t(i - 1);
    bone.m_tmInit = QuatTransform(Vec3(0.1f, 0.2f, 0), Quat(Vec3(0, 0, 1), 3.0f), Vec3(1, 1, 1));
    bone.m_tmOffset = QuatTransform(Vec3(-0.1f * float(i), 0, 0), Quat(Vec3(0, 1, 0), 1.0f), Vec3(1, 1, 1));
    skeleton.GetBoneNames()[i] = TName(("Bone" + std::to_string(i)).c_str());
  }
  skeleton.BuildBoneOffsetMatrices();
  return pMesh;
}

struct SScene {
  SScene() {
    QvObject::GInitArrays();
    QvClass::InitMetaClassObject();
    SkinAnimComponent::StaticGetNativeClass();
    pMesh = NewChainMesh();
    for (int c = 0; c < kMeshes; ++c) {
      vComponents.push_back(static_cast<SkinAnimComponent*>(CreateComponent("SkinAnimComponent")));
      vComponents.back()->m_tmWorld.Translation(float(c), 0, 0);
      vComponents.back()->AttachSkinMesh(pMesh);
      vComponents.back()->Update(0);
    }
  }
  SkinMesh* pMesh;
  std::vector<SkinAnimComponent*> vComponents;
};

SScene& Scene() {
  static SScene s_Scene;
  return s_Scene;
}

void BM_BuildBonePalettes(benchmark::State& state) {
  SScene& scene = Scene();
  Matrix4 palette[MAX_BONE_MATRIX];
  for (auto _ : state) {
    for (SkinAnimComponent* pComp : scene.vComponents) {
      pComp->GetSkinObjects()->BuildBonePalette(pComp->GetBones(), palette);
      benchmark::DoNotOptimize(palette);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMeshes * kBones);
}
BENCHMARK(BM_BuildBonePalettes);

void BM_BaselinePlainMatrixLoop(benchmark::State& state) {
  SScene& scene = Scene();
  // The same inputs, flattened: world matrices per bone, offsets per skeleton bone, the map.
  std::vector<Matrix4> vWorld, vOffset;
  std::vector<uint16_t> vMap;
  for (SkinAnimComponent* pComp : scene.vComponents)
    for (int i = 0; i < kBones; ++i) vWorld.push_back(pComp->GetBones()[i].worldTM.ToMatrix4());
  for (int i = 0; i < kBones; ++i) {
    vOffset.push_back(scene.pMesh->GetSkeleton()->GetBoneOffsetMatrix(uint16_t(i)));
    vMap.push_back(scene.vComponents[0]->GetSkinObjects()->m_pBoneIndices[i]);
  }
  Matrix4 palette[MAX_BONE_MATRIX];
  for (auto _ : state) {
    for (int c = 0; c < kMeshes; ++c) {
      const Matrix4* pWorld = &vWorld[size_t(c) * kBones];
      for (int i = 0; i < kBones; ++i) {
        const float* a = pWorld[vMap[i]]._v;
        const float* b = vOffset[i]._v;
        float* o = palette[i]._v;
        for (int r = 0; r < 4; ++r)
          for (int k = 0; k < 4; ++k)
            o[r * 4 + k] = a[r * 4] * b[k] + a[r * 4 + 1] * b[4 + k] + a[r * 4 + 2] * b[8 + k] + a[r * 4 + 3] * b[12 + k];
      }
      benchmark::DoNotOptimize(palette);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMeshes * kBones);
}
BENCHMARK(BM_BaselinePlainMatrixLoop);

// The palette's input as the view takes it: placements turned into matrices inside the loop.
void BM_BaselineMatrixLoopFromPlacements(benchmark::State& state) {
  SScene& scene = Scene();
  std::vector<QuatTransform> vWorld;
  for (SkinAnimComponent* pComp : scene.vComponents)
    for (int i = 0; i < kBones; ++i) vWorld.push_back(pComp->GetBones()[i].worldTM);
  Matrix4 palette[MAX_BONE_MATRIX];
  const Skeleton& skeleton = *scene.pMesh->GetSkeleton();
  for (auto _ : state) {
    for (int c = 0; c < kMeshes; ++c) {
      for (int i = 0; i < kBones; ++i)
        Matrix4_Multiply(vWorld[size_t(c) * kBones + size_t(i)].ToMatrix4(), skeleton.GetBoneOffsetMatrix(uint16_t(i)),
                         palette[i]);
      benchmark::DoNotOptimize(palette);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMeshes * kBones);
}
BENCHMARK(BM_BaselineMatrixLoopFromPlacements);

void BM_UpdateBones(benchmark::State& state) {
  SScene& scene = Scene();
  for (auto _ : state)
    for (SkinAnimComponent* pComp : scene.vComponents) pComp->Update(0);
  state.SetItemsProcessed(state.iterations() * kMeshes * kBones);
}
BENCHMARK(BM_UpdateBones);

void BM_BaselineParentIndexLoop(benchmark::State& state) {
  std::vector<QuatTransform> vLocal(size_t(kMeshes) * kBones), vWorld(size_t(kMeshes) * (kBones + 1));
  std::vector<int> vParent(kBones);
  SScene& scene = Scene();
  for (int c = 0; c < kMeshes; ++c)
    for (int i = 0; i < kBones; ++i) vLocal[size_t(c) * kBones + size_t(i)] = scene.vComponents[c]->GetBones()[i].localTM;
  for (int i = 0; i < kBones; ++i) vParent[i] = i;  // slot 0 is the component, bone i at slot i + 1
  for (auto _ : state) {
    for (int c = 0; c < kMeshes; ++c) {
      QuatTransform* pWorld = &vWorld[size_t(c) * (kBones + 1)];
      pWorld[0] = scene.vComponents[c]->m_tmWorld;
      for (int i = 0; i < kBones; ++i) Multiply(pWorld[i + 1], vLocal[size_t(c) * kBones + size_t(i)], pWorld[vParent[i]]);
    }
    benchmark::DoNotOptimize(vWorld.data());
  }
  state.SetItemsProcessed(state.iterations() * kMeshes * kBones);
}
BENCHMARK(BM_BaselineParentIndexLoop);

QV_BENCH_PAIR(BM_BuildBonePalettes, BM_BaselinePlainMatrixLoop);
QV_BENCH_PAIR(BM_BuildBonePalettes, BM_BaselineMatrixLoopFromPlacements);
QV_BENCH_PAIR(BM_UpdateBones, BM_BaselineParentIndexLoop);

}  // namespace
