// SPDX-License-Identifier: MIT
// A D-Bus value as plain data: the arguments of a method call, the arguments of a reply or a
// signal. Made and read on any thread; it holds nothing of the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillomar::platform {

class Value;

// The entries of a string-keyed dictionary, in the order they came or were given.
using Entries = std::vector<std::pair<std::string, Value>>;

class Value {
 public:
  enum class Kind { Bool, Byte, Int32, UInt32, Int64, UInt64, Double, String, ObjectPath, Variant, Array, Dict, Tuple };

  // Made with the functions below; a default Value is an empty tuple (no arguments).
  Value() : kind_(Kind::Tuple), data_(std::vector<Value>{}) {}

  static Value boolean(bool value) { return {Kind::Bool, value}; }
  static Value byte(std::uint8_t value) { return {Kind::Byte, std::uint64_t(value)}; }
  static Value int32(std::int32_t value) { return {Kind::Int32, std::int64_t(value)}; }
  static Value uint32(std::uint32_t value) { return {Kind::UInt32, std::uint64_t(value)}; }
  static Value int64(std::int64_t value) { return {Kind::Int64, value}; }
  static Value uint64(std::uint64_t value) { return {Kind::UInt64, value}; }
  static Value real(double value) { return {Kind::Double, value}; }
  static Value string(std::string value) { return {Kind::String, std::move(value)}; }
  // The bus refuses a call whose path is not a valid object path.
  static Value object_path(std::string value) { return {Kind::ObjectPath, std::move(value)}; }
  // A value boxed in a variant ("v").
  static Value variant(Value inner) { return {Kind::Variant, std::vector<Value>{std::move(inner)}}; }
  // An array of items that share one type, given as a D-Bus signature ("s", "(sa{sv})"), which an
  // empty array needs. Items of another type make the call fail before it is sent.
  static Value array(std::string item_signature, std::vector<Value> items);
  // A dictionary of strings to variants ("a{sv}"), the bus's way of passing options and
  // properties. Read replies give every dictionary with string keys in this form, whatever the
  // type of its values; the values are given without their variant box.
  static Value dict(Entries entries) { return {Kind::Dict, std::move(entries)}; }
  // A structure, or the whole argument list of a call, a reply or a signal.
  static Value tuple(std::vector<Value> items) { return {Kind::Tuple, std::move(items)}; }

  Kind kind() const { return kind_; }

  // The value, when it is of that kind; nothing otherwise. Variants are not looked into: see unboxed.
  std::optional<bool> as_bool() const;
  std::optional<std::uint32_t> as_uint32() const;
  std::optional<std::int32_t> as_int32() const;
  std::optional<std::uint64_t> as_uint64() const;
  std::optional<std::int64_t> as_int64() const;
  std::optional<double> as_double() const;
  // Strings and object paths.
  std::optional<std::string_view> as_string() const;

  // The items of an array or a tuple, the boxed value of a variant (one item); empty otherwise.
  const std::vector<Value>& items() const;
  // Item index of an array or tuple; nullptr when there is none.
  const Value* item(std::size_t index) const;
  // The entries of a dictionary; empty otherwise.
  const Entries& entries() const;
  // The value of key in a dictionary (the first, should it repeat); nullptr when absent.
  const Value* find(std::string_view key) const;
  // This value with every variant box around it taken off.
  const Value& unboxed() const;

  // The declared item signature of an array; empty for the other kinds.
  const std::string& item_signature() const { return item_signature_; }

  friend bool operator==(const Value& a, const Value& b);

 private:
  using Data = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, std::vector<Value>, Entries>;
  Value(Kind kind, Data data) : kind_(kind), data_(std::move(data)) {}

  Kind kind_;
  Data data_;
  std::string item_signature_;
};

}  // namespace quillomar::platform
