/*
 * Brings up the view at launch and passes changes in the sign-in state on to it. The view
 * controller is made, loaded and handed to the host before sign-in is requested, because the
 * answer goes straight to it. The request is skipped when the host has no game service or its
 * system version compares too low. Entering the background withdraws the state until another
 * answer sets it.
 */
#include "Launcher/AppDelegate.h"

#include <cctype>

#include "Launcher/ViewController.h"
#include "Platform/Host/PlatformLog.h"
#include "Platform/Services/QvGameService.h"
#include "Platform/Services/QvPlatformServicesLinux.h"

namespace nsQV {

namespace {

// The cast matters: isdigit is undefined for negative char values.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Compares the runs of digits starting at i and j as numbers and moves past them.
int CompareNumbers(const std::string& a, size_t& i, const std::string& b, size_t& j) {
  while (i + 1 < a.size() && a[i] == '0' && IsDigit(a[i + 1])) ++i;
  while (j + 1 < b.size() && b[j] == '0' && IsDigit(b[j + 1])) ++j;
  const size_t nStartA = i, nStartB = j;
  while (i < a.size() && IsDigit(a[i])) ++i;
  while (j < b.size() && IsDigit(b[j])) ++j;
  const size_t nLengthA = i - nStartA, nLengthB = j - nStartB;
  // Without leading zeros the longer run is the larger number, so 10 beats 9 by length 2 against
  // 1. No integer is built, so long runs can't overflow.
  if (nLengthA != nLengthB) return nLengthA < nLengthB ? -1 : 1;
  return a.compare(nStartA, nLengthA, b, nStartB, nLengthB);
}

}  // namespace

int CompareSystemVersion(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (const int nOrder = CompareNumbers(a, i, b, j)) return nOrder < 0 ? -1 : 1;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // "4.1" against "4.1.2" gives 0 - 1 = -1; two texts that end together give 0.
  return (i < a.size()) - (j < b.size());
}

AppDelegate::AppDelegate(EngineEntry& engine, QvAlertPresenter* pPresenter)
    : m_Engine(engine), m_pPresenter(pPresenter), m_pSelf(std::make_shared<AppDelegate*>(this)) {}

// Defined here, where ViewController is complete. m_pSelf is declared last and destroyed first, so
// the token expires before the view controller goes.
AppDelegate::~AppDelegate() = default;

void AppDelegate::DidFinishLaunching(GLViewHost& host) {
  // The window covers the screen: the host's, of the idiom's size.
  m_strInterfaceFile = host.GetIdiom() != DI_PHONE ? "ViewController_iPad" : "ViewController_iPhone";
  PlatformLog("%s: %d x %d points at scale %g", m_strInterfaceFile.c_str(), host.GetWidthPoints(),
              host.GetHeightPoints(), static_cast<double>(host.GetContentScale()));
  m_pViewController = std::make_unique<ViewController>(host, m_Engine, m_pPresenter);
  m_pViewController->ViewDidLoad();
  host.SetView(m_pViewController.get());
  m_bGameCenterAuthenticationComplete = false;

  QvGameService* pGameService = host.HasGameService() ? GetGameService() : nullptr;
  if (!pGameService || CompareSystemVersion(host.GetSystemVersion(), kGameServiceVersion) < 0) return;
  pGameService->Authenticate([self = std::weak_ptr<AppDelegate*>(m_pSelf)](bool bAuthenticated) {
    const std::shared_ptr<AppDelegate*> pSelf = self.lock();
    if (!pSelf) return;
    AppDelegate& app = **pSelf;
    app.m_bGameCenterAuthenticationComplete = bAuthenticated;
    app.m_pViewController->EnableGameCenter(bAuthenticated);
  });
}

void AppDelegate::DidEnterBackground() {
  m_bGameCenterAuthenticationComplete = false;
  if (m_pViewController) m_pViewController->EnableGameCenter(false);
}

}  // namespace nsQV
