/*
 * Shows an alert through a presenter and passes the chosen button's index to the caller's
 * callback, which ShowAlert wraps so that it goes through PostToMain instead of running inside
 * Present.
 */
#include "Platform/Services/QvAlert.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "Platform/Host/PlatformLog.h"
#include "Platform/Host/MainThreadQueue.h"

namespace nsQV {

void ShowAlert(QvAlertPresenter& presenter, const SAlert& alert, QvAlertAnswer answer) {
  presenter.Present(alert, [answer = std::move(answer)](int button) {
    PostToMain([answer, button] { answer(button); });
  });
}

void QvHeadlessPresenter::Present(const SAlert& alert, const QvAlertAnswer& answer) {
  m_shown.push_back(alert);
  // The preset answer is clamped to the buttons there are; an alert without buttons gets no
  // answer.
  if (!alert.buttons.empty()) answer(std::clamp(m_nAnswer, 0, int(alert.buttons.size()) - 1));
}

void QvMessageBoxPresenter::Present(const SAlert& alert, const QvAlertAnswer& answer) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < alert.buttons.size(); ++i)
    buttons.push_back({0, int(i), alert.buttons[i].c_str()});
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                  m_pWindow,
                                  alert.strTitle.c_str(),
                                  alert.strMessage.c_str(),
                                  int(buttons.size()),
                                  buttons.data(),
                                  nullptr};
  // SDL reports -1 when the box is closed without a button; the callback is then not called, just
  // as after a failure.
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) {
    PlatformLog("Cannot show the alert \"%s\": %s", alert.strTitle.c_str(), SDL_GetError());
    return;
  }
  if (chosen >= 0) answer(chosen);
}

}  // namespace nsQV
