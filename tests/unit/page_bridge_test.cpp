// SPDX-License-Identifier: MIT
#include "commands/page_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>

#include "app/command_handler.h"
#include "bridge/page_access.h"
#include "commands/command_registry.h"
#include "config/settings.h"
#include "support/fake_desktop.h"
#include "support/fake_page_objects.h"
#include "support/recording_resolver.h"

namespace quillomar::commands {
namespace {

using namespace std::chrono_literals;

// The payload means two things: JSON text when ok is true, and a plain message when it is false.
// The defaulted equality compares both members, so a test that expects a refusal also pins its
// exact wording.
struct Answer {
  bool ok;
  std::string payload;
  bool operator==(const Answer&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it, a failed comparison of
// two Answer values would print raw bytes instead of the text.
void PrintTo(const Answer& a, std::ostream* os) { *os << (a.ok ? "resolved " : "rejected ") << a.payload; }

// Collects what deliver receives, from any thread.
class Answers : public testing::AnswerLog<Answer> {
 public:
  // The callback captures this and moves the payload into the log, so the Answers object has to
  // outlive each resolver that was given the callback. The tests meet this by declaring Answers
  // before the call is made.
  CallResolver::Deliver deliver() {
    return [this](bool ok, std::string payload) { add({ok, std::move(payload)}); };
  }
  // Waits up to the timeout and gives an empty optional when nothing has arrived. The long default
  // suits tests that expect an answer; a test that expects silence passes a short timeout, because
  // it has to sit out the whole wait.
  std::optional<Answer> first(std::chrono::milliseconds timeout = 5s) { return AnswerLog::first(timeout); }
};

// Sixteen fixed bytes whose text form is 32 lowercase hexadecimal digits ending in "ff". The key
// table further down relies on that form: one row changes the last digit to "e", another writes
// the same digits in upper case.
const bridge::BridgeKey kKey = bridge::BridgeKey::from_bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                                              0xbb, 0xcc, 0xdd, 0xee, 0xff});

// The member order matters. The bridge is built from context, desktop and objects, so these are
// declared before it, and as members are destroyed in reverse order they also outlive it.
// GoogleTest makes a new fixture for each test and table row, which is why resource ids start
// again at 1.
class Bridge : public ::testing::Test {
 protected:
  config::Context context = config::build_context(commands::command_list()).value();
  testing::FakeDesktop desktop = testing::FakeDesktop::with_main_window();
  testing::FakePageObjects objects;
  // The lambda stands in for the online check and gives true, which is where the answer "true" for
  // check_online_status comes from throughout the tables.
  PageBridge bridge{context, kKey, app::make_command_handler([] { return true; }), desktop, objects};

  // Builds a call that carries the right key, empty arguments and a single page address, so a test
  // changes just the part it is about. The window name is used for both the window and the web
  // view; it is copied twice and therefore not moved.
  PageCall call(std::string page, std::string command, std::string window = "main", std::string doc = "doc1") {
    return {kKey.text(), std::move(command), "{}", {std::move(page)}, {window, window, std::move(doc)}};
  }
  // What the bridge script of a new document does first: it announces the document, which the
  // shell then knows at these addresses.
  void announce(std::vector<std::string> addresses, std::string window = "main", std::string doc = "doc1") {
    // Most access tests need this step first: a call from a document that was not announced is
    // refused whatever its address is. The document name defaults to the same "doc1" that call()
    // uses, so the two match without further arguments.
    bridge.document_opened(kKey.text(), {window, window, std::move(doc)}, {addresses.begin(), addresses.end()});
  }
};

// ---------------------------------------------------------------- the access rules

struct AccessCase {
  // The table passes this field to GoogleTest as the name of the test, so it has to be unique
  // within the table and hold just letters, digits and underscores.
  const char* name;
  const char* page;
  const char* command;
  Answer expected;
  // Placed last with a default value so that rows about the window "main" can leave it out; the
  // two rows for the window "second" set it.
  const char* window = "main";
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.page << " " << c.command; }

class AccessRules : public Bridge, public ::testing::WithParamInterface<AccessCase> {};

// The document is announced under the same address the call names, so the outcome depends on the
// page, command and window of the row and not on a mismatch between announcement and call. The
// count after the first answer checks that the bridge did not answer twice.
TEST_P(AccessRules, DecideEachCall) {
  const AccessCase& c = GetParam();
  Answers answers;
  announce({c.page}, c.window);
  bridge.receive(call(c.page, c.command, c.window), answers.deliver());
  EXPECT_EQ(answers.first(), c.expected);
  EXPECT_EQ(answers.count(), 1u);
}

// Four kinds of page: the live origin and the private scheme count as local, the two pages after
// them are remote but match an origin pattern of the access table, and the last one matches
// nothing.
constexpr const char* kLive = "https://app.quillomar.ai/chat";
constexpr const char* kOffline = "quill://localhost/index.html#/chat";
constexpr const char* kSubdomain = "https://other.quillomar.ai/";
constexpr const char* kDomain = "https://quillomar.ai/account";
constexpr const char* kOutside = "https://outside.example/";

// The expected message comes from the production text functions for the two kinds of refusal, so a
// change of wording does not break the table. What the rows check is which of the two refusals is
// given.
Answer served(const char* json) { return {true, json}; }
Answer refused(std::string text) { return {false, std::move(text)}; }
// The refusal for a call that the access rules do not allow. Pages outside the application get it
// for unknown names as well, so the answer does not tell them which commands exist.
Answer acl(const char* command) { return refused(bridge::not_allowed_text(command)); }
// The refusal for a name that nothing serves. In this table it goes to local pages alone, and just
// for names that do not begin with a known family such as "window.".
Answer not_found(const char* command) { return refused(bridge::not_found_text(command)); }

// For a local page the family prefix picks the refusal. "window.fly" and "window.title " with a
// trailing space begin with a known family, so they fail as not allowed; "Window.title" and
// "check_online_status " do not, so they fail as not found. Names are compared exactly, with
// regard to case and white space. The path.join row gets past the access rules and fails on its
// arguments instead.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessRules,
    ::testing::Values(
        // Local pages: the origin of LiveUrl, and the private scheme.
        AccessCase{"live_program_command", kLive, "check_online_status", served("true")},
        AccessCase{"live_origin_other_path", "https://app.quillomar.ai/settings?tab=1#x", "check_online_status",
                   served("true")},
        AccessCase{"live_origin_explicit_port", "https://app.quillomar.ai:443/chat", "check_online_status",
                   served("true")},
        AccessCase{"private_scheme_program_command", kOffline, "check_online_status", served("true")},
        AccessCase{"live_table_command", kLive, "window.title", served("\"Quillomar\"")},
        AccessCase{"private_scheme_table_command", kOffline, "app.name", served("\"Quillomar\"")},
        AccessCase{"live_family_command_outside_table", kLive, "window.set_title", acl("window.set_title")},
        AccessCase{"live_close_outside_table", kLive, "window.close", acl("window.close")},
        AccessCase{"live_unknown_family_command", kLive, "window.fly", acl("window.fly")},
        AccessCase{"live_unknown_name", kLive, "open_settings", not_found("open_settings")},
        AccessCase{"live_name_in_other_case", kLive, "Check_online_status", not_found("Check_online_status")},
        AccessCase{"live_name_with_trailing_space", kLive, "check_online_status ",
                   not_found("check_online_status ")},
        AccessCase{"live_family_in_other_case", kLive, "Window.title", not_found("Window.title")},
        AccessCase{"live_table_command_with_trailing_space", kLive, "window.title ", acl("window.title ")},
        AccessCase{"live_empty_name", kLive, "", not_found("")},
        AccessCase{"live_page_object_family", kLive, "menu.create", served("1")},
        AccessCase{"live_page_object_family_bad_arguments", kLive, "path.join",
                   refused("path.join: \"paths\" is missing")},
        // Remote pages of the first origin pattern.
        AccessCase{"subdomain_table_command", kSubdomain, "window.title", served("\"Quillomar\"")},
        AccessCase{"deep_subdomain_table_command", "https://a.b.quillomar.ai/x", "app.version",
                   served("\"0.1.0\"")},
        AccessCase{"subdomain_program_command", kSubdomain, "check_online_status", acl("check_online_status")},
        AccessCase{"subdomain_name_in_other_case", kSubdomain, "Check_online_status",
                   acl("Check_online_status")},
        AccessCase{"subdomain_unknown_name", kSubdomain, "open_settings", acl("open_settings")},
        AccessCase{"subdomain_outside_table", kSubdomain, "window.set_title", acl("window.set_title")},
        AccessCase{"subdomain_page_object_family", kSubdomain, "menu.create", served("1")},
        // Remote pages of the second origin pattern.
        AccessCase{"domain_table_command", kDomain, "window.title", served("\"Quillomar\"")},
        AccessCase{"domain_program_command", kDomain, "check_online_status", acl("check_online_status")},
        AccessCase{"domain_close_outside_table", kDomain, "window.close", acl("window.close")},
        // Other remote pages.
        AccessCase{"outside_table_command", kOutside, "window.title", acl("window.title")},
        AccessCase{"outside_page_object_family", kOutside, "menu.create", acl("menu.create")},
        AccessCase{"outside_program_command", kOutside, "check_online_status", acl("check_online_status")},
        AccessCase{"outside_unknown_name", kOutside, "open_settings", acl("open_settings")},
        AccessCase{"live_host_over_http", "http://app.quillomar.ai/chat", "window.title", acl("window.title")},
        AccessCase{"live_host_other_port", "https://app.quillomar.ai:8443/chat", "check_online_status",
                   acl("check_online_status")},
        AccessCase{"lookalike_domain", "https://evilquillomar.ai/", "window.title", acl("window.title")},
        AccessCase{"domain_as_prefix", "https://quillomar.ai.evil.example/", "window.title", acl("window.title")},
        AccessCase{"user_information", "https://quillomar.ai@evil.example/", "window.title", acl("window.title")},
        AccessCase{"blank_page", "about:blank", "window.title", acl("window.title")},
        AccessCase{"no_address", "", "check_online_status", acl("check_online_status")},
        // The grant covers the window "main" only; the program's command is not in the table.
        AccessCase{"other_window_table_command", kLive, "window.title", acl("window.title"), "second"},
        AccessCase{"other_window_program_command", kLive, "check_online_status", served("true"), "second"}),
    [](const auto& info) { return info.param.name; });

// The private scheme is local whatever host follows it, while an https page has to match the base
// origin in scheme, host and port. Scheme and host are compared without regard to case. Text that
// is no address at all counts as remote, which is the stricter side.
TEST(PageClassification, LocalIsThePrivateSchemeAndTheBaseOrigin) {
  auto context = config::build_context(commands::command_list()).value();
  EXPECT_EQ(bridge::classify_page(config::kLiveUrl, context), bridge::PageKind::Application);
  EXPECT_EQ(bridge::classify_page(config::kOfflineUrl, context), bridge::PageKind::Application);
  EXPECT_EQ(bridge::classify_page("quill://elsewhere/x", context), bridge::PageKind::Application);
  EXPECT_EQ(bridge::classify_page("HTTPS://APP.quillomar.ai/other", context), bridge::PageKind::Application);
  EXPECT_EQ(bridge::classify_page("https://other.quillomar.ai/chat", context), bridge::PageKind::Remote);
  EXPECT_EQ(bridge::classify_page("http://app.quillomar.ai/chat", context), bridge::PageKind::Remote);
  EXPECT_EQ(bridge::classify_page("file:///etc/passwd", context), bridge::PageKind::Remote);
  EXPECT_EQ(bridge::classify_page("not an address", context), bridge::PageKind::Remote);
}

// The web view's own split of the address decides; its text only has to agree with the parts.
struct SplitCase {
  // The braces of the address hold scheme, host, port and full text in that order. An absent port
  // stands for the default port of the scheme, which is why the first two rows of the table expect
  // the same result.
  const char* name;
  config::PageAddress address;
  bridge::PageKind kind;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitAddress : public ::testing::TestWithParam<SplitCase> {};

// Checks the classification and the resulting decision on the same address. The command belongs to
// the program and is not in the access table, so a remote page has no other way to reach it: the
// route is Program for an application page and Refused otherwise.
TEST_P(SplitAddress, TheRulesGoByTheWebViewsParts) {
  auto context = config::build_context(commands::command_list()).value();
  const SplitCase& c = GetParam();
  EXPECT_EQ(bridge::classify_page(c.address, context), c.kind);
  const bridge::AccessDecision decision = bridge::check_access(context, c.address, "main", "check_online_status");
  EXPECT_EQ(decision.route, c.kind == bridge::PageKind::Application ? bridge::AccessDecision::Route::Program : bridge::AccessDecision::Route::Refused);
}

// In the three rows that differ from the text, the text names the live page and one part does not:
// another host, port 8443, or http. Judging by the text alone would let these pages in as local.
// The backslash row has the opposite shape: its parts look right, but the text does not agree with
// them.
INSTANTIATE_TEST_SUITE_P(
    Parts, SplitAddress,
    ::testing::Values(
        SplitCase{"parts_and_text_agree", {"https", "app.quillomar.ai", std::nullopt, "https://app.quillomar.ai/chat"},
                  bridge::PageKind::Application},
        SplitCase{"explicit_default_port", {"https", "app.quillomar.ai", 443, "https://app.quillomar.ai:443/chat"},
                  bridge::PageKind::Application},
        SplitCase{"private_scheme", {"quill", "localhost", std::nullopt, "quill://localhost/index.html#/chat"},
                  bridge::PageKind::Application},
        SplitCase{"host_differs_from_text", {"https", "evil.example", std::nullopt, "https://app.quillomar.ai/chat"},
                  bridge::PageKind::Remote},
        SplitCase{"port_differs_from_text", {"https", "app.quillomar.ai", 8443, "https://app.quillomar.ai/chat"},
                  bridge::PageKind::Remote},
        SplitCase{"scheme_differs_from_text", {"http", "app.quillomar.ai", std::nullopt, "https://app.quillomar.ai/chat"},
                  bridge::PageKind::Remote},
        SplitCase{"text_with_a_backslash_in_the_host",
                  {"https", "app.quillomar.ai", std::nullopt, "https://app.quillomar.ai\\/chat"}, bridge::PageKind::Remote},
        SplitCase{"no_address", {}, bridge::PageKind::Remote}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- the key

struct KeyCase {
  const char* name;
  std::string key;
  // The word expected in the line on standard error: "missing" for an empty key and "wrong" for a
  // key that is present but does not match.
  const char* word;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class CallKey : public Bridge, public ::testing::WithParamInterface<KeyCase> {};

// No document is announced here, and the call is still dropped with the line about the key. That
// shows the key is checked before the document and access rules, which would have sent a refusal
// back.
TEST_P(CallKey, MissingOrWrongDropsTheCallWithOneLine) {
  Answers answers;
  PageCall forged = call(kLive, "check_online_status");
  forged.key = GetParam().key;
  ::testing::internal::CaptureStderr();
  bridge.receive(forged, answers.deliver());
  std::string errors = ::testing::internal::GetCapturedStderr();
  // The line names the origin of the page without its path: the call comes from a page ending in
  // "/chat", which must not appear. The comparison covers the complete output, so a second line
  // would fail the test too.
  EXPECT_EQ(errors, "page bridge: dropped a call with a " + std::string(GetParam().word) +
                        " key from https://app.quillomar.ai\n");
  // The line must not give away the real key, whatever key the call carried.
  EXPECT_EQ(errors.find(kKey.text()), std::string::npos);
  // Silence is the wanted outcome, so this waits a short while for an answer that must not come.
  // Each row of the table spends this time in full.
  EXPECT_FALSE(answers.first(300ms)) << "a call without the key was answered";
}

// The rows cover near misses: 31 right digits with the last one changed, the full key with one
// digit added, and the right digits in upper case. The last row shows that the key is compared as
// text and not as the bytes it spells.
INSTANTIATE_TEST_SUITE_P(
    Table, CallKey,
    ::testing::Values(KeyCase{"missing", "", "missing"},
                      KeyCase{"wrong", "ffeeddccbbaa99887766554433221100", "wrong"},
                      KeyCase{"one_digit_off", kKey.text().substr(0, 31) + "e", "wrong"},
                      KeyCase{"too_long", kKey.text() + "0", "wrong"},
                      KeyCase{"upper_case", "00112233445566778899AABBCCDDEEFF", "wrong"}),
    [](const auto& info) { return info.param.name; });

// Steps a hand-driven clock through the limits: three lines in full, then at most one counting
// line for each interval of ten seconds. Calls that produce no line are still counted and turn up
// in the next counting line.
TEST(KeyMismatchLines, TheFirstFewInFullThenOneCountingLinePerInterval) {
  auto now = std::chrono::steady_clock::time_point{};
  // The clock lambda reads now by reference, so adding to the variable moves the log's time and
  // the test needs no sleeping.
  bridge::KeyMismatchLog log([&] { return now; }, 10s, 3);
  const std::string origin = "https://outside.example";
  EXPECT_EQ(log.dropped(true, origin), "page bridge: dropped a call with a missing key from " + origin);
  EXPECT_EQ(log.dropped(false, origin), "page bridge: dropped a call with a wrong key from " + origin);
  EXPECT_EQ(log.dropped(false, origin), "page bridge: dropped a call with a wrong key from " + origin);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(log.dropped(false, origin), std::nullopt);
  now += 9s;
  // Nine seconds is just short of the interval, so this call is silent as well and brings the
  // number held back to 51.
  EXPECT_EQ(log.dropped(false, origin), std::nullopt);
  now += 1s;
  // The tenth second completes the interval. The number is 50 from the loop, one from the ninth
  // second and this call itself, hence 52; the origin named is the one of this last call.
  EXPECT_EQ(log.dropped(true, "https://app.quillomar.ai"),
            "page bridge: dropped 52 more calls with a missing or wrong key, the last from https://app.quillomar.ai");
  // The interval starts again with the counting line, so the next call is held back even though a
  // line was just due.
  EXPECT_EQ(log.dropped(false, origin), std::nullopt);
  now += 60s;
  // A long pause does not release a line for each interval that went by. There is one line,
  // counting the call held back before the pause and this one.
  EXPECT_EQ(log.dropped(false, origin),
            "page bridge: dropped 2 more calls with a missing or wrong key, the last from " + origin);
  now += 10s;
  // The call that triggers the line is counted too, so the smallest possible number is 1, for
  // which the wording changes to "call".
  EXPECT_EQ(log.dropped(false, origin),
            "page bridge: dropped 1 more call with a missing or wrong key, the last from " + origin);
}

TEST(KeyMismatchLines, AForgingPageCannotFloodStandardError) {
  auto context = config::build_context(commands::command_list()).value();
  auto desktop = testing::FakeDesktop::with_main_window();
  testing::FakePageObjects objects;
  auto now = std::chrono::steady_clock::time_point{};
  // The handler is null, and so are the deliver callbacks passed below, because a call dropped for
  // its key must reach neither of them. The clock is passed in here as well, so the interval can
  // be stepped over.
  PageBridge bridge(context, kKey, nullptr, desktop, objects, [&] { return now; });
  PageCall forged{"ffeeddccbbaa99887766554433221100", "check_online_status", "{}", {kLive}, {"main", "main", "doc1"}};
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 1000; ++i) bridge.receive(forged, nullptr);
  // Moves the clock one full interval on, after which the next forged call brings out the counting
  // line with what the loop left unreported.
  now += bridge::KeyMismatchLog::kInterval;
  bridge.receive(forged, nullptr);
  std::string errors = ::testing::internal::GetCapturedStderr();
  std::string expected;
  for (std::size_t i = 0; i < bridge::KeyMismatchLog::kLinesInFull; ++i) {
    expected += "page bridge: dropped a call with a wrong key from https://app.quillomar.ai\n";
  }
  // There are 1001 calls: 1000 from the loop and one after the interval. Those printed in full are
  // subtracted, and the last call is part of the remainder.
  expected += "page bridge: dropped " + std::to_string(1001 - bridge::KeyMismatchLog::kLinesInFull) +
              " more calls with a missing or wrong key, the last from https://app.quillomar.ai\n";
  EXPECT_EQ(errors, expected);
}

// Follows a menu through two announcements of a new document in the same web view. The first
// carries a wrong key and must leave the menu alone; the second carries the right one and must
// remove it.
TEST_F(Bridge, DocumentAnnouncementsNeedTheKeyAndReplaceTheWebViewsEarlierPages) {
  Answers made;
  announce({kLive});
  bridge.receive(call(kLive, "menu.create"), made.deliver());
  ASSERT_EQ(made.first(), (Answer{true, "1"}));
  ASSERT_TRUE(objects.menus.contains(1));

  // An announcement without the right key changes nothing and writes the line of a forged call.
  ::testing::internal::CaptureStderr();
  bridge.document_opened("ffeeddccbbaa99887766554433221100", {"main", "main", "doc2"}, {kLive});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "page bridge: dropped a call with a wrong key from https://app.quillomar.ai\n");
  EXPECT_TRUE(objects.menus.contains(1));

  bridge.document_opened(kKey.text(), {"main", "main", "doc2"}, {kLive});
  // The right key makes doc2 the shown document of the web view, and the objects made by doc1 are
  // freed with it.
  EXPECT_FALSE(objects.menus.contains(1));
  // The replaced document makes nothing new.
  Answers late;
  // The call still comes from doc1, which the bridge knows from its announcement. The access rules
  // therefore let it pass, and it is the page objects that turn it down, with a message that
  // differs from an access refusal.
  bridge.receive(call(kLive, "menu.create"), late.deliver());
  EXPECT_EQ(late.first(), (Answer{false, "menu.create: the page that made this call is no longer shown"}));
}

// Unlike a new document, closing the web view leaves no successor page. The tray icon has to go
// even so, or it would stay on the desktop with no page behind it.
TEST_F(Bridge, AWebViewWhosePageIsGoneLosesItsObjects) {
  Answers made;
  announce({kLive});
  bridge.receive(call(kLive, "tray.create"), made.deliver());
  ASSERT_EQ(made.first(), (Answer{true, "1"}));
  ASSERT_TRUE(objects.trays.contains(1));
  bridge.webview_closed("main");
  EXPECT_TRUE(objects.trays.empty());
}

TEST(BridgeKeyGenerate, GivesFreshHexadecimalKeys) {
  // Generating a key can fail, so it gives a result that has to be checked with ok() before
  // value() is read. The text is 32 digits, the same length as the fixed key of the other tests.
  auto first = bridge::BridgeKey::generate();
  auto second = bridge::BridgeKey::generate();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(std::regex_match(first.value().text(), std::regex("[0-9a-f]{32}")));
  EXPECT_NE(first.value().text(), second.value().text());
  EXPECT_TRUE(first.value().matches(first.value().text()));
  EXPECT_FALSE(first.value().matches(second.value().text()));
}

// ---------------------------------------------------------------- answers

TEST(CallResolverAnswers, OnlyTheFirstAnswerCounts) {
  // The inner block ends the resolver before the answers are counted. The count of one therefore
  // also proves that its destructor adds no rejection once an answer has been given.
  Answers answers;
  {
    CallResolver resolver("window.title", answers.deliver());
    resolver.resolve("\"a\"");
    resolver.reject("late");
    resolver.resolve("\"b\"");
  }
  EXPECT_EQ(answers.count(), 1u);
  EXPECT_EQ(answers.first(), (Answer{true, "\"a\""}));
}

TEST(CallResolverAnswers, ADroppedResolverRejectsTheCall) {
  // The resolver is destroyed at the closing brace without having been used. Its destructor then
  // sends the rejection, so a page is not left waiting when a handler loses or forgets a call.
  Answers answers;
  { CallResolver resolver("check_online_status", answers.deliver()); }
  EXPECT_EQ(answers.first(), (Answer{false, "Command check_online_status was dropped without an answer"}));
}

TEST(CallResolverAnswers, AnAnswerThatIsNotJsonBecomesARejection) {
  Answers answers;
  CallResolver resolver("x", answers.deliver());
  // The resolver checks the text before it passes it on. Text that does not parse is turned into a
  // rejection, so the page receives no resolved answer that it cannot read.
  resolver.resolve("{not json");
  EXPECT_EQ(answers.first(), (Answer{false, "Command x gave an answer that is not JSON"}));
}

struct NavigationCase {
  const char* name;
  // The address the web view shows at the time of the call, which is also the one the document is
  // announced with; the field after it is the address being loaded.
  const char* shown;
  const char* loading;
  const char* command;
  Answer expected;
};

void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.shown << " -> " << c.loading; }

class DuringNavigation : public Bridge, public ::testing::WithParamInterface<NavigationCase> {};

// While a page is being replaced, the call carries two addresses. The decision has to hold for
// both, because the bridge cannot tell from the addresses alone which of the two pages made the
// call.
TEST_P(DuringNavigation, CallsAreHeldToBothAddresses) {
  const NavigationCase& c = GetParam();
  Answers answers;
  announce({c.shown});
  PageCall both = call(c.shown, c.command);
  both.page_addresses.push_back(c.loading);
  bridge.receive(both, answers.deliver());
  EXPECT_EQ(answers.first(), c.expected);
}

// The order of the two addresses does not matter: going from outside to live and from live to
// outside are both refused. A subdomain page on its way to the live page may still read
// window.title, which both may do, but not run check_online_status. The unknown name gets "not
// found" because both addresses are local.
INSTANTIATE_TEST_SUITE_P(
    Table, DuringNavigation,
    ::testing::Values(
        NavigationCase{"outside_to_live", kOutside, kLive, "check_online_status", acl("check_online_status")},
        NavigationCase{"live_to_outside", kLive, kOutside, "check_online_status", acl("check_online_status")},
        NavigationCase{"live_to_offline", kLive, kOffline, "check_online_status", served("true")},
        NavigationCase{"platform_to_live_table", kSubdomain, kLive, "window.title", served("\"Quillomar\"")},
        NavigationCase{"platform_to_live_program", kSubdomain, kLive, "check_online_status",
                       acl("check_online_status")},
        NavigationCase{"live_to_unknown_name", kLive, kOffline, "open_settings", not_found("open_settings")}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- calls are held to their document

struct DocumentCase {
  const char* name;
  std::vector<std::string> announced;  // the addresses when the document announced itself
  std::vector<std::string> now;        // the addresses at the moment of the call
  const char* command;
  Answer expected;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class CallingDocument : public Bridge, public ::testing::WithParamInterface<DocumentCase> {};

// The call is judged by the announced addresses and the current ones together, so one address that
// does not allow the command is enough to refuse it. The blank address that call() puts in is
// replaced by the list of the row.
TEST_P(CallingDocument, IsHeldToItsAnnouncedAddressesAndTheCurrentOnes) {
  const DocumentCase& c = GetParam();
  announce(c.announced);
  PageCall late = call("", c.command);
  late.page_addresses.assign(c.now.begin(), c.now.end());
  Answers answers;
  bridge.receive(late, answers.deliver());
  EXPECT_EQ(answers.first(), c.expected);
}

// The last row shows that an empty announcement is not a free pass: with no announced address the
// call is refused, even though the current address is the live page. The row with two local
// addresses shows that several addresses are fine as long as all of them allow the command.
INSTANTIATE_TEST_SUITE_P(
    Table, CallingDocument,
    ::testing::Values(
        // An outside document whose last calls arrive when the web engine already names the
        // page it went back to: the calls keep their document's address.
        DocumentCase{"outside_document_after_going_back_to_live", {kOutside}, {kLive}, "check_online_status",
                     acl("check_online_status")},
        DocumentCase{"outside_document_table_command_after_going_back", {kOutside}, {kLive}, "window.title",
                     acl("window.title")},
        DocumentCase{"outside_document_while_going_back", {kOutside}, {kLive, kLive}, "window.title",
                     acl("window.title")},
        // A document that went back before its announcement was taken in is known by both.
        DocumentCase{"announced_while_its_own_way_back_was_under_way", {kLive, kOutside}, {kLive},
                     "check_online_status", acl("check_online_status")},
        DocumentCase{"platform_document_after_going_to_live", {kSubdomain}, {kLive}, "check_online_status",
                     acl("check_online_status")},
        DocumentCase{"platform_document_table_command_after_going_to_live", {kSubdomain}, {kLive}, "window.title",
                     served("\"Quillomar\"")},
        DocumentCase{"live_document_after_going_outside", {kLive}, {kOutside}, "window.title", acl("window.title")},
        DocumentCase{"live_document_live_now", {kLive}, {kLive}, "check_online_status", served("true")},
        DocumentCase{"announced_between_two_local_pages", {kLive, kOffline}, {kOffline}, "check_online_status",
                     served("true")},
        DocumentCase{"announced_without_an_address", {}, {kLive}, "check_online_status",
                     acl("check_online_status")}),
    [](const auto& info) { return info.param.name; });

// Another document in the same web view has been announced, and the call names the live address,
// yet neither helps. Even the unknown name gets the access refusal and not "not found", so the
// document check comes before the search for the command.
TEST_F(Bridge, ADocumentThatNeverAnnouncedItselfGetsNothing) {
  announce({kLive}, "main", "shown");
  for (const char* command : {"check_online_status", "window.title", "open_settings"}) {
    Answers answers;
    bridge.receive(call(kLive, command, "main", "unannounced"), answers.deliver());
    EXPECT_EQ(answers.first(), acl(command)) << command;
  }
}

TEST_F(Bridge, OnlyTheLatestDocumentsOfAWebViewAreRemembered) {
  // Makes its own Answers for each question, so an earlier answer cannot be mistaken for the
  // current one.
  const auto ask = [&](const std::string& doc) {
    Answers answers;
    bridge.receive(call(kLive, "check_online_status", "main", doc), answers.deliver());
    return answers.first();
  };
  // Fills the memory of the web view exactly to its limit, with doc0 as the oldest entry and doc1
  // next.
  for (std::size_t i = 0; i < bridge::DocumentAddresses::kPerWebview; ++i) announce({kLive}, "main", "doc" + std::to_string(i));
  // Shown again from the back-forward cache, the first document is the latest again.
  announce({kLive}, "main", "doc0");
  // One more than the limit pushes out the oldest entry. Since doc0 was announced again just
  // before, the oldest is now doc1; if announcing again did not renew an entry, doc0 would be lost
  // instead.
  announce({kLive}, "main", "newest");
  EXPECT_EQ(ask("doc0"), served("true"));
  EXPECT_EQ(ask("doc1"), acl("check_online_status"));
  EXPECT_EQ(ask("newest"), served("true"));
  // A web view whose page is gone forgets its documents.
  bridge.webview_closed("main");
  // The bridge drops the announced addresses together with the page, so the document would have to
  // announce itself again before its calls are served.
  EXPECT_EQ(ask("newest"), acl("check_online_status"));
}

TEST_F(Bridge, ArgumentsBeyondTheCapAreRefusedBeforeTheyAreRead) {
  std::vector<std::string> seen;
  // A second bridge with a handler that records the commands it is given, so the test can tell a
  // call refused early from one that was handled. It has its own list of documents, so the
  // document is announced to it directly and not through the fixture's helper.
  PageBridge recording(context, kKey,
                       [&](shell::Invoke invoke) {
                         seen.push_back(invoke.command);
                         invoke.resolver->resolve("true");
                         return true;
                       },
                       desktop, objects);
  recording.document_opened(kKey.text(), {"main", "main", "doc1"}, {kLive});
  const auto ask = [&](const char* command, std::string arguments) {
    PageCall sized = call(kLive, command);
    sized.arguments_json = std::move(arguments);
    Answers answers;
    recording.receive(sized, answers.deliver());
    return answers.first();
  };
  // The cap counts the JSON text as it arrives, white space included.
  const std::string at_cap = "{}" + std::string(PageBridge::kMaxArgumentBytes - 2, ' ');
  EXPECT_EQ(ask("echo", at_cap), served("true"));
  // At the cap the arguments are still parsed, as the complaint about the missing "paths" shows.
  // With one byte more, the message speaks of the size instead.
  EXPECT_EQ(ask("path.join", at_cap), refused("path.join: \"paths\" is missing"));
  EXPECT_EQ(ask("echo", at_cap + " "), refused("Command echo refused: its arguments are larger than 8388608 bytes"));
  EXPECT_EQ(ask("path.join", at_cap + " "),
            refused("Command path.join refused: its arguments are larger than 8388608 bytes"));
  // The handler saw one call: the echo at the cap. The echo beyond it was refused earlier, and
  // path.join does not go through this handler at either size.
  EXPECT_EQ(seen, std::vector<std::string>{"echo"});
}

TEST_F(Bridge, ProgramCallsGoToTheHandlerWithTheirArguments) {
  std::vector<std::string> seen;
  PageBridge recording(context, kKey,
                       [&](shell::Invoke invoke) {
                         // Recording happens before the handler decides, so the list also shows
                         // calls that it turns down.
                         seen.push_back(invoke.command + " " + invoke.arguments_json);
                         // Returning false without using the resolver tells the bridge that the
                         // handler does not know the command, and the bridge then sends the "not
                         // found" answer itself.
                         if (invoke.command != "echo") return false;
                         invoke.resolver->resolve(invoke.arguments_json);
                         return true;
                       },
                       desktop, objects);
  Answers echoed, unknown;
  recording.document_opened(kKey.text(), {"main", "main", "doc1"}, {kLive});
  PageCall echo = call(kLive, "echo");
  echo.arguments_json = R"({"a":[1,2]})";
  recording.receive(echo, echoed.deliver());
  recording.receive(call(kLive, "other"), unknown.deliver());
  EXPECT_EQ(echoed.first(), (Answer{true, R"({"a":[1,2]})"}));
  EXPECT_EQ(unknown.first(), (Answer{false, "Command other not found"}));
  // The arguments arrive as the same JSON text the page sent. The second call did not set any, so
  // it carries the "{}" that call() fills in.
  EXPECT_EQ(seen, (std::vector<std::string>{R"(echo {"a":[1,2]})", "other {}"}));
}

}  // namespace
}  // namespace quillomar::commands
