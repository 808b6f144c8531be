// SPDX-License-Identifier: MIT
// The image family: images made from RGBA pixels, from encoded image data, or from an image file
// in one of the application's own directories; reading their pixels and size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/base64.h"
#include "base/file_io.h"
#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::commands {
namespace {

// Bytes given as an array of numbers 0 to 255 or as a base64 text, at most max_bytes of them.
std::optional<std::vector<std::uint8_t>> read_bytes(bridge::Arguments& args, std::string_view key, std::size_t max_bytes) {
  // Must come first: the next line dereferences the member without a check.
  if (!args.require(key)) return std::nullopt;
  const json::Value& value = *args.member(key);
  const std::string too_many = args.name(key) + " holds more than " + std::to_string(max_bytes) + " bytes";
  if (const std::string* text = value.as_string()) {
    // Bounds the text before any decoding work. Base64 writes each started group of 3 bytes as 4
    // characters, so for max_bytes 4 the bound is (4 + 2) / 3 * 4 = 8 characters.
    if (text->size() > (max_bytes + 2) / 3 * 4) return args.refuse(too_many);
    auto bytes = base::decode_base64(*text);
    if (!bytes) return args.refuse(args.name(key) + " is not base64 text");
    // Still needed after the length test: with max_bytes 4, a text of 8 characters passes it but
    // can decode to 6 bytes.
    if (bytes->size() > max_bytes) return args.refuse(too_many);
    return bytes;
  }
  const json::Array* numbers = value.as_array();
  if (!numbers) return args.refuse(args.name(key) + " must be an array of bytes or base64 text");
  if (numbers->size() > max_bytes) return args.refuse(too_many);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(numbers->size());
  for (const auto& number : *numbers) {
    const double* n = number.as_number();
    // The range tests stand before the cast, so that a number too large for an int is refused
    // before it is converted. The last test catches fractions: 12.5 casts to 12, which differs.
    if (!n || *n < 0 || *n > 255 || *n != double(int(*n))) {
      return args.refuse(args.name(key) + " must hold whole numbers from 0 to 255");
    }
    bytes.push_back(std::uint8_t(*n));
  }
  return bytes;
}

// Reads one side of an image in pixels. Zero, fractions and anything above kImageSide are refused,
// so callers can multiply two sides as std::size_t without a sign to worry about.
std::optional<int> side(bridge::Arguments& args, std::string_view key) {
  auto n = args.number(key);
  if (!n) return std::nullopt;
  if (*n < 1 || *n > limits::kImageSide || *n != double(int(*n))) {
    args.fail(args.name(key) + " must be a whole number from 1 to " + std::to_string(limits::kImageSide));
    return std::nullopt;
  }
  return int(*n);
}

// Follows every link and removes "." and ".." parts. Given a null buffer, realpath allocates the
// result with malloc, hence the free deleter. An empty string means failure, for instance because
// nothing exists at path.
std::string real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// Whether path is strictly below root; root itself does not count. The slash test keeps
// "/data/app2/x" from passing for root "/data/app". An empty root, which real_path gives on
// failure, matches nothing. Both must be normalised, since the comparison is on text alone.
bool lies_under(const std::string& path, const std::string& root) {
  return !root.empty() && path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

// The bytes of a regular file that lies, as written and once links are followed, inside one of
// roots (normalised, as base_directory gives them). Every failure before the file is known to lie
// inside gives the same text, so that a page cannot tell which files outside exist.
base::Result<std::vector<std::uint8_t>> read_file_within(const std::string& path, const std::vector<std::string>& roots,
                                                   std::size_t max_bytes) {
  const base::Error outside{"\"" + path + "\" is not a file in one of the application's own directories"};
  const std::string written = paths::normalize(path);
  // Tests the path as written before the file system is asked anything, which also turns away a
  // path that climbs out with "..".
  if (std::none_of(roots.begin(), roots.end(), [&](const std::string& root) { return lies_under(written, root); })) {
    return outside;
  }
  const std::string real = real_path(path);
  if (real.empty()) return outside;
  // Repeats the test on the resolved path, because a link inside a root can point out of it. The
  // roots are resolved as well: if a root is itself reached through a link, its written form would
  // no longer be a prefix of real.
  if (std::none_of(roots.begin(), roots.end(),
                   [&](const std::string& root) { return lies_under(real, real_path(root)); })) {
    return outside;
  }
  // Opens the resolved path, not the one given. O_NOFOLLOW makes the open fail if the last part of
  // it has become a link since it was resolved.
  int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return base::Error{"cannot open \"" + path + "\": " + std::strerror(errno)};
  struct stat facts {};
  // Asks about the open descriptor rather than the path, so type and size belong to the very file
  // that is read below. Directories and devices are refused.
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    ::close(fd);
    return base::Error{"\"" + path + "\" is not a file"};
  }
  // Comes before the buffer is allocated, so the size of the file cannot drive a larger allocation
  // than max_bytes.
  if (std::size_t(facts.st_size) > max_bytes) {
    ::close(fd);
    return base::Error{"\"" + path + "\" is larger than " + std::to_string(max_bytes) + " bytes"};
  }
  std::vector<std::uint8_t> bytes(std::size_t(facts.st_size));
  // Cuts the buffer to what was read: a file that shrank after fstat leaves no zero bytes at the
  // end, and one that grew is read only up to its earlier size.
  bytes.resize(base::read_up_to(fd, bytes.data(), bytes.size()).bytes);
  ::close(fd);
  return bytes;
}

}  // namespace

PageFamilies::Answer PageFamilies::image_size(const FamilyCall& call) {
  auto* image = own<ImageResource>(call.page, call.args, "rid");
  if (!image) return std::nullopt;
  return json::Object{{"width", image->image->width}, {"height", image->image->height}};
}

// Answers one JSON number per byte, four for each pixel, so a 2 x 1 image made by image_create
// gives an array of 8 numbers.
PageFamilies::Answer PageFamilies::image_rgba(const FamilyCall& call) {
  auto* image = own<ImageResource>(call.page, call.args, "rid");
  if (!image) return std::nullopt;
  json::Array bytes;
  bytes.reserve(image->image->pixels.size());
  for (std::uint8_t b : image->image->pixels) bytes.emplace_back(int(b));
  return json::Value(std::move(bytes));
}

PageFamilies::Answer PageFamilies::image_create(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  auto width = side(args, "width");
  auto height = side(args, "height");
  // The sides are not used for this limit, as either may have failed; the largest image allowed
  // bounds the bytes instead. The exact count is checked below.
  auto rgba = read_bytes(args, "rgba", std::size_t(limits::kImageSide) * limits::kImageSide * 4);
  if (!args.ok()) return std::nullopt;
  // Holds the rule that pixels match the sides: a 2 x 3 image needs exactly 2 * 3 * 4 = 24 bytes.
  // The casts make the product a std::size_t before it is multiplied.
  if (rgba->size() != std::size_t(*width) * std::size_t(*height) * 4) {
    args.fail(args.name("rgba") + " holds " + std::to_string(rgba->size()) + " bytes; a " + std::to_string(*width) +
              " x " + std::to_string(*height) + " image has " + std::to_string(*width * *height * 4));
    return std::nullopt;
  }
  return add_image(call, config::RgbaImage{*width, *height, std::move(*rgba)});
}

PageFamilies::Answer PageFamilies::image_from_bytes(const FamilyCall& call) {
  // The result is passed on unchecked; decode_image looks at args.ok() before it touches the data.
  return decode_image(call, read_bytes(call.args, "bytes", limits::kEncodedImageBytes));
}

PageFamilies::Answer PageFamilies::image_from_path(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  auto path = args.text("path", limits::kPathBytes);
  if (!path) return std::nullopt;
  // A relative path would be resolved against the working directory of the process, which means
  // nothing to a page.
  if (!paths::is_absolute(*path)) {
    args.fail(args.name("path") + " must be an absolute path");
    return std::nullopt;
  }
  std::vector<std::string> roots;
  // A directory that cannot be worked out is left out of roots. Should all five be missing,
  // read_file_within refuses every path.
  for (std::string_view dir : {"app_data", "app_local_data", "app_config", "app_cache", "app_log"}) {
    if (auto root = paths::base_directory(dir, env_, context_.identifier)) roots.push_back(root.value());
  }
  auto read = read_file_within(*path, roots, limits::kEncodedImageBytes);
  if (!read) {
    args.fail(read.error().description);
    return std::nullopt;
  }
  return decode_image(call, std::move(read.value()));
}

// Shared by the commands that take encoded data. data may be empty only when args already holds a
// failure, so the args.ok() test has to precede the dereference.
PageFamilies::Answer PageFamilies::decode_image(const FamilyCall& call,
                                                const std::optional<std::vector<std::uint8_t>>& data) {
  if (!call.args.ok()) return std::nullopt;
  auto decoded = objects_.decode_image(*data, limits::kImageSide);
  if (!decoded) {
    call.args.fail(decoded.error().description);
    return std::nullopt;
  }
  return add_image(call, std::move(decoded.value()));
}

// The last step of every command here that makes an image. The pixels go behind a shared pointer
// to const, since menu items take the same pointer as their icon and must not see them change.
PageFamilies::Answer PageFamilies::add_image(const FamilyCall& call, config::RgbaImage image) {
  if (!require_shown(call.page, call.args)) return std::nullopt;
  return add_resource(call.page, call.args, ImageResource{std::make_shared<const config::RgbaImage>(std::move(image))});
}

}  // namespace quillomar::commands
