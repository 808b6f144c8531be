// SPDX-License-Identifier: MIT
// Reading and writing through nlohmann-json; this file only maps its values to ours and adds the
// quoting that makes written JSON safe inside page script.
#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace quillomar::json {
namespace {

using Library = nlohmann::json;

// Builds our values from the library's reading events. It stops the reading (answers false) at
// the first container that would lie deeper than max_depth.
class Builder final : public nlohmann::json_sax<Library> {
 public:
  explicit Builder(std::size_t max_depth) : max_depth_(max_depth) {}

  std::optional<Value> take() { return std::move(result_); }

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value(b)); }
  bool number_integer(number_integer_t n) override { return add(Value(double(n))); }
  bool number_unsigned(number_unsigned_t n) override { return add(Value(double(n))); }
  bool number_float(number_float_t n, const string_t& text) override {
    // The library refuses numbers beyond a double's range; one too small to tell from zero reads
    // as 0, which would change what was written, so it is refused here.
    if (n == 0 && text.find_first_of("123456789") < text.find_first_of("eE")) return false;
    return add(Value(double(n)));
  }
  bool string(string_t& s) override { return add(Value(std::move(s))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& k) override {
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Frame {
    bool is_array;
    Array array;
    Object object;
    std::string key;
  };

  bool open(bool is_array) {
    if (frames_.size() >= max_depth_) return false;
    frames_.push_back(Frame{is_array, {}, {}, {}});
    return true;
  }

  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return frame.is_array ? add(Value(std::move(frame.array))) : add(Value(std::move(frame.object)));
  }

  bool add(Value value) {
    if (frames_.empty()) {
      result_ = std::move(value);
    } else if (Frame& top = frames_.back(); top.is_array) {
      top.array.push_back(std::move(value));
    } else {
      top.object.insert_or_assign(std::move(top.key), std::move(value));  // a repeated key: the last wins
    }
    return true;
  }

  std::size_t max_depth_;
  std::vector<Frame> frames_;
  std::optional<Value> result_;
};

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The \uXXXX escape at text[i] ("\u" and four hex digits): its value, or -1.
long escaped_unit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!is_hex(text[k])) return -1;
  }
  return std::stol(std::string(text.substr(i + 2, 4)), nullptr, 16);
}

// Text as the library reads it. A page's JSON.stringify writes a string's lone surrogates as
// escapes, which the library refuses; they read as U+FFFD, as does every ill-formed UTF-8 part.
std::string readable(std::string_view text) {
  std::string out = base::utf8::is_valid(text) ? std::string(text) : base::utf8::to_valid(text);
  if (out.find("\\u") == std::string::npos) return out;
  std::string fixed;
  fixed.reserve(out.size());
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] != '\\') {
      fixed += out[i++];
      continue;
    }
    const long unit = escaped_unit(out, i);
    if (unit < 0xD800 || unit > 0xDFFF) {  // another escape, or no escape at all: kept as it is
      fixed.append(out, i, std::min<std::size_t>(2, out.size() - i));
      i += 2;
      continue;
    }
    const long low = escaped_unit(out, i + 6);
    if (unit <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
      fixed.append(out, i, 12);
      i += 12;
    } else {
      fixed += "\\ufffd";
      i += 6;
    }
  }
  return fixed;
}

Library to_library(const Value& value) {
  if (const bool* b = value.as_bool()) return *b;
  if (const double* n = value.as_number()) {
    if (!std::isfinite(*n)) return nullptr;
    // Whole numbers print without a fraction.
    if (*n == std::trunc(*n) && std::fabs(*n) < 9.2e18) return static_cast<std::int64_t>(*n);
    return *n;
  }
  if (const std::string* s = value.as_string()) return base::utf8::is_valid(*s) ? *s : base::utf8::to_valid(*s);
  if (const Array* a = value.as_array()) {
    Library out = Library::array();
    for (const Value& item : *a) out.push_back(to_library(item));
    return out;
  }
  if (const Object* o = value.as_object()) {
    Library out = Library::object();
    for (const auto& [key, member] : *o) {
      out[base::utf8::is_valid(key) ? key : base::utf8::to_valid(key)] = to_library(member);
    }
    return out;
  }
  return nullptr;
}

// The library's compact text with "<", ">", "&", DEL, U+2028 and U+2029 escaped as well, and
// backspace and form feed as \u escapes: the text can then stand inside a script element and on
// one line of script. Outside strings JSON text holds none of these characters, and inside them a
// backslash always begins an escape, so the rewrite reads the text escape by escape.
std::string script_safe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      const char e = text[++i];
      out += e == 'b' ? "\\u0008" : e == 'f' ? "\\u000c" : std::string{'\\', e};
    } else if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\x7f') {
      out += "\\u007f";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string write(const Library& value) {
  return script_safe(value.dump(-1, ' ', false, Library::error_handler_t::replace));
}

}  // namespace

std::string quote(std::string_view text) { return write(to_library(Value(text))); }

const Value* Value::find(std::string_view key) const {
  const Object* o = as_object();
  if (!o) return nullptr;
  auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

std::string Value::dump() const { return write(to_library(*this)); }

std::optional<Value> parse(std::string_view text, std::size_t max_depth) {
  Builder builder(max_depth);
  const std::string input = readable(text);
  if (!Library::sax_parse(input, &builder)) return std::nullopt;
  return builder.take();
}

}  // namespace quillomar::json
