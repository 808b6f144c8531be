// SPDX-License-Identifier: MIT
// The JSON the page bridge needs: reading a call's arguments and writing its answer (through
// nlohmann-json, which only json.cpp includes).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillomar::json {

// A JSON string literal for text, safe to place into page script as well: besides quotes,
// backslashes and control characters it escapes "<", ">", "&", U+2028 and U+2029, so the literal
// cannot end a script element or a line of script. Bytes that are not valid UTF-8 become U+FFFD.
std::string quote(std::string_view text);

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

class Value {
 public:
  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int n) : data_(double(n)) {}
  Value(double n) : data_(n) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  bool is_null() const { return data_.index() == 0; }
  const bool* as_bool() const { return std::get_if<bool>(&data_); }
  const double* as_number() const { return std::get_if<double>(&data_); }
  const std::string* as_string() const { return std::get_if<std::string>(&data_); }
  const Array* as_array() const { return std::get_if<Array>(&data_); }
  const Object* as_object() const { return std::get_if<Object>(&data_); }

  // The member named key of an object; nullptr for a missing member or a value that is not an object.
  const Value* find(std::string_view key) const;

  // Compact JSON text. Numbers that are whole and small print without a fraction.
  std::string dump() const;

 private:
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> data_;
};

// Parses one JSON text (surrounding white space allowed); nothing when it is not valid JSON, holds
// a number that a double cannot hold (beyond about 1.8e308, or too small to tell from zero), or
// has more than max_depth arrays and objects inside one another. Numbers are read the same
// whatever the process locale. Lone surrogate escapes and ill-formed UTF-8 read as U+FFFD.
std::optional<Value> parse(std::string_view text, std::size_t max_depth = 64);

}  // namespace quillomar::json
