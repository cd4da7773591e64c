/*
 * Builds the host the options call for and hands it over only once its touch script is read or its
 * window is open.
 */
#include "Platform/Host/HostFactory.h"

#include <utility>
#include <vector>

#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/SDLHost.h"
#include "Platform/Host/TouchScript.h"

namespace nsQV {

std::unique_ptr<GLViewHost> CreateGLViewHost(const HostOptions& options, std::string& strError) {
  if (options.bHeadless) {
    std::vector<ScriptedTouch> touches;
    // Without a touch file the list stays empty and the run gets no touches.
    if (!options.strTouchFile.empty() && !LoadTouchScript(options.strTouchFile, touches, strError)) return nullptr;
    return std::make_unique<HeadlessHost>(options, std::move(touches));
  }
  auto pHost = std::make_unique<SDLHost>(options);
  if (pHost->Open()) return pHost;
  strError = pHost->GetError();
  return nullptr;
}

}  // namespace nsQV
