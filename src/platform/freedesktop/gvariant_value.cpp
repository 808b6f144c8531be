// SPDX-License-Identifier: MIT
#include "platform/freedesktop/gvariant_value.h"

#include <memory>
#include <vector>

namespace quillomar::platform::freedesktop {
namespace {

// Converts between Value and GVariant in both directions, recursing through containers.
// to_gvariant hands its caller a full reference, and a null from a nested item makes the whole
// conversion null; Owned releases whatever was already built. from_gvariant only borrows its
// argument and has no failure result. The two are not exact inverses, because several GLib types
// share one Value kind: an INT16 is read as an int32 and would be written back as an INT32.
struct Unref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Owned = std::unique_ptr<GVariant, Unref>;

// A GVariantType made by g_variant_type_new belongs to its creator and has no reference count, so
// it needs a deleter of its own.
struct FreeType {
  void operator()(GVariantType* type) const { g_variant_type_free(type); }
};

// Converts every item, or nothing when one of them cannot be.
bool convert_items(const std::vector<Value>& items, std::vector<Owned>& out) {
  for (const auto& item : items) {
    GVariant* converted = to_gvariant(item);
    // Items converted before the failure stay in out; the callers return at once and their vectors
    // release them.
    if (!converted) return false;
    out.emplace_back(converted);
  }
  return true;
}

// The pointers are borrowed: owned must outlive their use. GLib's array and tuple constructors
// take a plain pointer array, which a vector of Owned cannot give.
std::vector<GVariant*> raw(const std::vector<Owned>& owned) {
  std::vector<GVariant*> pointers;
  for (const auto& item : owned) pointers.push_back(item.get());
  return pointers;
}

// The g_variant_new functions return a floating reference, which the first container to take it
// would claim. Sinking it gives the caller a reference that must be released exactly once.
GVariant* sink(GVariant* floating) { return g_variant_ref_sink(floating); }

// The element type comes from the signature and not from the first item, so an empty array still
// has a type: "s" with no items gives an empty "as".
GVariant* array_to_gvariant(const Value& value) {
  const std::string& signature = value.item_signature();
  // Validity comes first because g_variant_type_new requires a valid type string. A string such as
  // "*" passes that test but matches many types, and an array needs one definite element type.
  if (!g_variant_type_string_is_valid(signature.c_str())) return nullptr;
  std::unique_ptr<GVariantType, FreeType> type(g_variant_type_new(signature.c_str()));
  if (!g_variant_type_is_definite(type.get())) return nullptr;
  std::vector<Owned> items;
  if (!convert_items(value.items(), items)) return nullptr;
  for (const auto& item : items) {
    // With signature "i", a String item converts well on its own but is refused here, since a
    // GVariant array holds one type only.
    if (!g_variant_is_of_type(item.get(), type.get())) return nullptr;
  }
  const auto pointers = raw(items);
  return sink(g_variant_new_array(type.get(), pointers.data(), pointers.size()));
}

// The result is an "a{sv}" whatever the values are, so a dictionary read from "a{si}" is written
// back with each value in a variant.
GVariant* dict_to_gvariant(const Value& value) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [key, item] : value.entries()) {
    GVariant* converted = to_gvariant(item);
    if (!converted) {
      // Releases the entries gathered so far, which an abandoned builder would otherwise keep.
      g_variant_builder_clear(&builder);
      return nullptr;
    }
    g_variant_builder_add(&builder, "{sv}", key.c_str(), converted);
    // The "v" format took its own reference when it boxed the value, so the one from to_gvariant
    // is still ours to drop.
    g_variant_unref(converted);
  }
  return sink(g_variant_builder_end(&builder));
}

Value items_of(GVariant* container, Value::Kind kind) {
  std::vector<Value> items;
  const gsize count = g_variant_n_children(container);
  for (gsize i = 0; i < count; ++i) {
    Owned child(g_variant_get_child_value(container, i));
    items.push_back(from_gvariant(child.get()));
  }
  // Skipping the leading "a" leaves the element signature: "as" gives "s" and "aai" gives "ai".
  // This works for an empty array too.
  if (kind == Value::Kind::Array) return Value::array(g_variant_get_type_string(container) + 1, std::move(items));
  return Value::tuple(std::move(items));
}

// A dictionary with string keys; values come without their variant box.
Value dict_of(GVariant* dictionary) {
  Entries entries;
  const gsize count = g_variant_n_children(dictionary);
  for (gsize i = 0; i < count; ++i) {
    Owned entry(g_variant_get_child_value(dictionary, i));
    Owned key(g_variant_get_child_value(entry.get(), 0));
    Owned item(g_variant_get_child_value(entry.get(), 1));
    // The inner value is fetched with its own reference before reset drops the box. Values of a
    // dictionary such as "a{ss}" have no box and are used directly.
    if (g_variant_is_of_type(item.get(), G_VARIANT_TYPE_VARIANT)) item.reset(g_variant_get_variant(item.get()));
    entries.emplace_back(g_variant_get_string(key.get(), nullptr), from_gvariant(item.get()));
  }
  return Value::dict(std::move(entries));
}

}  // namespace

GVariant* to_gvariant(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Bool: return sink(g_variant_new_boolean(*value.as_bool()));
    case Value::Kind::Byte: return sink(g_variant_new_byte(guchar(*value.as_uint64())));
    case Value::Kind::Int32: return sink(g_variant_new_int32(*value.as_int32()));
    case Value::Kind::UInt32: return sink(g_variant_new_uint32(*value.as_uint32()));
    case Value::Kind::Int64: return sink(g_variant_new_int64(*value.as_int64()));
    case Value::Kind::UInt64: return sink(g_variant_new_uint64(*value.as_uint64()));
    case Value::Kind::Double: return sink(g_variant_new_double(*value.as_double()));
    case Value::Kind::String: {
      const std::string text(*value.as_string());
      // c_str() ends at the first zero byte, so "ab", a zero and "cd" would be sent as "ab"; such
      // text is refused instead of cut.
      if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr) || text.find('\0') != std::string::npos) {
        return nullptr;
      }
      return sink(g_variant_new_string(text.c_str()));
    }
    case Value::Kind::ObjectPath: {
      const std::string path(*value.as_string());
      if (!g_variant_is_object_path(path.c_str())) return nullptr;
      return sink(g_variant_new_object_path(path.c_str()));
    }
    case Value::Kind::Variant: {
      // A variant keeps its content as the first of its items; without one there is nothing to
      // box.
      if (value.items().empty()) return nullptr;
      Owned inner(to_gvariant(value.items().front()));
      if (!inner) return nullptr;
      return sink(g_variant_new_variant(inner.get()));
    }
    case Value::Kind::Array: return array_to_gvariant(value);
    case Value::Kind::Dict: return dict_to_gvariant(value);
    case Value::Kind::Tuple: {
      std::vector<Owned> items;
      if (!convert_items(value.items(), items)) return nullptr;
      const auto pointers = raw(items);
      return sink(g_variant_new_tuple(pointers.data(), pointers.size()));
    }
  }
  return nullptr;
}

Value from_gvariant(GVariant* variant) {
  switch (g_variant_classify(variant)) {
    case G_VARIANT_CLASS_BOOLEAN: return Value::boolean(g_variant_get_boolean(variant));
    case G_VARIANT_CLASS_BYTE: return Value::byte(g_variant_get_byte(variant));
    case G_VARIANT_CLASS_INT16: return Value::int32(g_variant_get_int16(variant));
    case G_VARIANT_CLASS_UINT16: return Value::uint32(g_variant_get_uint16(variant));
    case G_VARIANT_CLASS_INT32: return Value::int32(g_variant_get_int32(variant));
    case G_VARIANT_CLASS_HANDLE: return Value::int32(g_variant_get_handle(variant));
    case G_VARIANT_CLASS_UINT32: return Value::uint32(g_variant_get_uint32(variant));
    case G_VARIANT_CLASS_INT64: return Value::int64(g_variant_get_int64(variant));
    case G_VARIANT_CLASS_UINT64: return Value::uint64(g_variant_get_uint64(variant));
    case G_VARIANT_CLASS_DOUBLE: return Value::real(g_variant_get_double(variant));
    case G_VARIANT_CLASS_STRING:
    case G_VARIANT_CLASS_SIGNATURE: return Value::string(g_variant_get_string(variant, nullptr));
    case G_VARIANT_CLASS_OBJECT_PATH: return Value::object_path(g_variant_get_string(variant, nullptr));
    case G_VARIANT_CLASS_VARIANT: {
      Owned inner(g_variant_get_variant(variant));
      return Value::variant(from_gvariant(inner.get()));
    }
    case G_VARIANT_CLASS_ARRAY: {
      const GVariantType* item = g_variant_type_element(g_variant_get_type(variant));
      // The key type may be asked only of a dictionary entry, so the order of the two tests
      // matters. "a{ss}" becomes a dict, while "a{is}" becomes an array of two-item tuples.
      if (g_variant_type_is_dict_entry(item) && g_variant_type_equal(g_variant_type_key(item), G_VARIANT_TYPE_STRING)) {
        return dict_of(variant);
      }
      return items_of(variant, Value::Kind::Array);
    }
    // A maybe has no kind of its own: nothing gives an empty tuple, and a present value gives a
    // tuple of one.
    case G_VARIANT_CLASS_MAYBE:
    case G_VARIANT_CLASS_TUPLE:
    case G_VARIANT_CLASS_DICT_ENTRY: return items_of(variant, Value::Kind::Tuple);
  }
  return Value::tuple({});
}

}  // namespace quillomar::platform::freedesktop
