// The host the options ask for: headless (with its scripted touches read) or a window.
#pragma once

#include <memory>
#include <string>

#include "Platform/Host/GLViewHost.h"

namespace nsQV {

// Null, with the reason in strError, when the touch file cannot be read or no window can open.
std::unique_ptr<GLViewHost> CreateGLViewHost(const HostOptions& options, std::string& strError);

}  // namespace nsQV
