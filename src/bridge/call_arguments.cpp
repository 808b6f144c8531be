// SPDX-License-Identifier: MIT
#include "bridge/call_arguments.h"

#include <cmath>

namespace quillomar::bridge {

// Holds a reference to args, not a copy, so the JSON value must outlive the reader. Required
// readers check presence first, then kind and limits, and every problem is recorded once by way of
// fail. Optional readers test has and then hand over to the required ones, which is why null
// passes as absent there but is a wrong kind for a required member. A nested object gets its own
// reader, whose problem the outer one takes over through absorb.
Arguments::Arguments(std::string_view command, const json::Value& args, std::string where)
    : command_(command), args_(args), where_(std::move(where)) {}

const json::Value* Arguments::member(std::string_view key) const { return args_.find(key); }

bool Arguments::has(std::string_view key) const {
  const json::Value* value = member(key);
  return value && !value->is_null();
}

bool Arguments::require(std::string_view key) {
  if (member(key)) return true;
  return fail(name(key) + " is missing");
}

// where_ is joined without a separator, so it must bring its own dot: "items[1]." and "text" give
// "items[1].text".
std::string Arguments::name(std::string_view key) const { return "\"" + where_ + std::string(key) + "\""; }

bool Arguments::fail(std::string problem) {
  if (error_.empty()) error_ = command_ + ": " + problem;
  return false;
}

std::nullopt_t Arguments::refuse(std::string problem) {
  fail(std::move(problem));
  return std::nullopt;
}

bool Arguments::absorb(const Arguments& nested) {
  // The nested message already begins with its command, so it is copied directly; going through
  // fail would put the command in front twice.
  if (!nested.ok() && error_.empty()) error_ = nested.error_;
  return ok();
}

std::optional<std::string> Arguments::text(std::string_view key, std::size_t max_bytes) {
  if (!require(key)) return std::nullopt;
  const std::string* s = member(key)->as_string();
  if (!s) return refuse(name(key) + " must be a string");
  // The limit counts bytes, not characters, and a string of exactly max_bytes passes.
  if (s->size() > max_bytes) {
    return refuse(name(key) + " is longer than " + std::to_string(max_bytes) + " bytes");
  }
  return *s;
}

std::optional<bool> Arguments::flag(std::string_view key) {
  if (!require(key)) return std::nullopt;
  const bool* b = member(key)->as_bool();
  if (!b) return refuse(name(key) + " must be true or false");
  return *b;
}

std::optional<double> Arguments::number(std::string_view key) {
  if (!require(key)) return std::nullopt;
  const double* n = member(key)->as_number();
  if (!n) return refuse(name(key) + " must be a number");
  return *n;
}

std::optional<double> Arguments::whole(std::string_view key, double from, const char* what) {
  if (!require(key)) return std::nullopt;
  const double* n = member(key)->as_number();
  // The comparison with trunc turns away 2.5 and also NaN, which equals nothing; infinity passes
  // it and fails the upper bound. What remains is a whole number that id can convert without loss.
  if (!n || *n != std::trunc(*n) || *n < from || *n > kLargestWholeNumber) {
    return refuse(name(key) + " must be " + what);
  }
  return *n;
}

std::optional<std::uint64_t> Arguments::id(std::string_view key) {
  auto n = whole(key, 1, "a resource id (a whole number from 1)");
  if (!n) return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

std::optional<std::size_t> Arguments::index(std::string_view key) {
  auto n = whole(key, 0, "a position (a whole number from 0)");
  if (!n) return std::nullopt;
  return static_cast<std::size_t>(*n);
}

const json::Array* Arguments::array(std::string_view key, std::size_t max_items) {
  if (!require(key)) return nullptr;
  const json::Array* a = member(key)->as_array();
  if (!a) {
    fail(name(key) + " must be an array");
    return nullptr;
  }
  if (a->size() > max_items) {
    fail(name(key) + " holds more than " + std::to_string(max_items) + " entries");
    return nullptr;
  }
  return a;
}

std::optional<std::string> Arguments::optional_text(std::string_view key, std::size_t max_bytes) {
  if (!has(key)) return std::nullopt;
  return text(key, max_bytes);
}

std::optional<bool> Arguments::optional_flag(std::string_view key) {
  if (!has(key)) return std::nullopt;
  return flag(key);
}

std::optional<std::uint64_t> Arguments::optional_id(std::string_view key) {
  if (!has(key)) return std::nullopt;
  return id(key);
}

double Arguments::handler(std::string_view key) {
  // 0 cannot clash with a real handler, since the page script numbers them from 1. It is also the
  // answer after a problem, so ok() tells the two cases apart.
  if (!has(key)) return 0;
  const double* n = member(key)->as_number();
  if (!n || *n != std::trunc(*n) || *n < 1 || *n > kLargestWholeNumber) {
    // The message speaks of a function because that is what the page passes; the number is put in
    // by the bridge object.
    fail(name(key) + " must be a function");
    return 0;
  }
  return *n;
}

}  // namespace quillomar::bridge
