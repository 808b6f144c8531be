// SPDX-License-Identifier: MIT
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "commands/command_registry.h"

namespace quillomar::app {
namespace {

struct Job {
  const std::function<base::Result<config::Context>()>* build;
  std::optional<base::Result<config::Context>> result;
};

// Answers build's exception as its Error. Without room even for the text, no result is left and
// the creating thread reports the lack of memory.
void record_exception(Job& job, const char* description) noexcept {
  try {
    job.result.emplace(base::Error{description});
  } catch (...) {
    job.result.reset();
  }
}

// An exception must not leave a thread's start routine: that would end the process with
// std::terminate instead of the creation failure line.
void* run_job(void* arg) noexcept {
  auto* job = static_cast<Job*>(arg);
#if defined(__APPLE__)
  pthread_setname_np("quillomar-ctx");  // names only the calling thread there
#else
  pthread_setname_np(pthread_self(), "quillomar-ctx");
#endif
  try {
    job->result.emplace((*job->build)());
  } catch (const std::exception& error) {
    record_exception(*job, error.what());
  } catch (...) {
    record_exception(*job, "an unknown exception");
  }
  return nullptr;
}

}  // namespace

base::Result<config::Context> build_app_context() { return config::build_context(commands::command_list()); }

config::Context build_context_on_thread(
    const std::function<base::Result<config::Context>()>& build, std::size_t stack_size) {
  Job job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int error = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    base::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  }
  pthread_join(thread, nullptr);
  constexpr std::string_view kFailed = "the generated application context failed during its creation: ";
  if (!job.result) base::fatal(std::string(kFailed) + "out of memory");
  if (!job.result->ok()) base::fatal(std::string(kFailed) + job.result->error().description);
  return std::move(job.result->value());
}

}  // namespace quillomar::app
