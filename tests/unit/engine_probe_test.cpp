// SPDX-License-Identifier: MIT
// The engine's answer to the probe behind a proxy auto-configuration: asked through the shell,
// answered on the shell's event-loop thread, waited for within a limit.
#include "connectivity/engine_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace quillomar::connectivity {
namespace {

using namespace std::chrono_literals;
using shell::EngineReach;

enum class Shell { Answers, CannotAsk, NeverAnswers };

// A shell whose event loop is a thread of its own: it answers the load a moment later.
class EngineShell : public shell::AppHandle {
 public:
  EngineShell(Shell kind, EngineReach reach) : kind_(kind), reach_(reach) {}
  ~EngineShell() override {
    if (loop_.joinable()) loop_.join();
  }
  std::shared_ptr<shell::Window> get_window(std::string_view) override { return nullptr; }
  void post(std::function<void()> task) override { task(); }
  void exit(int) override {}
  void check_engine_reaches(const config::Url& url, std::chrono::milliseconds limit,
                            std::function<void(shell::Result<EngineReach>)> done) override {
    asked_url = url.text;
    asked_limit = limit;
    ++asked;
    if (kind_ == Shell::CannotAsk) return done(shell::Error{"no engine"});
    if (kind_ == Shell::NeverAnswers) {
      kept_ = std::move(done);  // never called: the load's answer is lost
      return;
    }
    loop_ = std::thread([done = std::move(done), reach = reach_] {
      std::this_thread::sleep_for(20ms);
      done(reach);
    });
  }

  std::string asked_url;
  std::chrono::milliseconds asked_limit{};
  std::atomic<int> asked{0};

 private:
  Shell kind_;
  EngineReach reach_;
  std::thread loop_;
  std::function<void(shell::Result<EngineReach>)> kept_;
};

struct EngineRow {
  const char* name;
  Shell shell;
  EngineReach reach;
  std::optional<ProbeOutcome> outcome;
};

void PrintTo(const EngineRow& row, std::ostream* out) { *out << row.name; }

class EngineProbeAnswer : public ::testing::TestWithParam<EngineRow> {};

TEST_P(EngineProbeAnswer, IsTheProbesOutcome) {
  const EngineRow& row = GetParam();
  auto app = std::make_shared<EngineShell>(row.shell, row.reach);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(engine_probe(app, "https://app.quillomar.ai/chat", 200ms)(), row.outcome);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(app->asked.load(), 1);
  EXPECT_EQ(app->asked_url, "https://app.quillomar.ai/chat");
  EXPECT_EQ(app->asked_limit, 200ms);
  EXPECT_LT(took, 5s) << "a lost answer is waited for only a little past the limit";
}

INSTANTIATE_TEST_SUITE_P(
    Shells, EngineProbeAnswer,
    ::testing::Values(EngineRow{"ServerAnswered", Shell::Answers, EngineReach::Answered, ProbeOutcome::Reached},
                      EngineRow{"ProxyFailed", Shell::Answers, EngineReach::ProxyFailed, ProbeOutcome::ProxyRefused},
                      EngineRow{"NotReached", Shell::Answers, EngineReach::NotReached, ProbeOutcome::Unreachable},
                      EngineRow{"NoAnswerInTime", Shell::NeverAnswers, EngineReach::Answered, ProbeOutcome::Unreachable},
                      EngineRow{"ShellCannotAsk", Shell::CannotAsk, EngineReach::Answered, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe is kept for the whole run and holds the application only weakly.
TEST(EngineProbe, AnEndedApplicationIsNotAsked) {
  auto app = std::make_shared<EngineShell>(Shell::Answers, EngineReach::Answered);
  std::weak_ptr<EngineShell> watch = app;
  EngineProbe probe = engine_probe(app, "https://app.quillomar.ai/chat", 200ms);
  app.reset();
  EXPECT_TRUE(watch.expired()) << "the probe keeps the application alive";
  EXPECT_EQ(probe(), std::nullopt);
}

}  // namespace
}  // namespace quillomar::connectivity
