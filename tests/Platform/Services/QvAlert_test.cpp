/*
 * Checks that ShowAlert delivers its answer through the main-thread queue and not inside the call,
 * and that an alert with no buttons or no box to show it queues nothing.
 */
#include "Platform/Services/QvAlert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Host/MainThreadQueue.h"

using namespace nsQV;

TEST(Alerts, AnswersArriveFromTheQueueWithTheHeadlessChoiceKeptToTheButtons) {
  const SAlert three{"Title", "", {"a", "b", "c"}};
  const struct {
    int configured;
    // With three buttons the answer is held to 0 through 2, so a configured 7 is answered as 2 and
    // -1 as 0.
    int answered;
  } cases[] = {{0, 0}, {2, 2}, {7, 2}, {-1, 0}};
  for (const auto& c : cases) {
    QvHeadlessPresenter view(c.configured);
    int answer = -100;
    ShowAlert(view, three, [&](int button) { answer = button; });
    EXPECT_EQ(answer, -100) << "answered inside the call";
    EXPECT_EQ(RunMainThreadTasks(), 1u);
    EXPECT_EQ(answer, c.answered) << c.configured;
    EXPECT_EQ(view.Shown().size(), 1u);
  }
  QvHeadlessPresenter view(0);
  ShowAlert(view, {"No buttons", "", {}}, [](int) { ADD_FAILURE() << "an alert without buttons has no answer"; });
  EXPECT_EQ(RunMainThreadTasks(), 0u);
}

TEST(Alerts, AMessageBoxThatCannotBeShownIsLoggedAndGivesNoAnswer) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  QvMessageBoxPresenter box(nullptr);
  testing::internal::CaptureStderr();
  ShowAlert(box, {"Rate", "", {"Yes", "No"}}, [](int) { ADD_FAILURE() << "no box, no answer"; });
  // Searching backwards from position 0 makes this a prefix test, so the reason after the colon
  // may vary.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Cannot show the alert \"Rate\": ", 0), 0u);
  EXPECT_EQ(RunMainThreadTasks(), 0u);
}
