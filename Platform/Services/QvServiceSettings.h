// What the host chooses for the platform services: where the bundle is, how the store's review
// page is addressed, how URLs are opened and how the local game service keeps its scores.
#pragma once

#include <string>

namespace nsQV {

struct SServiceSettings {
  // The folder that holds "RunGame/" (music is looked up there); empty: the working folder.
  std::string strBundlePath;

  // The store's review page of the game: scheme://host/WebObjects/MZStore.woa/wa/
  // viewContentsUserReviews?type=<product type>&id=<application id>.
  std::string strStoreScheme = "https";
  std::string strStoreHost = "itunes.apple.com";
  std::string strStoreProductType = "Purple+Software";

  // The program that opens a URL, started with the URL as its one argument; empty: URLs are
  // only recorded (a headless host).
  std::string strURLOpener = "xdg-open";

  // The local game service's scores, a file under the private data path.
  std::string strScoreFile = "GameScores.txt";
  // Score reports complete on the next run of the task queue rather than at once, as a remote
  // service's would.
  bool bDeferredScoreReports = false;
};

}  // namespace nsQV
