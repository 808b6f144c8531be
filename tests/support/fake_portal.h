// SPDX-License-Identifier: MIT
// The desktop's settings portal as the tests play it on their private bus: Read answers with the
// colour scheme it holds (in the shape the test gives), and a change is sent as SettingChanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/private_bus.h"

namespace quillomar::testing {

class FakeSettingsPortal {
 public:
  // Owns the portal's name at once unless told not to.
  explicit FakeSettingsPortal(const std::string& address, bool own_now = true);
  ~FakeSettingsPortal();

  void own();
  void release();
  // The Read reply's value, in GVariant text ("<<uint32 1>>"); nothing: the portal's NotFound error.
  void set_answer(std::optional<std::string> value_text) { answer_ = std::move(value_text); }
  // Keeps Read calls unanswered until answer_held().
  void hold_answers(bool hold) { hold_ = hold; }
  void answer_held();
  // SettingChanged(namespace, key, value) with value in GVariant text ("<uint32 1>").
  void change(const std::string& name_space, const std::string& key, const std::string& value_text);
  int reads() const { return reads_; }

 private:
  void answer(GDBusMethodInvocation* invocation);

  BusService service_;
  std::optional<std::string> answer_ = std::string("<<uint32 0>>");
  bool hold_ = false;
  std::vector<GDBusMethodInvocation*> held_;
  int reads_ = 0;
};

}  // namespace quillomar::testing
