// Scripted touches for the headless host: the touch a finger would make, given by frame.
//
// The file is text, one touch per line:
//
//     # frame  phase      x      y      taps
//     10       began      240    160    1
//     11       moved      250.5  160    1
//     12       ended      250.5  160    1
//
// frame is the frame (1 for the first) before which the touch is delivered; phase is began,
// moved, ended or cancelled; x and y are the location in points from the view's top-left corner;
// taps is the tap count. Fields are separated by blanks; a "#" starts a comment to the end of the
// line; empty lines are skipped. The lines need not be sorted by frame; touches of one frame are
// delivered in the file's order.
#pragma once

#include <string>
#include <vector>

#include "Platform/Host/GLViewHost.h"

namespace nsQV {

struct ScriptedTouch {
  int nFrame = 1;
  ETouchPhase ePhase = TP_BEGAN;
  HostTouch touch;
};

// Reads the text; the touches come out in the file's order. On a bad line returns false with
// strError naming the line and what is wrong, and leaves touches empty.
bool ParseTouchScript(const std::string& strText, std::vector<ScriptedTouch>& touches, std::string& strError);

// ParseTouchScript of a file; an unreadable file fails with its name and the reason.
bool LoadTouchScript(const std::string& strPath, std::vector<ScriptedTouch>& touches, std::string& strError);

}  // namespace nsQV
