// SPDX-License-Identifier: MIT
#include "commands/page_families.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/command_registry.h"
#include "commands/page_limits.h"
#include "support/fake_desktop.h"
#include "support/fake_page_objects.h"
#include "support/recording_resolver.h"

namespace quillomar::commands {
namespace {

using testing::Kept;

using Served = std::pair<bool, std::string>;
// Builds the expected result of a command that succeeds: true and the JSON text of the answer. Its
// counterpart below pairs false with the message, so both can be compared directly with what
// call() gives back.
Served ok(std::string json) { return {true, std::move(json)}; }
Served no(std::string text) { return {false, std::move(text)}; }

// The three parts are the window, the web view and the document, in that order. The page key below
// names the same page by web view and document, which is how the fake page objects record whom a
// delivery was for.
const CallSource kPageA{"main", "main", "doc-a"};
const PageKey kKeyA{"main", "doc-a"};
// A page in another web view: it may never reach the objects of page A.
const CallSource kOtherView{"second", "second", "doc-x"};

// Sets the home and working directory to fixed values and leaves the XDG settings unset. The
// expected paths therefore do not depend on the machine, and asking for the runtime directory
// fails, as one of the rows needs.
paths::PathEnvironment test_environment() {
  paths::PathEnvironment env;
  env.home = "/home/ann";
  env.cwd = "/work";
  return env;
}

// The families object refers to the context, desktop and page objects, so it is the last member:
// it is built after them and destroyed before them. Each test gets a new fixture, so resource and
// listener ids start at 1.
class Families : public ::testing::Test {
 protected:
  config::Context context = config::build_context(commands::command_list()).value();
  testing::FakeDesktop desktop = testing::FakeDesktop::with_main_window();
  testing::FakePageObjects objects;
  std::unique_ptr<PageFamilies> families;

  void SetUp() override { start(test_environment()); }

  // The old object is destroyed before the new one is made. Assigning the new one straight away
  // would construct it first and run the old destructor afterwards, while both use the same page
  // objects.
  void start(paths::PathEnvironment env) {
    families.reset();
    families = std::make_unique<PageFamilies>(context, desktop, objects, std::move(env));
  }

  // Runs one command and returns its answer. The answer has to be there when serve() returns,
  // because the resolver is a local variable. If none came, the test fails but goes on with a
  // placeholder instead of reading an empty optional.
  Served call(std::string_view command, std::string_view args = "{}", const CallSource& source = kPageA) {
    Kept kept;
    families->serve(command, source, args, kept);
    EXPECT_TRUE(kept.answer) << command << " gave no answer";
    return kept.answer.value_or(Served{false, "(none)"});
  }

  // A command that must succeed; its answer.
  std::string must(std::string_view command, std::string_view args = "{}", const CallSource& source = kPageA) {
    // The payload is returned even after a failure. The caller's comparison then fails as well and
    // shows the refusal text, which often says more than the flag.
    auto [resolved, payload] = call(command, args, source);
    EXPECT_TRUE(resolved) << command << " " << args << ": " << payload;
    return payload;
  }

  // Objects that the rows of the argument table refer to: image 1, menu 2, tray icon 3.
  void make_objects() {
    // Ids come from one counter shared by the kinds of object, so the order of these three calls
    // fixes them as 1, 2 and 3. A 2 x 1 image needs 2 * 1 * 4 = 8 bytes. ASSERT leaves just this
    // function on failure, not the test that called it.
    ASSERT_EQ(must("image.create", R"({"width":2,"height":1,"rgba":[255,0,0,255,0,0,255,255]})"), "1");
    // Handler 7 is the page's function for picks from this menu. The four top-level items fill
    // positions 0 to 3, and "zoom" sits one level down in "view"; the rows about positions and
    // duplicate ids depend on this layout.
    ASSERT_EQ(must("menu.create", R"({"handler":7,"items":[
        {"id":"save","text":"Save","accelerator":"CmdOrCtrl+S"},
        {"id":"wrap","text":"Wrap","kind":"check","checked":true},
        {"id":"view","text":"View","items":[{"id":"zoom","text":"Zoom"}]},
        {"kind":"separator","id":"sep"}]})"),
              "2");
    // The tray icon uses both earlier objects, image 1 as its icon and menu 2 as its menu, so it
    // has to come last. Its handler is 8, to tell its deliveries from those of the menu.
    ASSERT_EQ(must("tray.create", R"({"id":"t3","icon":1,"menu":2,"tooltip":"Tip","handler":8})"), "3");
  }

  // What the page objects look like, to see that a refused call changed nothing.
  std::string snapshot() {
    // Puts the state of the fake desktop into one string, so that a single comparison covers
    // menus, tray icons and menu bars. It is meant for comparing before and after within one test,
    // not for reading.
    std::string text;
    for (const auto& [id, menu] : objects.menus) text += std::to_string(id) + describe_menu_items(menu.items).dump();
    for (const auto& [id, tray] : objects.trays) {
      text += std::to_string(id) + tray.id + tray.tooltip + tray.title + (tray.visible ? "v" : "h") +
              (tray.menu ? std::to_string(*tray.menu) : "-") + (tray.icon ? "i" : "-");
    }
    for (const auto& [window, menu] : objects.menu_bars) text += window + (menu ? std::to_string(*menu) : "-");
    // The counts catch a refused call that left the objects alone but still sent something to the
    // page or asked the desktop for something.
    text += std::to_string(objects.deliveries.size()) + "/" + std::to_string(objects.requests.size());
    return text;
  }
};

// ---------------------------------------------------------------- bad arguments

struct BadCase {
  const char* name;
  const char* command;
  // A std::string and not a literal, because some rows build arguments of many thousand characters
  // at start-up.
  std::string args;
  std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadArguments : public Families, public ::testing::WithParamInterface<BadCase> {};

// Each row runs against the three objects of make_objects(), so ids 1, 2 and 3 in a row mean the
// image, the menu and the tray icon. The refusal must match to the letter, and the snapshot must
// be the same before and after.
TEST_P(BadArguments, AreRefusedWithAClearMessageAndChangeNothing) {
  make_objects();
  const std::string before = snapshot();
  EXPECT_EQ(call(GetParam().command, GetParam().args), no(GetParam().message));
  EXPECT_EQ(snapshot(), before);
  // The objects are still there and still the page's own.
  EXPECT_EQ(call("image.size", R"({"rid":1})"), ok(R"({"height":1,"width":2})"));
  // The snapshot leaves out images and ownership. This question and the one before it show that
  // the page can still reach its image and its tray icon after the refusal.
  EXPECT_EQ(call("tray.find", R"({"id":"t3"})"), ok("3"));
}

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

// Writes a comma before each entry but the first. With n = 3 the list reads ["a","a","a"]; the
// table asks for one entry more than the limit.
std::string many_paths(std::size_t n) {
  std::string list = "[";
  for (std::size_t i = 0; i < n; ++i) list += i ? ",\"a\"" : "\"a\"";
  return R"({"paths":)" + list + "]}";
}

// Wraps the items from the inside out: depth 1 gives the submenu "s0" holding "leaf", depth 2 puts
// that into "s1", and so on. The ids differ at each level, so the rule against duplicate ids
// cannot be what refuses the menu.
std::string nested_menu(int depth) {
  std::string items = R"([{"id":"leaf","text":"Leaf"}])";
  for (int level = 0; level < depth; ++level) {
    items = R"([{"id":"s)" + std::to_string(level) + R"(","text":"S","items":)" + items + "}]";
  }
  return R"({"items":)" + items + "}";
}

// The limit rows go one past the limit: 257 parts against 256, and 4097 bytes against 4096. The
// message for a bad array entry gives its position, counted from 0, so in ["a",1] the culprit is
// "paths[1]".
INSTANTIATE_TEST_SUITE_P(
    Path, BadArguments,
    ::testing::Values(
        BadCase{"not_json", "path.join", "{", "invalid arguments for command path.join"},
        BadCase{"join_without_paths", "path.join", "{}", R"(path.join: "paths" is missing)"},
        BadCase{"join_paths_not_array", "path.join", R"({"paths":"a"})", R"(path.join: "paths" must be an array)"},
        BadCase{"join_part_not_string", "path.join", R"({"paths":["a",1]})",
                R"(path.join: "paths[1]" must be a string)"},
        BadCase{"resolve_too_many_parts", "path.resolve", many_paths(limits::kPathParts + 1),
                R"(path.resolve: "paths" holds more than 256 entries)"},
        BadCase{"normalize_number", "path.normalize", R"({"path":5})", R"(path.normalize: "path" must be a string)"},
        BadCase{"normalize_nul", "path.normalize", R"({"path":"a\u0000b"})",
                R"(path.normalize: "path" holds a NUL character)"},
        BadCase{"dirname_too_long", "path.dirname", R"({"path":")" + repeated('a', limits::kPathBytes + 1) + "\"}",
                R"(path.dirname: "path" is longer than 4096 bytes)"},
        BadCase{"basename_ext_number", "path.basename", R"({"path":"a","ext":1})",
                R"(path.basename: "ext" must be a string)"},
        BadCase{"unknown_directory", "path.resolve_directory", R"({"directory":"downloadz"})",
                R"(path.resolve_directory: unknown base directory "downloadz")"},
        BadCase{"runtime_directory_unset", "path.resolve_directory", R"({"directory":"runtime"})",
                "path.resolve_directory: there is no runtime directory: XDG_RUNTIME_DIR is not an absolute path"}),
    [](const auto& info) { return info.param.name; });

// The payload is measured as JSON text. The string of 262144 letters gains two quotes, comes to
// 262146 bytes and is therefore over the limit, although its content alone would just fit. The
// desktop of these tests has the window "main" and no other, which is why the target "other" is
// not found.
INSTANTIATE_TEST_SUITE_P(
    Event, BadArguments,
    ::testing::Values(
        BadCase{"name_with_space", "event.listen", R"({"event":"a b","handler":1})",
                R"(event.listen: "event" must be a name of letters, digits, "-", "/", ":" and "_")"},
        BadCase{"name_with_dot", "event.emit", R"({"event":"a.b"})",
                R"(event.emit: "event" must be a name of letters, digits, "-", "/", ":" and "_")"},
        BadCase{"empty_name", "event.listen", R"({"event":"","handler":1})",
                R"(event.listen: "event" must be a name of letters, digits, "-", "/", ":" and "_")"},
        BadCase{"name_too_long", "event.listen", R"({"handler":1,"event":")" + repeated('a', 257) + "\"}",
                R"(event.listen: "event" is longer than 256 bytes)"},
        BadCase{"name_not_string", "event.emit", R"({"event":5})", R"(event.emit: "event" must be a string)"},
        BadCase{"listen_without_handler", "event.listen", R"({"event":"x"})",
                R"(event.listen: "handler" is missing: give the function to call)"},
        BadCase{"listen_handler_not_function", "event.listen", R"({"event":"x","handler":"f"})",
                R"(event.listen: "handler" must be a function)"},
        BadCase{"payload_too_large", "event.emit", R"({"event":"x","payload":")" + repeated('a', 262144) + "\"}",
                R"(event.emit: "payload" is larger than 262144 bytes as JSON)"},
        BadCase{"emit_to_unknown_window", "event.emit_to", R"({"target":"other","event":"x"})",
                R"(event.emit_to: window "other" not found)"},
        BadCase{"emit_to_without_target", "event.emit_to", R"({"event":"x"})",
                R"(event.emit_to: "target" is missing)"},
        BadCase{"unlisten_unknown", "event.unlisten", R"({"event":"x","id":99})",
                R"(event.unlisten: listener 99 for event "x" not found)"}),
    [](const auto& info) { return info.param.name; });

// The width is checked before the pixels: the row with width 513 also has an empty pixel list, but
// the message is about the width. The encoded text of 1398112 characters stands for 1398112 / 4 *
// 3 = 1048584 bytes, which is 8 more than the limit. The rows on resource ids tell a wrong kind of
// object from an id that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Image, BadArguments,
    ::testing::Values(
        BadCase{"pixels_do_not_fit", "image.create", R"({"width":2,"height":1,"rgba":[1,2,3]})",
                R"(image.create: "rgba" holds 3 bytes; a 2 x 1 image has 8)"},
        BadCase{"too_wide", "image.create", R"({"width":513,"height":1,"rgba":[]})",
                R"(image.create: "width" must be a whole number from 1 to 512)"},
        BadCase{"fractional_height", "image.create", R"({"width":1,"height":1.5,"rgba":[]})",
                R"(image.create: "height" must be a whole number from 1 to 512)"},
        BadCase{"byte_out_of_range", "image.create", R"({"width":1,"height":1,"rgba":[0,0,0,256]})",
                R"(image.create: "rgba" must hold whole numbers from 0 to 255)"},
        BadCase{"bad_base64", "image.create", R"({"width":1,"height":1,"rgba":"!!!!"})",
                R"(image.create: "rgba" is not base64 text)"},
        // base64 with canonical padding only.
        BadCase{"base64_padded_too_much", "image.create", R"({"width":1,"height":1,"rgba":"AQIDBA=====" })",
                R"(image.create: "rgba" is not base64 text)"},
        BadCase{"base64_unpadded", "image.create", R"({"width":1,"height":1,"rgba":"AQIDBA"})",
                R"(image.create: "rgba" is not base64 text)"},
        BadCase{"base64_stray_bits", "image.create", R"({"width":1,"height":1,"rgba":"AQIDBB=="})",
                R"(image.create: "rgba" is not base64 text)"},
        BadCase{"base64_padding_inside", "image.create", R"({"width":1,"height":1,"rgba":"AQ==AQ=="})",
                R"(image.create: "rgba" is not base64 text)"},
        BadCase{"base64_one_extra_character", "image.create", R"({"width":1,"height":1,"rgba":"AQIDBAA"})",
                R"(image.create: "rgba" is not base64 text)"},
        BadCase{"pixels_missing", "image.create", R"({"width":1,"height":1})",
                R"(image.create: "rgba" is missing)"},
        BadCase{"encoded_too_large", "image.from_bytes", R"({"bytes":")" + repeated('A', 1398112) + "\"}",
                R"(image.from_bytes: "bytes" holds more than 1048576 bytes)"},
        BadCase{"decoded_too_large", "image.from_bytes", R"({"bytes":"aW1hZ2UgOTk5IDk5OQ=="})",
                "image.from_bytes: the image is too large"},
        BadCase{"not_an_image", "image.from_bytes", R"({"bytes":[1,2,3]})",
                "image.from_bytes: the data is not an image in a format this desktop reads"},
        BadCase{"relative_path", "image.from_path", R"({"path":"icon.png"})",
                R"(image.from_path: "path" must be an absolute path)"},
        // Whether a file outside exists or not, the answer is the same.
        BadCase{"path_outside_own_directories", "image.from_path", R"({"path":"/etc/passwd"})",
                R"(image.from_path: "/etc/passwd" is not a file in one of the application's own directories)"},
        BadCase{"missing_file_outside", "image.from_path", R"({"path":"/nonexistent/icon.png"})",
                R"(image.from_path: "/nonexistent/icon.png" is not a file in one of the application's own directories)"},
        BadCase{"size_of_a_menu", "image.size", R"({"rid":2})", "image.size: resource 2 is a menu, not an image"},
        BadCase{"size_of_unknown", "image.size", R"({"rid":99})", "image.size: resource 99 not found"},
        BadCase{"rid_zero", "image.rgba", R"({"rid":0})",
                R"(image.rgba: "rid" must be a resource id (a whole number from 1))"},
        BadCase{"rid_text", "image.rgba", R"({"rid":"1"})",
                R"(image.rgba: "rid" must be a resource id (a whole number from 1))"},
        BadCase{"rid_missing", "image.size", "{}", R"(image.size: "rid" is missing)"}),
    [](const auto& info) { return info.param.name; });

// Errors in items name the full path to the field, such as "items[0].items[0].text" for an item in
// a submenu. Ids must be unique in the whole menu, not just in one list: "zoom" lives inside
// "view" and still blocks a new top-level "zoom". The menu has four items, so the last position
// that can be removed is 3, and 4 is refused.
INSTANTIATE_TEST_SUITE_P(
    Menu, BadArguments,
    ::testing::Values(
        BadCase{"item_without_id", "menu.create", R"({"items":[{"text":"x"}]})",
                R"(menu.create: "items[0].id" is missing)"},
        BadCase{"item_without_text", "menu.create", R"({"items":[{"id":"a"}]})",
                R"(menu.create: "items[0].text" is missing)"},
        BadCase{"item_empty_id", "menu.create", R"({"items":[{"id":"","text":"x"}]})",
                R"(menu.create: "items[0].id" must not be empty)"},
        BadCase{"unknown_kind", "menu.create", R"({"items":[{"id":"a","text":"A","kind":"radio"}]})",
                R"(menu.create: "items[0].kind" must be one of plain, check, submenu, separator, predefined)"},
        BadCase{"duplicate_ids", "menu.create", R"({"items":[{"id":"a","text":"A"},{"id":"a","text":"B"}]})",
                R"(menu.create: the menu would hold two items with the id "a")"},
        BadCase{"bad_accelerator", "menu.create", R"({"items":[{"id":"a","text":"A","accelerator":"Ctrl+Foo"}]})",
                R"(menu.create: "items[0].accelerator" is not a key combination: "Ctrl+Foo")"},
        BadCase{"icon_is_a_menu", "menu.create", R"({"items":[{"id":"a","text":"A","icon":2}]})",
                R"(menu.create: resource 2 in "items[0].icon" is a menu, not an image)"},
        BadCase{"nested_item_without_text", "menu.create", R"({"items":[{"id":"s","text":"S","items":[{"id":"t"}]}]})",
                R"(menu.create: "items[0].items[0].text" is missing)"},
        BadCase{"unknown_action", "menu.create", R"({"items":[{"kind":"predefined","action":"fly"}]})",
                R"(menu.create: "items[0].action" must be one of undo, redo, cut, copy, paste, select_all)"},
        BadCase{"items_not_array", "menu.create", R"({"items":"x"})", R"(menu.create: "items" must be an array)"},
        BadCase{"item_not_object", "menu.create", R"({"items":[5]})",
                R"(menu.create: "items[0]" must be an object describing a menu item)"},
        BadCase{"too_deep", "menu.create", nested_menu(8), "menu.create: submenus nest deeper than 8 levels"},
        BadCase{"handler_not_function", "menu.create", R"({"handler":"f"})",
                R"(menu.create: "handler" must be a function)"},
        BadCase{"append_duplicate", "menu.append_items", R"({"rid":2,"items":[{"id":"save","text":"again"}]})",
                R"(menu.append_items: the menu would hold two items with the id "save")"},
        BadCase{"append_duplicate_of_nested", "menu.prepend_items", R"({"rid":2,"items":[{"id":"zoom","text":"Z"}]})",
                R"(menu.prepend_items: the menu would hold two items with the id "zoom")"},
        BadCase{"append_to_plain_item", "menu.append_items",
                R"({"rid":2,"parent":"save","items":[{"id":"n","text":"N"}]})",
                R"(menu.append_items: menu 2 has no submenu "save")"},
        BadCase{"insert_past_end", "menu.insert_items", R"({"rid":2,"position":5,"items":[{"id":"n","text":"N"}]})",
                "menu.insert_items: position 5 is past the end (4 items)"},
        BadCase{"insert_negative", "menu.insert_items", R"({"rid":2,"position":-1,"items":[]})",
                R"(menu.insert_items: "position" must be a position (a whole number from 0))"},
        BadCase{"remove_unknown_item", "menu.remove_item", R"({"rid":2,"item":"nope"})",
                R"(menu.remove_item: menu 2 has no item "nope")"},
        BadCase{"remove_past_end", "menu.remove_item_at", R"({"rid":2,"position":4})",
                "menu.remove_item_at: position 4 is past the end (4 items)"},
        BadCase{"checked_of_plain", "menu.item_checked", R"({"rid":2,"item":"save"})",
                R"(menu.item_checked: item "save" is not a check item)"},
        BadCase{"set_checked_of_plain", "menu.set_item_checked", R"({"rid":2,"item":"save","checked":true})",
                R"(menu.set_item_checked: item "save" is not a check item)"},
        BadCase{"set_checked_not_bool", "menu.set_item_checked", R"({"rid":2,"item":"wrap","checked":"yes"})",
                R"(menu.set_item_checked: "checked" must be true or false)"},
        BadCase{"text_of_separator", "menu.item_text", R"({"rid":2,"item":"sep"})",
                R"(menu.item_text: item "sep" is a separator)"},
        BadCase{"accelerator_of_submenu", "menu.set_item_accelerator",
                R"({"rid":2,"item":"view","accelerator":"Ctrl+V"})",
                R"(menu.set_item_accelerator: item "view" is a submenu, which has no accelerator)"},
        BadCase{"accelerator_missing", "menu.set_item_accelerator", R"({"rid":2,"item":"save"})",
                R"(menu.set_item_accelerator: "accelerator" is missing)"},
        BadCase{"icon_is_a_tray", "menu.set_item_icon", R"({"rid":2,"item":"save","icon":3})",
                R"(menu.set_item_icon: resource 3 in "icon" is a tray icon, not an image)"},
        BadCase{"text_too_long", "menu.set_item_text",
                R"({"rid":2,"item":"save","text":")" + repeated('t', limits::kTextBytes + 1) + "\"}",
                R"(menu.set_item_text: "text" is longer than 1024 bytes)"},
        BadCase{"list_an_image", "menu.list_items", R"({"rid":1})",
                "menu.list_items: resource 1 is an image, not a menu"},
        BadCase{"pop_up_position_text", "menu.pop_up", R"({"rid":2,"position":{"x":"1","y":2}})",
                R"(menu.pop_up: "position.x" must be a number)"},
        BadCase{"pop_up_position_array", "menu.pop_up", R"({"rid":2,"position":[1,2]})",
                R"(menu.pop_up: "position" must be an object with "x" and "y")"},
        BadCase{"help_not_submenu", "menu.install_as_help", R"({"rid":2,"item":"save"})",
                R"(menu.install_as_help: menu 2 has no submenu "save")"},
        BadCase{"install_unknown", "menu.install_for_window", R"({"rid":42})",
                "menu.install_for_window: resource 42 not found"},
        BadCase{"find_without_item", "menu.find_item", R"({"rid":2})", R"(menu.find_item: "item" is missing)"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Tray, BadArguments,
    ::testing::Values(
        BadCase{"icon_is_a_menu", "tray.create", R"({"icon":2})",
                R"(tray.create: resource 2 in "icon" is a menu, not an image)"},
        BadCase{"menu_is_an_image", "tray.create", R"({"menu":1})",
                R"(tray.create: resource 1 in "menu" is an image, not a menu)"},
        BadCase{"duplicate_id", "tray.create", R"({"id":"t3"})",
                R"(tray.create: the page has a tray icon with the id "t3" already (resource 3))"},
        BadCase{"visible_text", "tray.create", R"({"visible":"yes"})",
                R"(tray.create: "visible" must be true or false)"},
        BadCase{"relative_icon_directory", "tray.create", R"({"icon_directory":"icons"})",
                R"(tray.create: "icon_directory" must be an absolute path)"},
        BadCase{"tooltip_missing", "tray.set_tooltip", R"({"rid":3})", R"(tray.set_tooltip: "tooltip" is missing)"},
        BadCase{"tooltip_number", "tray.set_tooltip", R"({"rid":3,"tooltip":5})",
                R"(tray.set_tooltip: "tooltip" must be a string)"},
        BadCase{"visible_missing", "tray.set_visible", R"({"rid":3})", R"(tray.set_visible: "visible" is missing)"},
        BadCase{"unknown_icon", "tray.set_icon", R"({"rid":3,"icon":99})",
                R"(tray.set_icon: resource 99 in "icon" not found)"},
        BadCase{"menu_of_an_image", "tray.set_menu", R"({"rid":1,"menu":2})",
                "tray.set_menu: resource 1 is an image, not a tray icon"},
        BadCase{"relative_directory", "tray.set_icon_directory", R"({"rid":3,"directory":"x"})",
                R"(tray.set_icon_directory: "directory" must be an absolute path)"},
        BadCase{"find_without_id", "tray.find", "{}", R"(tray.find: "id" is missing)"},
        BadCase{"rect_of_a_menu", "tray.rect", R"({"rid":2})", "tray.rect: resource 2 is a menu, not a tray icon"},
        BadCase{"close_unknown", "resources.close", R"({"rid":99})", "resources.close: resource 99 not found"},
        BadCase{"close_without_rid", "resources.close", "{}", R"(resources.close: "rid" is missing)"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- round trips

struct PathCase {
  const char* command;
  const char* args;
  const char* json;
};

class PathCommands : public Families, public ::testing::WithParamInterface<PathCase> {};

// Each row gets a new fixture with the fixed test environment, so the expected paths can be
// written out in full.
TEST_P(PathCommands, Answer) { EXPECT_EQ(call(GetParam().command, GetParam().args), ok(GetParam().json)); }

// join works on the text alone: "a", "../b" and "c.txt" become "a/../b/c.txt", which shortens to
// "b/c.txt", and no parts at all give ".". resolve starts from the working directory, so "x" and
// "y/.." give "/work/x", while an absolute part such as "/etc" starts afresh. normalize keeps a
// slash at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, PathCommands,
    ::testing::Values(PathCase{"path.join", R"({"paths":["a","../b","c.txt"]})", R"("b/c.txt")"},
                      PathCase{"path.join", R"({"paths":[]})", R"(".")"},
                      PathCase{"path.resolve", R"({"paths":["x","y/.."]})", R"("/work/x")"},
                      PathCase{"path.resolve", R"({"paths":["/etc","hosts"]})", R"("/etc/hosts")"},
                      PathCase{"path.normalize", R"({"path":"/a//b/./../c/"})", R"("/a/c/")"},
                      PathCase{"path.dirname", R"({"path":"/a/b/c.txt"})", R"("/a/b")"},
                      PathCase{"path.basename", R"({"path":"/a/b/c.txt"})", R"("c.txt")"},
                      PathCase{"path.basename", R"({"path":"/a/b/c.txt","ext":".txt"})", R"("c")"},
                      PathCase{"path.extname", R"({"path":"/a/b/c.tar.gz"})", R"(".gz")"},
                      PathCase{"path.is_absolute", R"({"path":"/a"})", "true"},
                      PathCase{"path.is_absolute", R"({"path":"a"})", "false"},
                      PathCase{"path.resolve_directory", R"({"directory":"home"})", R"("/home/ann")"},
                      PathCase{"path.resolve_directory", R"({"directory":"app_data"})",
                               R"("/home/ann/.local/share/io.quillomar.desktop")"},
                      PathCase{"path.resolve_directory", R"({"directory":"app_config","path":"a/b.json"})",
                               R"("/home/ann/.config/io.quillomar.desktop/a/b.json")"},
                      PathCase{"path.resolve_directory", R"({"directory":"downloads"})",
                               R"("/home/ann/Downloads")"},
                      PathCase{"path.resolve_directory", R"({"directory":"temp"})", R"("/tmp")"}),
    [](const auto& info) {
      // Test names may hold letters, digits and underscores, so the five characters of "path." are
      // cut off. The row's index is added because commands occur more than once: the first two
      // rows become "join0" and "join1".
      std::string name = std::string(info.param.command).substr(5) + std::to_string(info.index);
      return name;
    });

// Listener ids come from one counter for all pages, so the listener in the other window gets 3.
// The handler number is the page's own and need not be unique across pages; the listener id is
// what a page uses to unlisten.
TEST_F(Families, EventsReachTheListenersOfTheirWindowInOrder) {
  const CallSource other_window{"second", "second", "doc-2"};
  EXPECT_EQ(must("event.listen", R"({"event":"chat:new-message","handler":4})"), "1");
  EXPECT_EQ(must("event.listen", R"({"event":"chat:new-message","handler":5})"), "2");
  EXPECT_EQ(must("event.listen", R"({"event":"chat:new-message","handler":1})", other_window), "3");
  EXPECT_EQ(must("event.listen", R"({"event":"other","handler":6})"), "4");

  // A plain emit goes to listeners in both windows, in the order they were registered. The
  // listener for "other" is left out, hence three deliveries and not four.
  EXPECT_EQ(must("event.emit", R"({"event":"chat:new-message","payload":{"text":"</script>"}})"), "null");
  ASSERT_EQ(objects.deliveries.size(), 3u);
  EXPECT_EQ(objects.deliveries[0].page, kKeyA);
  EXPECT_EQ(objects.deliveries[0].handler, 4);
  EXPECT_EQ(objects.deliveries[0].payload,
            R"({"event":"chat:new-message","id":1,"payload":{"text":"\u003c/script\u003e"}})");
  EXPECT_EQ(objects.deliveries[1].handler, 5);
  EXPECT_EQ(objects.deliveries[2].page, (PageKey{"second", "doc-2"}));

  // To one window only; without a payload, the payload is null.
  objects.deliveries.clear();
  // The call comes from the second window and names "main" as its target. The two listeners there
  // hear it, and the caller's own listener does not.
  EXPECT_EQ(must("event.emit_to", R"({"target":"main","event":"chat:new-message"})", other_window), "null");
  ASSERT_EQ(objects.deliveries.size(), 2u);
  EXPECT_EQ(objects.deliveries[0].payload, R"({"event":"chat:new-message","id":1,"payload":null})");

  // Unlistening forgets the handler in the page; the other listener still hears.
  objects.deliveries.clear();
  EXPECT_EQ(must("event.unlisten", R"({"event":"chat:new-message","id":1})"), "null");
  // Unlistening causes a delivery with an empty payload, addressed to handler 4. It is the sign
  // for the page to forget the function; a real event has JSON text here and so cannot be confused
  // with it.
  ASSERT_EQ(objects.deliveries.size(), 1u);
  EXPECT_EQ(objects.deliveries[0].payload, "");
  EXPECT_EQ(objects.deliveries[0].handler, 4);
  objects.deliveries.clear();
  must("event.emit_to", R"({"target":"main","event":"chat:new-message","payload":1})");
  // One delivery is left where there were two before, which shows that the removed listener is
  // gone and its neighbour with handler 5 is not.
  ASSERT_EQ(objects.deliveries.size(), 1u);
  EXPECT_EQ(objects.deliveries[0].handler, 5);
  // A listener of another page, or under another event name, is not the caller's to remove.
  EXPECT_EQ(call("event.unlisten", R"({"event":"chat:new-message","id":3})"),
            no(R"(event.unlisten: listener 3 for event "chat:new-message" not found)"));
  // Listener 4 belongs to the caller but was registered for "other". Id and event name both have
  // to match, and the message is the same as for another page's listener.
  EXPECT_EQ(call("event.unlisten", R"({"event":"chat:new-message","id":4})"),
            no(R"(event.unlisten: listener 4 for event "chat:new-message" not found)"));
}

TEST_F(Families, ImagesAreMadeReadAndClosed) {
  // The pixels may come as base64 text or as a list of numbers. Reading them back gives a list of
  // numbers either way, four for each pixel.
  EXPECT_EQ(must("image.create", R"({"width":1,"height":2,"rgba":"AQIDBAUGBwg="})"), "1");
  EXPECT_EQ(must("image.size", R"({"rid":1})"), R"({"height":2,"width":1})");
  EXPECT_EQ(must("image.rgba", R"({"rid":1})"), "[1,2,3,4,5,6,7,8]");
  // "image 3 2", as the fake desktop decodes it.
  EXPECT_EQ(must("image.from_bytes", R"({"bytes":[105,109,97,103,101,32,51,32,50]})"), "2");
  EXPECT_EQ(must("image.size", R"({"rid":2})"), R"({"height":2,"width":3})");
  // One command closes images, menus and tray icons alike. The id is not free for reuse
  // afterwards, so the same question then gets "not found", and so does closing it a second time.
  EXPECT_EQ(must("resources.close", R"({"rid":1})"), "null");
  EXPECT_EQ(call("image.size", R"({"rid":1})"), no("image.size: resource 1 not found"));
  EXPECT_EQ(call("resources.close", R"({"rid":1})"), no("resources.close: resource 1 not found"));
}

TEST_F(Families, ImagesAreReadFromTheApplicationsOwnDirectoriesOnly) {
  // The process id in the name keeps two test runs at the same time from using the same directory.
  const auto base = std::filesystem::temp_directory_path() / ("families-" + std::to_string(::getpid()));
  struct Cleanup {
    std::filesystem::path path;
    // Runs when the test ends in any way, also after a failed check. remove_all deletes symbolic
    // links themselves and does not follow them.
    ~Cleanup() { std::filesystem::remove_all(path); }
  } cleanup{base};
  // The application's data directory is the XDG data home with "io.quillomar.desktop" added. It
  // has to match what the families work out from the environment that is set below.
  const auto own = base / "data" / "io.quillomar.desktop";
  std::filesystem::create_directories(own / "folder");
  std::filesystem::create_directories(base / "elsewhere");
  // The stream is a temporary object that is closed at the end of the statement, so the text is on
  // disk before a command reads the file. The fake desktop takes such text for an image of the
  // given width and height.
  std::ofstream(own / "icon.png") << "image 4 4";
  std::ofstream(base / "elsewhere" / "secret.png") << "image 1 1";
  // Three ways out of the directory: a link to a file that exists, a link to one that does not,
  // and below them a link to a whole directory. Checking the path as text would accept them,
  // because it begins with the right directory.
  std::filesystem::create_symlink(base / "elsewhere" / "secret.png", own / "link.png");
  std::filesystem::create_symlink(base / "elsewhere" / "missing.png", own / "dangling.png");
  std::filesystem::create_symlink(base / "elsewhere", own / "elsewhere");
  paths::PathEnvironment env = test_environment();
  env.xdg_data_home = (base / "data").string();
  // SetUp() has already started the families with the plain test environment, so they are made
  // again for the new data directory to count.
  start(env);

  EXPECT_EQ(must("image.from_path", R"({"path":")" + (own / "icon.png").string() + "\"}"), "1");
  EXPECT_EQ(must("image.size", R"({"rid":1})"), R"({"height":4,"width":4})");
  // Files outside, existing or not, reached by name, by ".." or through links, and files inside
  // that do not exist: one answer for all.
  for (const auto& outside :
       {own / "link.png", own / "dangling.png", own / "elsewhere" / "secret.png", own / "elsewhere" / "missing.png",
        own / ".." / ".." / "elsewhere" / "secret.png", own / ".." / ".." / "elsewhere" / "missing.png",
        base / "elsewhere" / "secret.png", base / "elsewhere" / "missing.png", own / "missing.png"}) {
    // The message repeats the path as the page wrote it and not the place a link leads to.
    // Together with the single wording for existing and absent files, this keeps a page from
    // finding out what lies outside.
    EXPECT_EQ(call("image.from_path", R"({"path":")" + outside.string() + "\"}"),
              no("image.from_path: \"" + outside.string() +
                 "\" is not a file in one of the application's own directories"));
  }
  const auto folder = own / "folder";
  // The folder is inside the application's own directory, so the more exact reason can be given
  // here without telling the page anything about places outside.
  EXPECT_EQ(call("image.from_path", R"({"path":")" + folder.string() + "\"}"),
            no("image.from_path: \"" + folder.string() + "\" is not a file"));
}

TEST_F(Families, MenusAreBuiltChangedAndRead) {
  make_objects();
  EXPECT_EQ(must("menu.list_items", R"({"rid":2,"parent":"view"})"),
            R"([{"accelerator":null,"enabled":true,"icon":null,"id":"zoom","kind":"plain","text":"Zoom"}])");
  // An accelerator is stored in its resolved form: "CmdOrCtrl+S" reads back as "Ctrl+S". The icon
  // is null because the item has none.
  EXPECT_EQ(must("menu.find_item", R"({"rid":2,"item":"save"})"),
            R"({"accelerator":"Ctrl+S","enabled":true,"icon":null,"id":"save","kind":"plain","text":"Save"})");
  // Looking for an item that does not exist is a normal question with the answer null, whereas
  // commands that change or read an unknown item are refused.
  EXPECT_EQ(must("menu.find_item", R"({"rid":2,"item":"nope"})"), "null");

  // After this call the top level reads first, save, wrap, view, sep. The next line puts a
  // separator without an id at position 1, between "first" and "save".
  must("menu.prepend_items", R"({"rid":2,"items":[{"id":"first","text":"First"}]})");
  must("menu.insert_items", R"({"rid":2,"position":1,"items":[{"kind":"separator"}]})");
  // With a parent the items go into that submenu, so "reset" lands after "zoom" and the positions
  // at the top level stay as they are.
  must("menu.append_items", R"({"rid":2,"parent":"view","items":[{"id":"reset","text":"Reset","kind":"check"}]})");
  must("menu.set_item_text", R"({"rid":2,"item":"save","text":"Save & Close"})");
  // Items are found by id at any depth, so "zoom" can be changed without naming its parent "view".
  must("menu.set_item_enabled", R"({"rid":2,"item":"zoom","enabled":false})");
  must("menu.set_item_checked", R"({"rid":2,"item":"reset","checked":true})");
  // The combination is read without regard to case and stored in one fixed form with its modifiers
  // in a set order, so it reads back as "Alt+Shift+F4".
  must("menu.set_item_accelerator", R"({"rid":2,"item":"save","accelerator":"shift+alt+f4"})");
  must("menu.set_item_icon", R"({"rid":2,"item":"first","icon":1})");
  // The ampersand is escaped in the answer as well, by the same rule as the angle brackets in an
  // event. A page that parses the JSON gets the plain character back.
  EXPECT_EQ(must("menu.item_text", R"({"rid":2,"item":"save"})"), R"("Save \u0026 Close")");
  EXPECT_EQ(must("menu.item_enabled", R"({"rid":2,"item":"zoom"})"), "false");
  EXPECT_EQ(must("menu.item_checked", R"({"rid":2,"item":"reset"})"), "true");
  // This leaves first, separator, save, view, sep, which puts "sep" at position 4. The removal by
  // position on the next line depends on this one having come first.
  must("menu.remove_item", R"({"rid":2,"item":"wrap"})");
  must("menu.remove_item_at", R"({"rid":2,"position":4})");  // the separator "sep"

  // The icon is described by its size and not by the id it was set from, since the item holds the
  // image itself. A separator without an id is listed with a null id. The keys are in alphabetical
  // order, which makes a comparison as text possible.
  const std::string expected =
      R"([{"accelerator":null,"enabled":true,"icon":{"height":1,"width":2},"id":"first","kind":"plain","text":"First"},)"
      R"({"id":null,"kind":"separator"},)"
      R"({"accelerator":"Alt+Shift+F4","enabled":true,"icon":null,"id":"save","kind":"plain","text":"Save \u0026 Close"},)"
      R"({"enabled":true,"icon":null,"id":"view","items":[)"
      R"({"accelerator":null,"enabled":false,"icon":null,"id":"zoom","kind":"plain","text":"Zoom"},)"
      R"({"accelerator":null,"checked":true,"enabled":true,"icon":null,"id":"reset","kind":"check","text":"Reset"}],)"
      R"("kind":"submenu","text":"View"}])";
  EXPECT_EQ(must("menu.list_items", R"({"rid":2})"), expected);
  // The desktop shows the same menu.
  EXPECT_EQ(describe_menu_items(objects.menus.at(2).items).dump(), expected);
}

TEST_F(Families, TheDefaultMenuHoldsTheEditActions) {
  // The menu is made without arguments and gets an ordinary resource id, so a page can read and
  // change it like one of its own.
  EXPECT_EQ(must("menu.create_default"), "1");
  const std::string listed = must("menu.list_items", R"({"rid":1,"parent":"edit"})");
  for (const char* part : {R"("action":"undo")", R"("accelerator":"Ctrl+Shift+Z")", R"("kind":"separator")",
                           R"("id":"select_all")", R"("text":"Select All")"}) {
    // Looks for single parts of the list rather than the whole text, so the menu may gain entries
    // or change their order without breaking this test.
    EXPECT_NE(listed.find(part), std::string::npos) << part;
  }
}

TEST_F(Families, PicksFlipCheckItemsRunEditActionsAndReachTheHandler) {
  make_objects();
  // The item is given no id, and the pick below finds it as "copy": a predefined item goes by the
  // name of its action.
  must("menu.append_items", R"({"rid":2,"items":[{"kind":"predefined","action":"copy"}]})");
  // From here on the test plays the part of the desktop and reports picks. A check item comes with
  // its new state, which the stored menu has to take over; other items come without one.
  objects.events->menu_item_picked(2, "wrap", false);
  objects.events->menu_item_picked(2, "copy", std::nullopt);
  // An item or menu that no longer exists can still be reported, as the desktop may have shown it
  // a moment longer. This pick and the next are ignored and cause no delivery.
  objects.events->menu_item_picked(2, "gone", std::nullopt);
  objects.events->menu_item_picked(77, "wrap", true);
  EXPECT_EQ(must("menu.item_checked", R"({"rid":2,"item":"wrap"})"), "false");
  // Picking the predefined item makes the desktop carry out the edit action in the window "main".
  // The page's handler is told about it too, which is why there are two deliveries below.
  EXPECT_EQ(objects.requests, std::vector<std::string>{"edit main copy"});
  ASSERT_EQ(objects.deliveries.size(), 2u);
  EXPECT_EQ(objects.deliveries[0].handler, 7);
  // The "checked" field is there for a check item and absent for the others, as the second
  // delivery shows.
  EXPECT_EQ(objects.deliveries[0].payload, R"({"checked":false,"item":"wrap","rid":2})");
  EXPECT_EQ(objects.deliveries[1].payload, R"({"item":"copy","rid":2})");
}

TEST_F(Families, MenusPopUpAndBecomeWindowAndApplicationMenus) {
  make_objects();
  // Positions may have fractions and reach the desktop as whole numbers, 10.4 becoming 10. Without
  // a position the request carries no coordinates, and the choice of place is left to the desktop.
  must("menu.pop_up", R"({"rid":2,"position":{"x":10.4,"y":20}})");
  must("menu.pop_up", R"({"rid":2})");
  EXPECT_EQ(objects.requests, (std::vector<std::string>{"pop_up 2 main 10,20", "pop_up 2 main"}));

  // The id is 4 because make_objects() has used up 1 to 3. The empty list of items makes "help" a
  // submenu, which install_as_help requires.
  EXPECT_EQ(must("menu.create", R"({"items":[{"id":"help","text":"Help","items":[]}]})"), "4");
  // The application's menu shows in a window that has no menu of its own. The next installation
  // gives "main" its own, which takes precedence without removing the application's.
  must("menu.install_for_app", R"({"rid":4})");
  EXPECT_EQ(objects.menu_bars.at("main"), std::optional<ResourceId>(4));
  must("menu.install_for_window", R"({"rid":2})");
  EXPECT_EQ(objects.menu_bars.at("main"), std::optional<ResourceId>(2));
  must("menu.install_as_help", R"({"rid":4,"item":"help"})");
  // The help menu is a mark on the menu itself, so it is recorded although menu 4 is hidden behind
  // the window's own menu at this point.
  EXPECT_EQ(objects.menus.at(4).help_item, "help");

  // Closing the window's menu shows the application's again; taking that off leaves no bar.
  must("resources.close", R"({"rid":2})");
  // Closing a menu has to undo each use of it. The window falls back to the application's menu,
  // and the tray icon that showed the same menu loses it.
  EXPECT_EQ(objects.menu_bars.at("main"), std::optional<ResourceId>(4));
  EXPECT_FALSE(objects.trays.at(3).menu) << "the tray icon still shows a closed menu";
  must("menu.install_for_app", R"({"rid":null})");
  // The entry for the window remains and holds no value; at() would throw if the entry itself had
  // been removed.
  EXPECT_EQ(objects.menu_bars.at("main"), std::nullopt);
}

TEST_F(Families, TrayIconsAreMadeChangedFoundAndRemoved) {
  make_objects();
  // Checks that the ids given to tray.create were turned into the objects they name: the menu is
  // kept as an id, the icon as the image itself.
  const TrayModel& made = objects.trays.at(3);
  EXPECT_EQ(made.id, "t3");
  EXPECT_EQ(made.tooltip, "Tip");
  EXPECT_EQ(made.menu, std::optional<ResourceId>(2));
  ASSERT_TRUE(made.icon);
  EXPECT_EQ(made.icon->width, 2);

  must("tray.set_tooltip", R"({"rid":3,"tooltip":"New"})");
  must("tray.set_title", R"({"rid":3,"title":"T"})");
  must("tray.set_visible", R"({"rid":3,"visible":false})");
  must("tray.set_menu_on_left_click", R"({"rid":3,"on_left_click":false})");
  must("tray.set_icon_as_template", R"({"rid":3,"as_template":true})");
  must("tray.set_icon_directory", R"({"rid":3,"directory":"/tmp/icons"})");
  // Null is a value here and takes the menu off, as it does for the icon below. Leaving the
  // argument out would be an error instead.
  must("tray.set_menu", R"({"rid":3,"menu":null})");
  must("tray.set_icon", R"({"rid":3,"icon":null})");
  const TrayModel& changed = objects.trays.at(3);
  EXPECT_EQ(changed.tooltip, "New");
  EXPECT_EQ(changed.title, "T");
  EXPECT_FALSE(changed.visible);
  EXPECT_FALSE(changed.menu_on_left_click);
  EXPECT_TRUE(changed.icon_as_template);
  EXPECT_EQ(changed.icon_directory, std::optional<std::string>("/tmp/icons"));
  EXPECT_FALSE(changed.menu);
  EXPECT_FALSE(changed.icon);

  // The desktop may not know where the icon is. The command then succeeds with null, and the test
  // sets a rectangle in the fake to see the other case.
  EXPECT_EQ(must("tray.rect", R"({"rid":3})"), "null");
  objects.rect = shell::Rect{{1800, 0}, {24, 24}};
  EXPECT_EQ(must("tray.rect", R"({"rid":3})"), R"({"position":{"x":1800,"y":0},"size":{"height":24,"width":24}})");

  // Kind and button are left at their defaults, which the payload below shows to be "Click" and
  // "Left". The second event sets nothing but its kind, so its position is 0,0 and its rectangle
  // is null.
  shell::TrayEvent click;
  click.position = {1810, 10};
  click.icon_rect = {{1800, 0}, {24, 24}};
  objects.events->tray_event(3, click);
  shell::TrayEvent double_click;
  double_click.kind = shell::TrayEvent::Kind::DoubleClick;
  objects.events->tray_event(3, double_click);
  ASSERT_EQ(objects.deliveries.size(), 2u);
  EXPECT_EQ(objects.deliveries[1].payload,
            R"({"button":"Left","id":"t3","position":{"x":0,"y":0},"rect":null,"rid":3,"type":"DoubleClick"})");
  EXPECT_EQ(objects.deliveries[0].handler, 8);
  // The payload carries both the page's own id "t3" and the resource id 3, so the handler can tell
  // its icons apart without looking them up.
  EXPECT_EQ(objects.deliveries[0].payload,
            R"({"button":"Left","id":"t3","position":{"x":1810,"y":10},)"
            R"("rect":{"position":{"x":1800,"y":0},"size":{"height":24,"width":24}},"rid":3,"type":"Click"})");

  // Without an id of its own, a tray icon is found by its resource id as text.
  EXPECT_EQ(must("tray.create"), "4");
  EXPECT_EQ(must("tray.find", R"({"id":"4"})"), "4");
  EXPECT_EQ(must("tray.find", R"({"id":"none"})"), "null");
  // tray.remove is the tray's own way to close the icon; it also frees the id "t3", as the last
  // question of the test shows.
  EXPECT_EQ(must("tray.remove", R"({"rid":3})"), "null");
  EXPECT_FALSE(objects.trays.contains(3));
  // The last delivery has an empty payload, the same sign as in unlistening: the page is told to
  // let go of handler 8, which can no longer be called.
  EXPECT_EQ(objects.deliveries.back().payload, "") << "the tray icon's handler was not forgotten";
  EXPECT_EQ(call("tray.find", R"({"id":"t3"})"), ok("null"));
}

// ---------------------------------------------------------------- ownership

TEST_F(Families, APageCannotTouchAnotherPagesObjects) {
  // The objects belong to page A, and the calls below come from a page in another web view that
  // uses the right ids and valid arguments.
  make_objects();
  must("event.listen", R"({"event":"x","handler":9})");
  // The list covers reading, changing, showing and closing, on all three kinds of object. A new
  // command that takes a resource id should get a line here.
  for (const auto& [command, args] : std::vector<std::pair<const char*, const char*>>{
           {"image.size", R"({"rid":1})"},
           {"image.rgba", R"({"rid":1})"},
           {"resources.close", R"({"rid":1})"},
           {"menu.append_items", R"({"rid":2,"items":[]})"},
           {"menu.pop_up", R"({"rid":2})"},
           {"menu.install_for_window", R"({"rid":2})"},
           {"tray.set_tooltip", R"({"rid":3,"tooltip":"mine"})"},
           {"tray.remove", R"({"rid":3})"},
           {"resources.close", R"({"rid":3})"}}) {
    auto [resolved, message] = call(command, args, kOtherView);
    EXPECT_FALSE(resolved) << command;
    // The answer has to be the one for an id that does not exist. Any other message, such as one
    // on the kind of the object, would tell the page that another page holds something under this
    // id.
    EXPECT_TRUE(message.ends_with(" not found")) << command << ": " << message;
  }
  // An id inside the arguments is checked for its owner just like the id a command acts on.
  // Otherwise a page could read another page's image by way of its own tray icon or menu.
  EXPECT_EQ(call("tray.create", R"({"icon":1})", kOtherView), no(R"(tray.create: resource 1 in "icon" not found)"));
  EXPECT_EQ(call("menu.create", R"({"items":[{"id":"a","text":"A","icon":1}]})", kOtherView),
            no(R"(menu.create: resource 1 in "items[0].icon" not found)"));
  EXPECT_EQ(call("event.unlisten", R"({"event":"x","id":1})", kOtherView),
            no(R"(event.unlisten: listener 1 for event "x" not found)"));
  // Tray ids are looked up among the caller's own icons, so two pages may use the same id without
  // getting in each other's way.
  EXPECT_EQ(call("tray.find", R"({"id":"t3"})", kOtherView), ok("null"));
  // Page A's objects are untouched.
  EXPECT_EQ(objects.trays.at(3).tooltip, "Tip");
  EXPECT_EQ(must("image.size", R"({"rid":1})"), R"({"height":1,"width":2})");
}

TEST_F(Families, ANewDocumentFreesEverythingOfTheOldOne) {
  make_objects();
  must("menu.install_for_window", R"({"rid":2})");
  must("event.listen", R"({"event":"x","handler":9})");
  // Empties the record, so that the deliveries checked below can come from nothing but the change
  // of document.
  objects.deliveries.clear();

  families->document_opened("main", "doc-b");
  EXPECT_TRUE(objects.menus.empty());
  EXPECT_TRUE(objects.trays.empty());
  // The menu bar of the window used one of the freed menus and has to be cleared along with it.
  EXPECT_EQ(objects.menu_bars.at("main"), std::nullopt);
  // The other ways of closing tell the page to forget its handlers. Here the page that held them
  // is gone, so there is nobody to tell.
  EXPECT_TRUE(objects.deliveries.empty()) << "the gone page was told to forget handlers";

  const CallSource page_b{"main", "main", "doc-b"};
  for (const char* rid : {"1", "2", "3"}) {
    // The new document gets "not found" for the old ids: being in the same web view does not make
    // it their heir.
    EXPECT_EQ(call("resources.close", std::string(R"({"rid":)") + rid + "}", page_b),
              no(std::string("resources.close: resource ") + rid + " not found"));
  }
  must("event.emit", R"({"event":"x"})", page_b);
  EXPECT_TRUE(objects.deliveries.empty()) << "a listener of the gone page heard an event";

  // The replaced document (a late call while it unloads) reads, but makes nothing new.
  EXPECT_EQ(call("path.join", R"({"paths":["a"]})"), ok(R"("a")"));
  EXPECT_EQ(call("menu.create"), no("menu.create: the page that made this call is no longer shown"));
  EXPECT_EQ(call("event.listen", R"({"event":"x","handler":1})"),
            no("event.listen: the page that made this call is no longer shown"));
  // Ids are never handed out twice.
  EXPECT_EQ(must("menu.create", "{}", page_b), "4");

  // Shown again from the back-forward cache, the first document makes objects anew.
  families->document_opened("main", "doc-a");
  // Coming back is a change of document like any other: the menu made by doc-b goes away, and
  // doc-a does not get its earlier objects back.
  EXPECT_TRUE(objects.menus.empty());
  EXPECT_EQ(must("menu.create"), "5");
}

TEST_F(Families, AnUnannouncedDocumentReplacesTheShownOne) {
  make_objects();
  const CallSource page_b{"main", "main", "doc-b"};
  // Nothing announced doc-b here; its first call is what replaces the shown document. The call is
  // answered after the change, so image 1 is already gone.
  EXPECT_EQ(call("image.size", R"({"rid":1})", page_b), no("image.size: resource 1 not found"));
  EXPECT_TRUE(objects.trays.empty());
}

TEST_F(Families, AClosedWebViewFreesItsPagesOnly) {
  make_objects();
  // The tray icon of the other view gets 4 from the shared counter, so the two icons can be told
  // apart when one of them has to go.
  EXPECT_EQ(must("tray.create", "{}", kOtherView), "4");
  families->webview_closed("second");
  EXPECT_FALSE(objects.trays.contains(4));
  EXPECT_TRUE(objects.trays.contains(3));
}

TEST_F(Families, APageHoldsALimitedNumberOfObjects) {
  for (std::size_t i = 0; i < limits::kTrayIconsPerPage; ++i) must("tray.create");
  // Tray icons have a limit of their own, far below the general one, and it is reached here while
  // the page still has plenty of room for other resources.
  EXPECT_EQ(call("tray.create"), no("tray.create: a page holds at most 8 tray icons"));
  while (objects.menus.size() + limits::kTrayIconsPerPage < limits::kResourcesPerPage) must("menu.create");
  // The loop before this fills the page with menus until they and the 8 tray icons make 256. The
  // refused object is an image, which shows that the general limit counts the kinds together.
  EXPECT_EQ(call("image.create", R"({"width":1,"height":1,"rgba":[0,0,0,0]})"),
            no("image.create: a page holds at most 256 resources; close some with resources.close"));
  // Resource 1 is one of the tray icons. Closing it makes room for the image that was refused a
  // moment ago.
  must("resources.close", R"({"rid":1})");
  must("image.create", R"({"width":1,"height":1,"rgba":[0,0,0,0]})");
  // Another page has room of its own.
  must("menu.create", "{}", kOtherView);

  // Listeners are counted apart from resources: the page is full of resources at this point and
  // can still register its full number of listeners.
  for (std::size_t i = 0; i < limits::kListenersPerPage; ++i) must("event.listen", R"({"event":"e","handler":1})");
  EXPECT_EQ(call("event.listen", R"({"event":"e","handler":1})"),
            no("event.listen: a page holds at most 256 listeners"));
}

// "image 512 512", as the fake desktop decodes it: 1 MiB of pixels.
constexpr const char* kMebibyteImage = R"({"bytes":[105,109,97,103,101,32,53,49,50,32,53,49,50]})";
// The common tail of the refusals, without the name of the command that goes before it. 33554432
// is 32 * 1024 * 1024, the limit written out in bytes.
const std::string kOverBudget =
    "the page's objects would take more than 33554432 bytes (32 MiB); close some with resources.close";

TEST_F(Families, APageHoldsALimitedNumberOfBytes) {
  // An image of 512 x 512 pixels at four bytes each takes exactly 1 MiB, so this loop fills the
  // budget to the last byte and anything further is too much.
  for (std::size_t i = 0; i < limits::kPageBytes / (1024 * 1024); ++i) must("image.from_bytes", kMebibyteImage);
  EXPECT_EQ(call("image.from_bytes", kMebibyteImage), no("image.from_bytes: " + kOverBudget));
  // Even the four bytes of one pixel no longer fit, and below that the short texts of a menu do
  // not either. Images and menus draw on the same budget.
  EXPECT_EQ(call("image.create", R"({"width":1,"height":1,"rgba":[0,0,0,0]})"), no("image.create: " + kOverBudget));
  EXPECT_EQ(call("menu.create", R"({"items":[{"id":"a","text":"A"}]})"), no("menu.create: " + kOverBudget));
  // Another page has a budget of its own, and a closed image gives its bytes back.
  must("image.from_bytes", kMebibyteImage, kOtherView);
  must("resources.close", R"({"rid":1})");
  must("image.from_bytes", kMebibyteImage);
}

// Menu items that name an image share it: a thousand items with one 1 MiB icon take that MiB once,
// also after the image is closed (the menu still holds it) and after the menu is changed.
TEST_F(Families, MenuItemsShareTheImageTheyName) {
  // The image gets id 1, which the items below name as their icon. It takes 1 MiB of the page's
  // 32.
  must("image.from_bytes", kMebibyteImage);
  std::string items;
  for (int i = 0; i < int(limits::kMenuItems); ++i) {
    // The ids run from "i0" upwards because a menu refuses duplicates. The number of items is the
    // largest a menu may hold.
    items += std::string(i ? "," : "") + R"({"id":"i)" + std::to_string(i) + R"(","text":"Item","icon":1})";
  }
  // If each item counted or copied its icon, this menu would go far beyond the budget and be
  // refused.
  ASSERT_EQ(must("menu.create", R"({"items":[)" + items + "]}"), "2");
  // Changing an item must not give the items copies of the icon; the checks that follow run on the
  // changed menu.
  must("menu.set_item_text", R"({"rid":2,"item":"i0","text":"Changed"})");
  // What the desktop is asked to show shares the pixels too.
  const auto& shown = objects.menus.at(2).items;
  ASSERT_TRUE(shown.front().icon);
  // Compares the addresses and not the contents: the first and the last item must point to the
  // very same image.
  EXPECT_EQ(shown.front().icon.get(), shown.back().icon.get());
  // Takes the image's id away from the page, but its pixels live on because the menu still uses
  // them. They have to stay in the count, and the rest of the test measures that.
  must("resources.close", R"({"rid":1})");
  std::size_t made = 0;
  while (call("image.from_bytes", kMebibyteImage).first) ++made;
  // The shared MiB and the menu's texts leave room for all but one of the budget's other MiB.
  EXPECT_EQ(made, limits::kPageBytes / (1024 * 1024) - 2);
}

TEST(EventNames, AreLettersDigitsAndFourMarks) {
  // This one name holds all four marks that are allowed besides letters and digits: the colon, the
  // hyphen, the slash and the underscore.
  EXPECT_TRUE(is_valid_event_name("chat:new-message/2_b"));
  // A name of exactly the greatest length is valid; the list below has the same name with one
  // letter more, which is not.
  EXPECT_TRUE(is_valid_event_name(std::string(limits::kEventNameBytes, 'a')));
  // The letter outside ASCII is refused, so "letters" means the plain Latin ones. The name with a
  // line break at its end shows that the whole string is checked, not just the part before the
  // break.
  for (const std::string& bad : std::vector<std::string>{"", "a b", "a.b", "ä", "a\n", "a*",
                                                         std::string(limits::kEventNameBytes + 1, 'a')}) {
    EXPECT_FALSE(is_valid_event_name(bad)) << bad;
  }
}

}  // namespace
}  // namespace quillomar::commands
