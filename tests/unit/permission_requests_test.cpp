// SPDX-License-Identifier: MIT
#include "permissions/permission_requests.h"

#include <gtest/gtest.h>

#include "commands/command_registry.h"
#include "support/fake_shell.h"

namespace quillomar::permissions {
namespace {

using testing::FakeShell;
using testing::FakeWindowState;
using Log = std::vector<std::string>;

// Checks when a permission request is settled by the policy alone, when it becomes a question to
// the user, and how far one answer reaches. The fixture joins a fake shell, a prompt that holds
// its questions open, and the request handling under test. Window actions and questions land in
// the same shell log, so comparing the log also checks their order. Each request takes its
// callback from Answers, and a test moves things on by answering the oldest open question.
constexpr const char* kLive = "https://app.quillomar.ai/";

// A prompt that writes each question into the shell's log and keeps it open until the test answers.
class RecordingPrompt : public Prompt {
 public:
  explicit RecordingPrompt(FakeShell& shell) : shell_(shell) {}
  void ask(const std::string& question, std::function<void(bool)> answer) override {
    shell_.record("ask " + question);
    open_.push_back(std::move(answer));
  }
  size_t open() const { return open_.size(); }
  // Answers the oldest open question; one must be open, since front() on an empty vector is
  // undefined. The callback is moved out and erased before it runs, because it may lead straight
  // to the next ask(), which appends to open_.
  void answer(bool allowed) {
    auto next = std::move(open_.front());
    open_.erase(open_.begin());
    next(allowed);
  }

 private:
  FakeShell& shell_;
  std::vector<std::function<void(bool)>> open_;
};

// What each request was answered: "granted", "denied", or nothing yet.
struct Answers {
  std::vector<std::string> got;
  PermissionRequests::Answer slot() {
    got.emplace_back();
    // The callback keeps an index, not a reference, because a later slot() may reallocate got. It
    // also keeps this, so the Answers object must stay in place while a request is pending. An
    // empty string means unanswered, which is how a second answer is noticed.
    return [this, index = got.size() - 1](bool granted) {
      EXPECT_TRUE(got[index].empty()) << "request " << index << " answered twice";
      got[index] = granted ? "granted" : "denied";
    };
  }
};

class Requests : public ::testing::Test {
 protected:
  void SetUp() override { shell->add_window("main", FakeWindowState{}); }
  config::Context context = config::build_context(commands::command_list()).value();
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  RecordingPrompt prompt{*shell};
  // Declared after the context, shell and prompt it is built from, since members are initialised
  // in order of declaration.
  PermissionRequests requests{context, shell->handle(), prompt};
  Answers answers;
};

TEST_F(Requests, WhatThePolicyDecidesAloneIsAnsweredAtOnceWithoutAQuestion) {
  requests.request(kLive, Feature::Notifications, answers.slot());
  requests.request(kLive, Feature::Geolocation, answers.slot());
  requests.request("https://outside.example/", Feature::Microphone, answers.slot());
  requests.request("https://outside.example/", Feature::Notifications, answers.slot());
  EXPECT_EQ(answers.got, (Log{"granted", "denied", "denied", "denied"}));
  EXPECT_EQ(shell->log(), Log{});
}

TEST_F(Requests, AHiddenWindowIsRevealedBeforeTheQuestion) {
  shell->set_window_state("main", FakeWindowState{.visible = false, .minimized = false, .focused = false, .url = {}});
  requests.request(kLive, Feature::Microphone, answers.slot());
  EXPECT_EQ(shell->log(), (Log{"main.unminimize", "main.show", "main.set_focus",
                                "ask app.quillomar.ai wants to use your microphone"}));
  EXPECT_EQ(answers.got, Log{""});
}

TEST_F(Requests, AShownWindowIsLeftAsItIs) {
  requests.request(kLive, Feature::Camera, answers.slot());
  EXPECT_EQ(shell->log(), Log{"ask app.quillomar.ai wants to use your camera"});
}

TEST_F(Requests, TheAnswerHoldsForTheRestOfTheRun) {
  requests.request(kLive, Feature::Microphone, answers.slot());
  prompt.answer(true);
  // Another path on the same host: the log below holds a single microphone question for both
  // requests.
  requests.request("https://app.quillomar.ai/chat", Feature::Microphone, answers.slot());
  requests.request(kLive, Feature::Camera, answers.slot());
  prompt.answer(false);
  requests.request(kLive, Feature::Camera, answers.slot());
  EXPECT_EQ(answers.got, (Log{"granted", "granted", "denied", "denied"}));
  EXPECT_EQ(shell->log(), (Log{"ask app.quillomar.ai wants to use your microphone",
                                "ask app.quillomar.ai wants to use your camera"}));
}

TEST_F(Requests, QuestionsComeOneAtATimeAndAnAnswerSettlesItsTwins) {
  requests.request(kLive, Feature::Microphone, answers.slot());
  requests.request(kLive, Feature::Camera, answers.slot());
  requests.request("https://app.quillomar.ai/other", Feature::Microphone, answers.slot());
  EXPECT_EQ(prompt.open(), 1u);

  prompt.answer(false);  // the microphone, for both requests of it
  EXPECT_EQ(answers.got, (Log{"denied", "", "denied"}));
  // Stops here if the camera question did not follow, because answer() needs an open one.
  ASSERT_EQ(prompt.open(), 1u);
  prompt.answer(true);
  EXPECT_EQ(answers.got, (Log{"denied", "granted", "denied"}));
  EXPECT_EQ(shell->log(), (Log{"ask app.quillomar.ai wants to use your microphone",
                                "ask app.quillomar.ai wants to use your camera"}));
}

TEST_F(Requests, AnAnswerGivenBeforeTheQuestionReturnsIsTakenOnce) {
  // A prompt that answers at once, as a dialog that cannot be shown might.
  struct Immediate : Prompt {
    void ask(const std::string&, std::function<void(bool)> answer) override {
      answer(true);
      answer(false);  // a second answer counts for nothing
    }
  } immediate;
  PermissionRequests direct(context, shell->handle(), immediate);
  direct.request(kLive, Feature::ScreenCapture, answers.slot());
  // Granted as well, so the true was kept for later requests and the false after it was not.
  direct.request(kLive, Feature::ScreenCapture, answers.slot());
  EXPECT_EQ(answers.got, (Log{"granted", "granted"}));
}

}  // namespace
}  // namespace quillomar::permissions
