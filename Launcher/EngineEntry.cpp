/*
 * Implements the shell's engine interface by forwarding each call to the engine's free functions,
 * static setters and global mouse variables. The object keeps no state of its own, so what a call
 * changes lives in the engine and is shared with all other code that uses it.
 */
#include "Launcher/EngineEntry.h"

#include "ClientEngine/Render/RenderInterface.h"
#include "ClientEngine/Text/QvFont.h"
#include "Core/App/QvMainLoop.h"
#include "Core/Base/QvLog.h"
#include "Core/IO/QvFileSystem.h"

namespace nsQV {

namespace {

class CoreEngineEntry final : public EngineEntry {
 public:
  void SetShaderPath(const char* szPath) override { QvFileSystem::SetShaderPath(szPath); }
  void SetResourcePath(const char* szPath) override { QvFileSystem::SetResourcePath(szPath); }
  void SetPrivateDataPath(const char* szPath) override { QvFileSystem::SetPrivateDataPath(szPath); }

  void GetSurfaceSize(int& nWidth, int& nHeight) override { RI_GetSurfaceSize(nWidth, nHeight); }
  void ClearToBlack() override {
    // RI_Clear is given only the buffer flags, so the clear colour and depth have to be set before
    // it.
    RI_SetClearColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
    RI_SetClearDepth(1.0f);
    RI_Clear(CF_COLOR | CF_DEPTH);
  }

  void SetMainLoopCallback() override { nsQV::SetMainLoopCallback(&ClientMainLoop); }
  // The nsQV:: qualifier is required: inside the class the bare name finds this member, which
  // would call itself without end.
  bool InitClientEngine(SInitParam& param) override { return nsQV::InitClientEngine(param); }
  bool HasStartUpScript() override { return nsQV::HasStartUpScript(); }
  void MainLoop() override { nsQV::MainLoop(); }
  void UnitClientEngine() override { nsQV::UnitClientEngine(); }

  Vec2 GetMousePos() override { return MousePos; }
  void SetMousePos(const Vec2& pos) override { MousePos = pos; }
  void SetMouseDelta(const Vec2& delta) override { MouseDelta = delta; }
  MouseMoveCallback GetMouseMoveCallback() override { return nsQV::GetMouseMoveCallback(); }
  void SetSingleTouch(EInputAction eAction) override { nsQV::SetSingleTouch(eAction); }
  void SetSingleTouchTapCount(int nTaps) override { nsQV::SetSingleTouchTapCount(nTaps); }

  void WriteLog(const char* szCategory, const char* szMessage) override {
    // The message goes in as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    nsQV::WriteLog(szCategory, "%s", szMessage);
  }
  QvFont* LoadFont(const char* szName) override { return QvFont::LoadFont(TName(szName)); }
  void OnGameCenterEnable(bool bEnabled) override { nsQV::OnGameCenterEnable(bEnabled); }
};

}  // namespace

EngineEntry& GetEngineEntry() {
  // Built on the first call and kept until the process exits, so callers may hold the reference.
  static CoreEngineEntry s_Engine;
  return s_Engine;
}

}  // namespace nsQV
