// The application delegate: on launch it makes the one view controller, chosen by the device's
// idiom, and asks the game service to sign the local player in on systems that have it; the
// outcome, and the loss of the service on entering the background, reach the scripts through the
// view controller. The rest of the life cycle keeps the platform's defaults: nothing is torn
// down on entering the background or on terminating.
#pragma once

#include <memory>
#include <string>

#include "Platform/Host/GLViewHost.h"

namespace nsQV {

class EngineEntry;
class QvAlertPresenter;
class ViewController;

// The platform's numeric comparison of version texts: runs of digits compare as numbers, other
// characters as themselves, and a text that is a prefix of the other is the lower. Negative,
// zero or positive as a is lower than, equal to or higher than b.
int CompareSystemVersion(const std::string& a, const std::string& b);

// The first system version with the game service's sign-in.
constexpr const char* kGameServiceVersion = "4.1";

class AppDelegate : public HostAppDelegate {
 public:
  // The view controller's engine and alert presenter (see ViewController).
  AppDelegate(EngineEntry& engine, QvAlertPresenter* pPresenter);
  ~AppDelegate() override;

  void DidFinishLaunching(GLViewHost& host) override;
  void DidEnterBackground() override;

  ViewController* GetViewController() const { return m_pViewController.get(); }
  // The interface file the view controller was loaded from: "ViewController_iPad" on a pad,
  // "ViewController_iPhone" on a phone.
  const std::string& GetInterfaceFile() const { return m_strInterfaceFile; }
  bool IsGameCenterAuthenticationComplete() const { return m_bGameCenterAuthenticationComplete; }

 private:
  EngineEntry& m_Engine;
  QvAlertPresenter* m_pPresenter;
  std::unique_ptr<ViewController> m_pViewController;
  std::string m_strInterfaceFile;
  bool m_bGameCenterAuthenticationComplete = false;
  // Held while the delegate lives: a sign-in answer that comes after it is dropped.
  std::shared_ptr<AppDelegate*> m_pSelf;
};

}  // namespace nsQV
