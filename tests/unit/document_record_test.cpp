// SPDX-License-Identifier: MIT
#include "documents/document_record.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "commands/command_registry.h"
#include "documents/user_activation.h"

namespace quillomar::documents {
namespace {

using std::chrono::milliseconds;

// Replays scripted events against a DocumentRecord and checks which document it believes is shown,
// whether a press in that document still counts, and what the clipboard and download decisions
// make of both. Each test starts with a fresh record, feeds it commits, address changes and the
// two halves of a press, then asks at a chosen time. A press counts only when input_delivered is
// followed by pressed_in_document with no commit in between. The table tests describe such scripts
// as rows of steps, which run() turns into calls in list order. The context built here is shared
// by the records and built once.
const config::Context& context() {
  static const config::Context built = config::build_context(commands::command_list()).value();
  return built;
}

constexpr char kLive[] = "https://app.quillomar.ai/chat";
constexpr char kLiveOther[] = "https://app.quillomar.ai/settings#profile";
constexpr char kOtherPlatformHost[] = "https://other.quillomar.ai/";
constexpr char kIdentityProvider[] = "https://login.identity.example/authorize";
constexpr char kLocal[] = "quill://localhost/index.html#/chat";

// Times are plain offsets from the clock's zero point, so lifetimes of seconds are checked without
// sleeping.
Time at(int ms) { return Time{} + milliseconds(ms); }

// One thing that happens to a view, at a time in milliseconds.
struct Step {
  enum Kind { kCommit, kCommitDuringNavigation, kAddress, kInput, kNote, kGone, kTake } kind;
  const char* address = nullptr;  // kCommit, kAddress; kCommitDuringNavigation: the shown one
  // Reaches the record only for kInput, kNote and kTake. For a commit, an address change or kGone,
  // run() ignores it, and the position in the list alone decides what came first.
  int ms = 0;
};

Step commit(const char* address, int ms = 0) { return {Step::kCommit, address, ms}; }
Step address(const char* address, int ms = 0) { return {Step::kAddress, address, ms}; }
// The desktop delivers a press to the view, and the shown document notes it note_delay later.
std::vector<Step> press(int ms, int note_delay = 20) {
  // press(100) gives an input at 100 and its note at 120. Rows that need only one half, or
  // something between the halves, spell out the steps themselves.
  return {{Step::kInput, nullptr, ms}, {Step::kNote, nullptr, ms + note_delay}};
}

struct Row {
  const char* name;
  // Nested so that the list returned by press() can stand beside hand-written steps without being
  // joined to them.
  std::vector<std::vector<Step>> steps;  // groups, run in order
  int asked_at;                          // when pressed_within is asked
  bool platform;
  bool pressed;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void run(DocumentRecord& record, const std::vector<std::vector<Step>>& groups) {
  for (const auto& group : groups) {
    for (const Step& step : group) {
      switch (step.kind) {
        case Step::kCommit: record.committed({config::PageAddress(step.address)}); break;
        case Step::kCommitDuringNavigation:
          // Two addresses are handed over in one commit, with the platform's first. The rows
          // expect a platform document only if the second is the platform's too: kLiveOther
          // passes, kIdentityProvider does not.
          record.committed({config::PageAddress(kLive), config::PageAddress(step.address)});
          break;
        case Step::kAddress: record.address_changed(config::PageAddress(step.address)); break;
        case Step::kInput: record.input_delivered(at(step.ms)); break;
        case Step::kNote: record.pressed_in_document(at(step.ms)); break;
        case Step::kGone: record.gone(); break;
        // The result is dropped because the rows look only at what is left: a press taken at 150
        // no longer counts at 200.
        case Step::kTake: record.take_press(at(step.ms)); break;
      }
    }
  }
}

class RecordTable : public ::testing::TestWithParam<Row> {};

TEST_P(RecordTable, KnowsTheDocumentAndWhetherTheUserPressedInIt) {
  DocumentRecord record(context());
  run(record, GetParam().steps);
  EXPECT_EQ(record.document().platform, GetParam().platform);
  // Asked after the whole script has run, so asked_at may also lie before a press: one made at
  // 1000 does not count when asked about at 500.
  EXPECT_EQ(record.pressed_within(at(GetParam().asked_at)), GetParam().pressed);
}

// The limits are inclusive. A press at 100 still counts at 5100 and has ended at 5101; a note
// exactly kPressNoteDelay after its input is accepted, one millisecond more is not. The lifetime
// starts at the input: with the input at 100 and the note at 1100, the press is over at 5101,
// though the note is then only 4001 old. Row names become part of the test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordTable,
    ::testing::Values(
        Row{"NothingCommittedYet", {press(100)}, 200, false, false},
        Row{"PlatformDocumentWithoutPress", {{commit(kLive)}}, 200, true, false},
        Row{"PressInThePlatformDocument", {{commit(kLive)}, press(100)}, 200, true, true},
        Row{"PressInTheApplicationsOwnPage", {{commit(kLocal)}, press(100)}, 200, true, true},
        Row{"PressOfAnotherPlatformHost", {{commit(kOtherPlatformHost)}, press(100)}, 200, true, true},
        Row{"PressLastsItsLifetime", {{commit(kLive)}, press(100)}, 100 + 5000, true, true},
        Row{"PressEndsAfterItsLifetime", {{commit(kLive)}, press(100)}, 100 + 5001, true, false},
        Row{"PressAskedAboutBeforeItCame", {{commit(kLive)}, press(1000)}, 500, true, false},
        Row{"PressInAnotherSitesDocument", {{commit(kIdentityProvider)}, press(100)}, 200, false, false},
        // A script's or a remote debugger's input reaches the document, not the desktop's queue.
        Row{"NoteWithoutADeliveredPress", {{commit(kLive), {Step::kNote, nullptr, 100}}}, 200, true, false},
        Row{"NoteLongAfterTheDeliveredPress", {{commit(kLive)}, press(100, int(kPressNoteDelay.count()) + 1)}, 2200, true, false},
        Row{"NoteAtTheEndOfItsDelay", {{commit(kLive)}, press(100, int(kPressNoteDelay.count()))}, 2200, true, true},
        Row{"LifetimeRunsFromThePressNotFromItsNote", {{commit(kLive)}, press(100, 1000)}, 100 + 5001, true, false},
        // The desktop's press went into a frame of another document: the shown one never notes it.
        Row{"PressThatTheDocumentNeverNoted", {{commit(kLive), {Step::kInput, nullptr, 100}}}, 200, true, false},
        Row{"OnePressNotedTwiceCountsOnce",
            {{commit(kLive)}, press(100), {{Step::kTake, nullptr, 150}, {Step::kNote, nullptr, 160}}}, 200, true, false},
        Row{"PressUsedUp", {{commit(kLive)}, press(100), {{Step::kTake, nullptr, 150}}}, 200, true, false},
        Row{"PressBeforeTheCommitIsForgotten", {{commit(kLive)}, press(100), {commit(kLive, 150)}}, 200, true, false},
        Row{"DeliveredBeforeTheCommitNotedAfter",
            {{commit(kLive), {Step::kInput, nullptr, 100}, commit(kLive), {Step::kNote, nullptr, 120}}}, 200, true,
            false},
        Row{"SameOriginAddressKeepsThePress", {{commit(kLive)}, press(100), {address(kLiveOther, 150)}}, 200, true,
            true},
        Row{"OtherOriginAddressEndsTheDocument",
            {{commit(kLive)}, press(100), {address(kIdentityProvider, 150)}}, 200, false, false},
        Row{"BackOnThePlatformAddressBeforeItsCommit",
            {{commit(kLive), address(kIdentityProvider), address(kLive)}, press(100)}, 200, false, false},
        Row{"ReturnFromTheIdentityProvider",
            {{commit(kLive), address(kIdentityProvider), commit(kIdentityProvider), address(kLive), commit(kLive)},
             press(100)},
            200, true, true},
        Row{"CommitWhileANavigationElsewhereStarts", {{{Step::kCommitDuringNavigation, kIdentityProvider, 0}}, press(100)},
            200, false, false},
        Row{"CommitWithBothAddressesOfThePlatform", {{{Step::kCommitDuringNavigation, kLiveOther, 0}}, press(100)}, 200,
            true, true},
        Row{"PageGone", {{commit(kLive)}, press(100), {{Step::kGone}}}, 200, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentRecord, TellsItsListenerOfEveryChangeOfDocument) {
  DocumentRecord record(context());
  std::vector<Document> seen;
  // Each Document is copied into the list, so later changes of the record cannot alter what was
  // seen.
  record.set_listener([&seen](const Document& d) { seen.push_back(d); });
  record.committed({config::PageAddress(kLive)});
  record.address_changed(config::PageAddress(kLiveOther));       // same document
  record.address_changed(config::PageAddress(kIdentityProvider));  // leaves it
  record.address_changed(config::PageAddress(kIdentityProvider));  // nothing new
  record.committed({config::PageAddress(kIdentityProvider)});
  record.committed({config::PageAddress(kLive)});
  // Six events give four calls: the same-origin address and the repeated foreign address stay
  // silent. The assertion stops the test here on a mismatch, before the indexing below could run
  // past the end.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].platform);
  // Serial 0 marks the gap after the address has left the document and before the next commit.
  EXPECT_EQ(seen[1].serial, 0u);
  EXPECT_FALSE(seen[1].platform);
  EXPECT_FALSE(seen[2].platform);
  EXPECT_TRUE(seen[3].platform);
  // Serials grow from commit to commit. The 0 of the gap, seen[1], is left out of this ordering.
  EXPECT_LT(seen[0].serial, seen[2].serial);
  EXPECT_LT(seen[2].serial, seen[3].serial);
}

struct ClipboardRow {
  const char* name;
  bool visible, focused, pressed;
  bool allowed;
};
void PrintTo(const ClipboardRow& row, std::ostream* out) { *out << row.name; }
class ClipboardTable : public ::testing::TestWithParam<ClipboardRow> {};

TEST_P(ClipboardTable, NeedsAVisibleFocusedWindowAndAPress) {
  DocumentRecord record(context());
  record.committed({config::PageAddress(kLive)});
  // Both halves are sent, 10 ms apart; without them the record holds a platform document that
  // nobody pressed in.
  if (GetParam().pressed) {
    record.input_delivered(at(100));
    record.pressed_in_document(at(110));
  }
  const WindowState window{GetParam().visible, GetParam().focused};
  // Asking leaves the press in place, unlike decide_download, which uses it up.
  EXPECT_EQ(may_use_clipboard(record, window, at(200)), GetParam().allowed);
  // A copy button pressed once copies as often as its page asks within the press's lifetime.
  EXPECT_EQ(may_use_clipboard(record, window, at(300)), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Rows, ClipboardTable,
                         ::testing::Values(ClipboardRow{"PressedInAFocusedWindow", true, true, true, true},
                                           ClipboardRow{"WithoutAPress", true, true, false, false},
                                           ClipboardRow{"WindowInTheTray", false, false, true, false},
                                           ClipboardRow{"WindowNotFocused", true, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A download consumes the press that allowed it, so one press cannot start a series of saved
// files. Without a usable press the answer is kAsk, not a refusal.
TEST(DecideDownload, SavesOnePerPressOfThePlatformDocumentAndAsksOtherwise) {
  DocumentRecord record(context());
  record.committed({config::PageAddress(kLive)});
  EXPECT_EQ(decide_download(record, at(50)), DownloadStart::kAsk);
  record.input_delivered(at(100));
  record.pressed_in_document(at(110));
  EXPECT_EQ(decide_download(record, at(200)), DownloadStart::kSave);
  // The press is only 110 ms old here, well within its lifetime; it fails because the download at
  // 200 has taken it.
  EXPECT_EQ(decide_download(record, at(210)), DownloadStart::kAsk);

  // The same pair of press events now lands in a document that is not the platform's, so even a
  // fresh press leads to kAsk.
  record.committed({config::PageAddress(kIdentityProvider)});
  record.input_delivered(at(300));
  record.pressed_in_document(at(310));
  EXPECT_EQ(decide_download(record, at(320)), DownloadStart::kAsk);
}

}  // namespace
}  // namespace quillomar::documents
