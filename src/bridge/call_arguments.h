// SPDX-License-Identifier: MIT
// Reading the members of a page call's argument object, with one clear message for the first
// member that is missing or of the wrong kind, such as
//   menu.create: "items[1].text" must be a string
// Readers keep going after a problem (answering nothing), so a command reads all its members and
// then checks ok() once, before it changes anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quillomar::bridge {

// Numbers that pages pass as ids and positions are whole and at most 2^53, where a JavaScript
// number is still exact.
inline constexpr double kLargestWholeNumber = 9007199254740992.0;

class Arguments {
 public:
  // command names the call in messages; where is put in front of member names in messages, for
  // the members of a nested object ("items[2].").
  Arguments(std::string_view command, const json::Value& args, std::string where = {});

  // The member, or nullptr when it is missing (null counts as present).
  const json::Value* member(std::string_view key) const;
  // Present and not null.
  bool has(std::string_view key) const;
  // Fails with "is missing" when the member is missing.
  bool require(std::string_view key);

  // Required members.
  std::optional<std::string> text(std::string_view key, std::size_t max_bytes);
  std::optional<bool> flag(std::string_view key);
  std::optional<double> number(std::string_view key);
  // A resource id: a whole number from 1.
  std::optional<std::uint64_t> id(std::string_view key);
  // A position in a list: a whole number from 0.
  std::optional<std::size_t> index(std::string_view key);
  const json::Array* array(std::string_view key, std::size_t max_items);

  // Optional members: missing or null give nothing without a problem; a value of the wrong kind
  // is a problem.
  std::optional<std::string> optional_text(std::string_view key, std::size_t max_bytes);
  std::optional<bool> optional_flag(std::string_view key);
  std::optional<std::uint64_t> optional_id(std::string_view key);
  // A page's handler: the bridge object puts a number in place of a function that a page gives as
  // the member "handler". 0 when the member is missing or null.
  double handler(std::string_view key = "handler");

  // Records a problem (only the first one counts); always answers false.
  bool fail(std::string problem);
  // Records a problem and answers nothing, for readers that answer an optional.
  std::nullopt_t refuse(std::string problem);
  // Takes over the first problem of a reader of a nested object.
  bool absorb(const Arguments& nested);

  bool ok() const { return error_.empty(); }
  // "<command>: <problem>"
  const std::string& error() const { return error_; }
  const std::string& command() const { return command_; }
  // The member's name as messages quote it.
  std::string name(std::string_view key) const;

 private:
  std::optional<double> whole(std::string_view key, double from, const char* what);

  std::string command_;
  const json::Value& args_;
  std::string where_;
  std::string error_;
};

}  // namespace quillomar::bridge
