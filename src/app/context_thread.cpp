// SPDX-License-Identifier: MIT
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>

#include "app/fatal.h"

namespace quillomar::app {
namespace {

struct Job {
  const std::function<shell::Result<config::Context>()>* build;
  std::optional<shell::Result<config::Context>> result;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  pthread_setname_np(pthread_self(), "quillomar-ctx");
  job->result.emplace((*job->build)());
  return nullptr;
}

}  // namespace

config::Context build_context_on_thread(
    const std::function<shell::Result<config::Context>()>& build, std::size_t stack_size) {
  Job job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int error = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  }
  pthread_join(thread, nullptr);
  if (!job.result->ok()) {
    fatal("the generated application context failed during its creation: " +
          job.result->error().description);
  }
  return std::move(job.result->value());
}

}  // namespace quillomar::app
