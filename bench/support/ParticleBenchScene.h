// Particle benchmarks with the renderer started on a headless GL view over a temporary
// resource folder holding the sample game's particle shaders and a white texture, the object
// system up, and effect files written through the engine's own writer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ClientEngine/Particles/ParticleResource.h"
#include "ClientEngine/Particles/ParticleSystem.h"
#include "ClientEngine/Render/DisplayMode.h"
#include "ClientEngine/Render/Renderer.h"
#include "Core/Base/QvThread.h"
#include "Core/IO/QvFileSystem.h"
#include "Core/IO/QvSerializer.h"
#include "Core/Object/QvClass.h"
#include "Platform/Host/HeadlessGLView.h"
#include "Platform/PVRTexture/PVRTWriter.h"
#include "bench/support/BenchView.h"

namespace qvbench {

constexpr int kViewWidth = 160;
constexpr int kViewHeight = 120;

// ParticleScene() fills this once. strFolder ends in "/", so file names are appended to it
// directly, and pView stays null until the renderer has started.
struct SParticleScene {
  nsQV::HeadlessGLView view;
  std::string strFolder;
  nsQV::RenderView* pView = nullptr;
};

// Replaces a file already there; its folder must exist. The temporary stream closes at the end of
// the statement, so the file is complete once this returns.
inline void WriteBenchFile(const std::string& strPath, const std::string& strBytes) {
  std::ofstream(strPath, std::ios::binary) << strBytes;
}

// An effect file of the filled template, under the resource folder.
inline void WriteBenchEffect(const SParticleScene& s, const char* szID,
                             const std::function<void(nsQV::ParticleSystem&)>& fill) {
  auto* pResource = new nsQV::ParticleResource();
  fill(*pResource->GetTemplate());
  nsQV::QvBinFileWriter writer;
  if (!pResource->Serialize(writer)) std::exit(1);
  delete pResource;
  // The size is passed along because the binary data may hold zero bytes, where a plain C string
  // would end.
  WriteBenchFile(s.strFolder + szID,
                 std::string(reinterpret_cast<const char*>(writer.GetWritedData()), writer.GetWritedDataSize()));
}

// The first call builds the scene and later calls return the same one. The thread making that
// first call becomes the engine's main and rendering thread.
inline SParticleScene& ParticleScene() {
  // Held by a pointer that is never deleted, so the view's destructor does not run at program
  // exit.
  static SParticleScene* s_pScene = [] {
    using namespace nsQV;
    auto* p = new SParticleScene;
    qvbench::CreateBenchView(p->view, kViewWidth, kViewHeight);
    p->strFolder = qvbench::MakeBenchFolder();
    std::filesystem::create_directories(p->strFolder + "Shaders/GLES");
    const std::string strSource = __FILE__;
    // Cuts the source path at its last "/bench/": "/src/bench/support/X.h" gives "/src", then the
    // samples folder is appended. The path the compiler sees must therefore contain "/bench/".
    const std::string strShaders = strSource.substr(0, strSource.rfind("/bench/")) + "/samples/RunGame/Shaders/GLES/";
    for (const char* szName : {"VertexColor.fsh", "ParticleSprite.vsh", "ParticleTail.vsh"}) {
      std::ifstream in(strShaders + szName);
      std::stringstream text;
      text << in.rdbuf();
      WriteBenchFile(p->strFolder + "Shaders/GLES/" + szName, text.str());
    }
    SRGBAImage white;
    white.nWidth = white.nHeight = 2;
    // 2 x 2 pixels of 4 bytes make 16, all 255 for opaque white.
    white.vPixels.assign(16, 255);
    std::vector<uint8_t> vFile;
    std::string strError;
    if (!WritePVR({white}, SPVRWriteOptions(), vFile, strError)) std::exit(1);
    WriteBenchFile(p->strFolder + "White.pvr", std::string(vFile.begin(), vFile.end()));
    // Both paths are set before the renderer starts, and point to the files written above.
    QvFileSystem::SetResourcePath(p->strFolder.c_str());
    QvFileSystem::SetShaderPath("Shaders/GLES/");
    Renderer::CreateRenderer();
    DisplayMode mode;
    if (!Renderer::Init(mode)) std::exit(1);
    QvObject::GInitArrays();
    QvClass::InitMetaClassObject();
    EnableDeferredDestroyObject(false);
    QvTransformComponent::StaticGetNativeClass();
    ParticleSystem::StaticGetNativeClass();
    p->pView = Renderer::GetDefaultRenderView();
    Matrix4 matView, matProj, matViewProj;
    BuildViewMatrixRH(matView, Vec3(0, 0, 3), Vec3(0, 0, 0), Vec3(0, 1, 0));
    // The cast keeps the aspect ratio at 160 / 120 = 1.33; integer division would give 1.
    BuildPerspProjMatrixFovRH(matProj, 0.1f, 100.0f, 1.0f, float(kViewWidth) / kViewHeight);
    Matrix4_Multiply(matProj, matView, matViewProj);
    // The eye position is passed again here and must match the one matView was built from.
    p->pView->AttachCameraData(Vec3(0, 0, 3), matViewProj, matView, matProj);
    return p;
  }();
  return *s_pScene;
}

}  // namespace qvbench
