// Alerts with buttons, shown by the view that the host has: an SDL message box over the window,
// or an answer chosen in advance when there is no screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace nsQV {

struct SAlert {
  std::string strTitle;
  std::string strMessage;
  std::vector<std::string> buttons;  // an answer is the index of one
};

using QvAlertAnswer = std::function<void(int button)>;

class QvAlertPresenter {
 public:
  virtual ~QvAlertPresenter() = default;
  // Shows the alert; answer is called once with the chosen button, or never when the alert was
  // closed without one.
  virtual void Present(const SAlert& alert, const QvAlertAnswer& answer) = 0;
};

// Shows the alert and hands its answer to the main-thread task queue.
void ShowAlert(QvAlertPresenter& presenter, const SAlert& alert, QvAlertAnswer answer);

// No screen: every alert is answered at once with the configured button (the last one when the
// alert has fewer), and kept so that the host can tell what was shown.
class QvHeadlessPresenter final : public QvAlertPresenter {
 public:
  explicit QvHeadlessPresenter(int answer) : m_nAnswer(answer) {}
  void Present(const SAlert& alert, const QvAlertAnswer& answer) override;
  const std::vector<SAlert>& Shown() const { return m_shown; }

 private:
  int m_nAnswer;
  std::vector<SAlert> m_shown;
};

// A modal SDL message box over the window (none: a box of its own), buttons left to right.
class QvMessageBoxPresenter final : public QvAlertPresenter {
 public:
  explicit QvMessageBoxPresenter(SDL_Window* window) : m_pWindow(window) {}
  void Present(const SAlert& alert, const QvAlertAnswer& answer) override;

 private:
  SDL_Window* m_pWindow;
};

}  // namespace nsQV
