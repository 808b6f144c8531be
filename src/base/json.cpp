// SPDX-License-Identifier: MIT
#include "base/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quillomar::json {
namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Invalid input gives U+FFFD and one byte.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) return ++i, b0;
  int length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : 0;
  if (length == 0 || i + length > text.size()) return ++i, U'\uFFFD';
  char32_t c = b0 & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return ++i, U'\uFFFD';
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return ++i, U'\uFFFD';
  i += length;
  return c;
}

void append_escape(std::string& out, char32_t c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
  out += buffer;
}

class Parser {
 public:
  Parser(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  std::optional<Value> document() {
    auto value = parse_value(0);
    skip_space();
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool consume(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<Value> parse_value(std::size_t depth) {
    if (depth > max_depth_) return std::nullopt;
    skip_space();
    if (pos_ >= text_.size()) return std::nullopt;
    switch (text_[pos_]) {
      case '{': return parse_object(depth);
      case '[': return parse_array(depth);
      case '"': {
        auto s = parse_string();
        if (!s) return std::nullopt;
        return Value(std::move(*s));
      }
      case 't': return consume("true") ? std::optional<Value>(true) : std::nullopt;
      case 'f': return consume("false") ? std::optional<Value>(false) : std::nullopt;
      case 'n': return consume("null") ? std::optional<Value>(nullptr) : std::nullopt;
      default: return parse_number();
    }
  }

  std::optional<Value> parse_number() {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    std::size_t int_start = pos_;
    std::size_t whole = digits();
    if (whole == 0 || (whole > 1 && text_[int_start] == '0')) return std::nullopt;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return std::nullopt;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return std::nullopt;
    }
    // from_chars reads the C format whatever the process locale says (a locale with a decimal
    // comma would read "1.5" as 1 with strtod); a number beyond a double's range is no value.
    double value = 0;
    auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    if (ec != std::errc() || end != text_.data() + pos_) return std::nullopt;
    return Value(value);
  }

  std::optional<unsigned> hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
    if (ec != std::errc() || end != text_.data() + pos_ + 4) return std::nullopt;
    pos_ += 4;
    return value;
  }

  std::optional<std::string> parse_string() {
    ++pos_;  // the opening quote
    std::string out;
    while (pos_ < text_.size()) {
      unsigned char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        append_utf8(out, next_code_point(text_, pos_));
        continue;
      }
      if (++pos_ >= text_.size()) return std::nullopt;
      char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto high = hex4();
          if (!high) return std::nullopt;
          char32_t code = *high;
          if (code >= 0xD800 && code <= 0xDBFF && consume("\\u")) {
            auto low = hex4();
            if (!low) return std::nullopt;
            if (*low >= 0xDC00 && *low <= 0xDFFF) {
              code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              append_utf8(out, U'\uFFFD');
              code = *low >= 0xD800 && *low <= 0xDFFF ? U'\uFFFD' : char32_t(*low);
            }
          } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = U'\uFFFD';  // a lone surrogate
          }
          append_utf8(out, code);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<Value> parse_array(std::size_t depth) {
    ++pos_;
    Array items;
    skip_space();
    if (consume("]")) return std::optional<Value>(std::in_place, std::move(items));
    for (;;) {
      auto item = parse_value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      skip_space();
      if (consume("]")) return std::optional<Value>(std::in_place, std::move(items));
      if (!consume(",")) return std::nullopt;
    }
  }

  std::optional<Value> parse_object(std::size_t depth) {
    ++pos_;
    Object members;
    skip_space();
    if (consume("}")) return std::optional<Value>(std::in_place, std::move(members));
    for (;;) {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
      auto key = parse_string();
      if (!key) return std::nullopt;
      skip_space();
      if (!consume(":")) return std::nullopt;
      auto value = parse_value(depth + 1);
      if (!value) return std::nullopt;
      members[std::move(*key)] = std::move(*value);
      skip_space();
      if (consume("}")) return std::optional<Value>(std::in_place, std::move(members));
      if (!consume(",")) return std::nullopt;
    }
  }

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t pos_ = 0;
};

void dump_to(const Value& value, std::string& out) {
  if (value.is_null()) {
    out += "null";
  } else if (const bool* b = value.as_bool()) {
    out += *b ? "true" : "false";
  } else if (const double* n = value.as_number()) {
    if (!std::isfinite(*n)) {
      out += "null";
    } else if (*n == std::trunc(*n) && std::fabs(*n) < 1e15) {
      out += std::to_string(static_cast<long long>(*n));
    } else {
      char buffer[32];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *n);
      out.append(buffer, end);
    }
  } else if (const std::string* s = value.as_string()) {
    out += quote(*s);
  } else if (const Array* a = value.as_array()) {
    out += '[';
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (i) out += ',';
      dump_to((*a)[i], out);
    }
    out += ']';
  } else if (const Object* o = value.as_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : *o) {
      if (!first) out += ',';
      first = false;
      out += quote(key);
      out += ':';
      dump_to(member, out);
    }
    out += '}';
  }
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_code_point(text, i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': case '>': case '&': case 0x2028: case 0x2029: append_escape(out, c); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_escape(out, c);
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

const Value* Value::find(std::string_view key) const {
  const Object* o = as_object();
  if (!o) return nullptr;
  auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

std::string Value::dump() const {
  std::string out;
  dump_to(*this, out);
  return out;
}

std::optional<Value> parse(std::string_view text, std::size_t max_depth) {
  return Parser(text, max_depth).document();
}

}  // namespace quillomar::json
