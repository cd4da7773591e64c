// Where the host finds the bundle and keeps the documents: the executable's folder, and the
// user's XDG data folder.
#pragma once

#include <string>

namespace nsQV {

// The folder of the running executable (from /proc/self/exe), without a trailing "/"; empty
// when the link cannot be read.
std::string GetExecutableFolder();

// "$XDG_DATA_HOME/quorvel", or "$HOME/.local/share/quorvel" when XDG_DATA_HOME is unset, empty or
// relative (as the XDG base directory rules say); empty when there is no home either.
std::string GetDefaultDocumentsFolder();

// A relative path made absolute from the current working folder, so that it keeps naming the same
// file once the shell changes folder; an absolute or empty path, or one when the working folder
// cannot be read, as it is.
std::string AbsolutePath(const std::string& strPath);

// Makes the folder and every missing folder above it (mode 0700, as XDG asks for data folders).
// True when it exists as a folder afterwards; otherwise false with the reason in strError.
bool MakeFolders(const std::string& strPath, std::string& strError);

}  // namespace nsQV
