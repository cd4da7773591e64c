// The renderer, the start parameters, client start, frame and stop, sound effects and music.
#include "ClientEngine/Particles/ParticleRender.h"
#include "ClientEngine/Render/RenderStates.h"
#include "ClientEngine/Script/ClientEngine_LuaWrapFamilies.h"
#include "ClientEngine/Script/ClientEngine_LuaWrapParticles.h"
#include "ClientEngine/Sound/QvSoundSystem.h"
#include "Core/App/QvPlatformServices.h"

namespace nsQV {

namespace {

// The renderer keeps its state in globals, so its operations are statics; scripts call them on
// the renderer they got from GetRenderer.
template <auto F>
struct OnRenderer;
// Takes the function's own type apart to get its result R and parameters A. The primary template
// has no body, so anything but a plain static or free function fails to compile.
template <class R, class... A, R (*F)(A...)>
struct OnRenderer<F> {
  // The unnamed first parameter receives the object before the colon in a script call such as
  // renderer:BeginRender(), and is then dropped. The other arguments go on in order and the result
  // comes back unchanged.
  static R Call(Renderer&, A... args) { return F(args...); }
};

void DeclareRendererClass(QvCoreDecl& d) {
  using R = Renderer;
  // No constructor is declared: scripts get the object from GetRenderer or
  // Renderer_CreateRenderer. Any static operation added here needs the OnRenderer wrapper, or the
  // script's self would be taken for its first argument. ResetParticleVBUsageSize is a free
  // function, yet fits the same wrapper.
  d.Class<Renderer>("Renderer")
      .Method("Init", &OnRenderer<&R::Init>::Call)
      .Method("Unit", &OnRenderer<&R::Unit>::Call)
      .Method("LoadTextureFromFile", &OnRenderer<&R::LoadTextureFromFile>::Call)
      .Method("WaitRenderComplete", &OnRenderer<&R::WaitRenderComplete>::Call)
      .Method("IssueRendering", &OnRenderer<&R::IssueRendering>::Call)
      .Method("WaitAllResourceRelease", &OnRenderer<&R::WaitAllResourceRelease>::Call)
      .Method("BeginRender", &OnRenderer<&R::BeginRender>::Call)
      .Method("EndRender", &OnRenderer<&R::EndRender>::Call)
      .Method("CreateRenderView", &OnRenderer<&R::CreateRenderView>::Call)
      .Method("PerformanceRendering", &OnRenderer<&R::PerformanceRendering>::Call)
      .Method("GetRenderViews", &OnRenderer<&R::GetRenderViews>::Call)
      .Method("GetDefaultRenderView", &OnRenderer<&R::GetDefaultRenderView>::Call)
      .Method("GetCurRenderingRenderView", &OnRenderer<&R::GetCurRenderingRenderView>::Call)
      .Method("Reset", &OnRenderer<&R::Reset>::Call)
      .Method("OnReset", &OnRenderer<&R::OnReset>::Call)
      .Method("RequireRenderTarget", &OnRenderer<&R::RequireRenderTarget>::Call)
      .Method("RecycleRenderTarget", &OnRenderer<&R::RecycleRenderTarget>::Call)
      .Method("GetCurSceneRT", &OnRenderer<&R::GetCurSceneRT>::Call)
      .Method("SetCurSceneRT", &OnRenderer<&R::SetCurSceneRT>::Call)
      .Method("ReleaseAllRenderTargets", &OnRenderer<&R::ReleaseAllRenderTargets>::Call)
      .Method("RendererName", &OnRenderer<&R::RendererName>::Call)
      // A system draws itself into the views of its mask.
      .Method("Render", +[](Renderer&, ParticleSystem* pSystem) {
        // A script may pass nil for the system, and then nothing is drawn.
        if (pSystem) pSystem->Render();
      })
      .Method("ResetParticleVBUsageSize", &OnRenderer<&ResetParticleVBUsageSize>::Call);
  // GetRenderer and Renderer_GetRenderer are one function under two names. The CreateState forms
  // share a name and each take one argument, so the type of the description decides which state is
  // made. DestoryRenderer is spelled as scripts must call it.
  d.Function("GetRenderer", &R::GetRenderer, "Renderer::GetRenderer")
      .Function("Renderer_CreateRenderer", &R::CreateRenderer, "Renderer::CreateRenderer")
      .Function("Renderer_DestoryRenderer", &R::DestoryRenderer, "Renderer::DestoryRenderer")
      .Function("Renderer_GetRenderer", &R::GetRenderer, "Renderer::GetRenderer")
      .Function("CreateState", static_cast<QvBlendState* (*)(const SBlendDesc&)>(&CreateState))
      .Function("CreateState", static_cast<QvDepthStencilState* (*)(const SDepthStencilDesc&)>(&CreateState))
      .Function("CreateState", static_cast<QvRasterizerState* (*)(const SRasterizerDesc&)>(&CreateState));
}

// UnitClientEngine is bound to RequestUnitClientEngine, so a script that calls it goes on running
// and may still use the engine until its frame ends.
void DeclareStartParameters(QvCoreDecl& d) {
  using M = DisplayMode;
  // Every field is writable: a script builds the object empty and fills it in before the start.
  d.Class<DisplayMode>("DisplayMode")
      .Ctor<>()
      .Attr("hRenderWnd", &M::hRenderWnd)
      .Attr("nWidth", &M::nWidth)
      .Attr("nHeight", &M::nHeight)
      .Attr("nRefreshRate", &M::nRefreshRate)
      .Attr("eDisplayFmt", &M::eDisplayFmt)
      .Attr("eDepthStencilFmt", &M::eDepthStencilFmt)
      .Attr("bFullScreen", &M::bFullScreen)
      .Attr("bMultiRendering", &M::bMultiRendering);
  d.Class<SInitParam>("SInitParam")
      .Ctor<>()
      .Attr("InitSriptFile", &SInitParam::InitSriptFile)
      .Attr("RendererMode", &SInitParam::RendererMode);
  // A script's stop waits for the end of the frame: the Lua state must not close under it.
  d.Function("InitClientEngine", &InitClientEngine)
      .Function("UnitClientEngine", &RequestUnitClientEngine, "UnitClientEngine")
      .Function("ClientMainLoop", &ClientMainLoop);
}

// A function pointer carries no default arguments, so each shorter call needs a lambda in which
// C++ fills in the rest: PlaySound("hit", true) passes name and loop, and leaves the last two
// flags to their defaults. Two forms take two arguments, a name with a boolean or a number with an
// EPlayState, and only the argument types separate them. SetCurrentMusicState is wrapped to fix it
// at one argument.
void DeclareSound(QvCoreDecl& d) {
  // The name form's defaults, as forms of their own.
  d.Function("PlaySound", +[](const char* name) { return PlaySound(name); }, "PlaySound")
      .Function("PlaySound", +[](const char* name, bool loop) { return PlaySound(name, loop); }, "PlaySound")
      .Function("PlaySound", +[](const char* name, bool loop, bool paused) { return PlaySound(name, loop, paused); },
                "PlaySound")
      .Function("PlaySound", static_cast<unsigned (*)(const char*, bool, bool, bool)>(&PlaySound))
      .Function("PlaySound", static_cast<void (*)(unsigned, EPlayState)>(&PlaySound))
      .Function("EnableSoundSystem", &EnableSoundSystem)
      .Function("PlayMusic", &PlayMusic)
      .Function("SetCurrentMusicState", +[](EPlayState state) { SetCurrentMusicState(state); }, "SetCurrentMusicState");
}

}  // namespace

void DeclareQvClientEngineRenderer(QvCoreDecl& d) {
  // The three helpers add to the same table, so a function name used in one of them is shared with
  // the others.
  DeclareRendererClass(d);
  DeclareStartParameters(d);
  DeclareSound(d);
}

}  // namespace nsQV
