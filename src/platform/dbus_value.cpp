// SPDX-License-Identifier: MIT
#include "platform/dbus_value.h"

namespace quillomar::platform {
namespace {

// Reads typed data back out of a Value, whose kind tag tells how to understand the stored
// alternative. Accessors test the tag or the alternative first, so a mismatch gives nullopt,
// nullptr or an empty container, not an exception. item and find build on items and entries, which
// return references to these two constants when the value holds no such container.
const std::vector<Value> kNoItems;
const Entries kNoEntries;

}  // namespace

Value Value::array(std::string item_signature, std::vector<Value> items) {
  Value value(Kind::Array, std::move(items));
  value.item_signature_ = std::move(item_signature);
  return value;
}

std::optional<bool> Value::as_bool() const {
  if (kind_ != Kind::Bool) return std::nullopt;
  return std::get<bool>(data_);
}

std::optional<std::uint32_t> Value::as_uint32() const {
  if (kind_ != Kind::UInt32) return std::nullopt;
  return std::uint32_t(std::get<std::uint64_t>(data_));
}

std::optional<std::int32_t> Value::as_int32() const {
  if (kind_ != Kind::Int32) return std::nullopt;
  return std::int32_t(std::get<std::int64_t>(data_));
}

std::optional<std::uint64_t> Value::as_uint64() const {
  // Smaller unsigned kinds widen: byte(7) reads as 7 here, though as_uint32 gives nothing for it.
  if (kind_ != Kind::UInt64 && kind_ != Kind::UInt32 && kind_ != Kind::Byte) return std::nullopt;
  return std::get<std::uint64_t>(data_);
}

std::optional<std::int64_t> Value::as_int64() const {
  if (kind_ != Kind::Int64 && kind_ != Kind::Int32) return std::nullopt;
  return std::get<std::int64_t>(data_);
}

std::optional<double> Value::as_double() const {
  if (kind_ != Kind::Double) return std::nullopt;
  return std::get<double>(data_);
}

std::optional<std::string_view> Value::as_string() const {
  if (kind_ != Kind::String && kind_ != Kind::ObjectPath) return std::nullopt;
  // The view points into this Value's own string and must not outlive it.
  return std::string_view(std::get<std::string>(data_));
}

const std::vector<Value>& Value::items() const {
  if (const auto* items = std::get_if<std::vector<Value>>(&data_)) return *items;
  return kNoItems;
}

const Value* Value::item(std::size_t index) const {
  const auto& all = items();
  return index < all.size() ? &all[index] : nullptr;
}

const Entries& Value::entries() const {
  if (const auto* entries = std::get_if<Entries>(&data_)) return *entries;
  return kNoEntries;
}

const Value* Value::find(std::string_view key) const {
  for (const auto& [name, value] : entries()) {
    if (name == key) return &value;
  }
  return nullptr;
}

const Value& Value::unboxed() const {
  // A variant keeps its content as a one-item vector, so variant(variant(int32(5))) takes two
  // steps to int32(5).
  const Value* value = this;
  while (value->kind_ == Kind::Variant && !value->items().empty()) value = &value->items().front();
  return *value;
}

bool operator==(const Value& a, const Value& b) {
  // int32(1) and int64(1) store the same data, so the kind must be compared too.
  return a.kind_ == b.kind_ && a.data_ == b.data_ && a.item_signature_ == b.item_signature_;
}

}  // namespace quillomar::platform
