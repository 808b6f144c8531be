// SPDX-License-Identifier: MIT
#include "commands/menu_model.h"

#include <gtest/gtest.h>

namespace quillomar::commands {
namespace {

// Checks how key combinations are read and how menu items are counted and looked up. The table
// sends each text through parse_accelerator and compares the result's text() with the canonical
// spelling, where a null pointer means that the text must be rejected. The menu test then works on
// the list from default_menu_items.
struct AcceleratorCase {
  const char* name;
  const char* given;
  const char* canonical;  // nullptr: not a key combination
};

void PrintTo(const AcceleratorCase& c, std::ostream* os) { *os << c.name; }

class Accelerators : public ::testing::TestWithParam<AcceleratorCase> {};

TEST_P(Accelerators, ReadAsTheShellNamesThem) {
  auto read = parse_accelerator(GetParam().given);
  // The rejected rows end here; if one is read after all, the message shows what it was taken for.
  if (!GetParam().canonical) {
    EXPECT_FALSE(read) << read->text();
    return;
  }
  // Must be an ASSERT, because the next line dereferences the result.
  ASSERT_TRUE(read) << GetParam().given;
  EXPECT_EQ(read->text(), GetParam().canonical);
}

// Modifiers come out in the fixed order Ctrl, Alt, Shift, Super, however they were typed, and
// letter case does not matter. Plus is both separator and key: "Ctrl++" is Ctrl with Plus, but
// "Ctrl++S" has an empty part and is rejected. Function keys run to F24, so F0 and F25 fail.
INSTANTIATE_TEST_SUITE_P(
    Table, Accelerators,
    ::testing::Values(AcceleratorCase{"letter", "Ctrl+S", "Ctrl+S"},
                      AcceleratorCase{"lower_case", "ctrl+shift+s", "Ctrl+Shift+S"},
                      AcceleratorCase{"cmd_or_ctrl", "CmdOrCtrl+Q", "Ctrl+Q"},
                      AcceleratorCase{"command_or_control", "CommandOrControl+Shift+N", "Ctrl+Shift+N"},
                      AcceleratorCase{"modifier_order", "Super+Shift+Alt+Ctrl+K", "Ctrl+Alt+Shift+Super+K"},
                      AcceleratorCase{"option_is_alt", "Option+1", "Alt+1"},
                      AcceleratorCase{"meta_is_super", "Meta+Space", "Super+Space"},
                      AcceleratorCase{"function_key_alone", "F5", "F5"},
                      AcceleratorCase{"function_key_24", "Shift+f24", "Shift+F24"},
                      AcceleratorCase{"function_key_25", "F25", nullptr},
                      AcceleratorCase{"function_key_zero", "F0", nullptr},
                      AcceleratorCase{"plus_key", "Ctrl++", "Ctrl+Plus"},
                      AcceleratorCase{"plus_named", "Ctrl+Plus", "Ctrl+Plus"},
                      AcceleratorCase{"minus_character", "Ctrl+-", "Ctrl+Minus"},
                      AcceleratorCase{"named_keys", "Alt+PageDown", "Alt+PageDown"},
                      AcceleratorCase{"escape_short", "esc", "Escape"},
                      AcceleratorCase{"return_is_enter", "Ctrl+Return", "Ctrl+Enter"},
                      AcceleratorCase{"bracket", "Ctrl+[", "Ctrl+BracketLeft"},
                      AcceleratorCase{"empty", "", nullptr},
                      AcceleratorCase{"trailing_plus", "Ctrl+", nullptr},
                      AcceleratorCase{"modifier_only", "Ctrl", nullptr},
                      AcceleratorCase{"unknown_modifier", "Hyper+A", nullptr},
                      AcceleratorCase{"unknown_key", "Ctrl+Foo", nullptr},
                      AcceleratorCase{"two_keys", "A+B", nullptr},
                      AcceleratorCase{"empty_part", "Ctrl++S", nullptr},
                      AcceleratorCase{"non_ascii", "Ctrl+é", nullptr}),
    [](const auto& info) { return info.param.name; });

TEST(MenuItems, AreFoundAnywhereAndCountedWithSubmenus) {
  std::vector<MenuItemModel> items = default_menu_items();
  EXPECT_EQ(count_menu_items(items), 8u);
  EXPECT_EQ(menu_depth(items), 2u);
  ASSERT_TRUE(find_menu_item(items, "paste"));
  EXPECT_EQ(find_menu_item(items, "paste")->action, EditAction::Paste);
  // An empty id must find nothing, although separators carry no id and would match a plain
  // comparison.
  EXPECT_FALSE(find_menu_item(items, "")) << "separators without an id are found by \"\"";
  // Ids are compared with their case, unlike the key names above.
  EXPECT_FALSE(find_menu_item(items, "Paste"));
}

}  // namespace
}  // namespace quillomar::commands
