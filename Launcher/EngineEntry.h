// Everything the shell asks of the engine, in one interface: the paths, the drawable's size, the
// start, frame and stop of the client engine, the input state, the log and the font. The view
// controller knows the engine only through it, so that it can be driven by a fake that counts the
// calls; GetEngineEntry is the engine itself.
#pragma once

#include "ClientEngine/QvClientEngine.h"
#include "Core/App/QvInput.h"
#include "Core/Math/QvVector.h"

namespace nsQV {

class QvFont;

class EngineEntry {
 public:
  virtual ~EngineEntry() = default;

  // QvFileSystem's prefixes.
  virtual void SetShaderPath(const char* szPath) = 0;
  virtual void SetResourcePath(const char* szPath) = 0;
  virtual void SetPrivateDataPath(const char* szPath) = 0;

  // The bound renderbuffer's size in pixels (RI_GetSurfaceSize).
  virtual void GetSurfaceSize(int& nWidth, int& nHeight) = 0;
  // Clears the bound drawable's colour to opaque black and its depth to the far plane.
  virtual void ClearToBlack() = 0;

  // Installs ClientMainLoop as the main loop's callback.
  virtual void SetMainLoopCallback() = 0;
  // InitClientEngine with the start-up script (a file under the resource folder) and the
  // renderer's start mode; its result is the renderer's.
  virtual bool InitClientEngine(SInitParam& param) = 0;
  // Whether that start ran the start-up script's "Dad".
  virtual bool HasStartUpScript() = 0;
  virtual void MainLoop() = 0;
  virtual void UnitClientEngine() = 0;

  virtual Vec2 GetMousePos() = 0;
  virtual void SetMousePos(const Vec2& pos) = 0;
  virtual void SetMouseDelta(const Vec2& delta) = 0;
  virtual MouseMoveCallback GetMouseMoveCallback() = 0;
  virtual void SetSingleTouch(EInputAction eAction) = 0;
  virtual void SetSingleTouchTapCount(int nTaps) = 0;

  // A "[category] message" line of the engine's log; the message is not a format.
  virtual void WriteLog(const char* szCategory, const char* szMessage) = 0;
  // QvFont::LoadFont: a font from the font folder, or null.
  virtual QvFont* LoadFont(const char* szName) = 0;
  // Calls the scripts' global "OnGameCenterEnable" with 1 or 0.
  virtual void OnGameCenterEnable(bool bEnabled) = 0;
};

// The engine: Core, the renderer's back end and the client engine.
EngineEntry& GetEngineEntry();

}  // namespace nsQV
