// SPDX-License-Identifier: MIT
#include "permissions/permission_policy.h"

#include <gtest/gtest.h>

#include <array>

#include "commands/command_registry.h"

namespace quillomar::permissions {
namespace {

// This order is the column order of each Decisions table below, so moving an entry means moving
// its column in the tables. Adding one enlarges Decisions, and a table left with too few values
// still compiles, with the rest filled by the enumerator of value zero.
constexpr std::array kFeatures = {
    Feature::Notifications, Feature::Clipboard,     Feature::Microphone,  Feature::Camera,
    Feature::MicrophoneAndCamera, Feature::ScreenCapture, Feature::Geolocation, Feature::PointerLock,
};
using Decisions = std::array<Decision, kFeatures.size()>;

constexpr Decision G = Decision::Grant, D = Decision::Deny, A = Decision::Ask;
// Read against kFeatures: notifications and clipboard are granted, the two devices, their
// combination and screen capture are asked for, geolocation and pointer lock are denied.
constexpr Decisions kPlatform = {G, G, A, A, A, A, D, D};
// Deny and not Ask, so a page of a foreign origin cannot even raise a question.
constexpr Decisions kNobody = {D, D, D, D, D, D, D, D};

// Built on the first call from the real command list and then shared. Being static, it outlives
// the policies and fixtures that are constructed from it.
const config::Context& context() {
  static const config::Context built = config::build_context(commands::command_list()).value();
  return built;
}

struct OriginRow {
  const char* name;
  const char* origin;
  Decisions expected;  // in the order of kFeatures
};

void PrintTo(const OriginRow& row, std::ostream* out) { *out << row.name; }

class PolicyTable : public ::testing::TestWithParam<OriginRow> {};

// Each row gets a new policy with no remembered answers, so features that depend on the user show
// up as Ask.
TEST_P(PolicyTable, DecidesEachFeatureByTheOriginClass) {
  const PermissionPolicy policy(context());
  for (size_t i = 0; i < kFeatures.size(); ++i) {
    // The number in the message is the index into kFeatures: "feature 4" is MicrophoneAndCamera. A
    // mismatch does not stop the loop, so one run reports each wrong column.
    EXPECT_EQ(policy.decide(GetParam().origin, kFeatures[i]), GetParam().expected[i]) << "feature " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PolicyTable,
    ::testing::Values(
        // Pages of the platform and of the application.
        OriginRow{"LiveOrigin", "https://app.quillomar.ai/", kPlatform},
        OriginRow{"LiveOriginWithoutSlash", "https://app.quillomar.ai", kPlatform},
        OriginRow{"LivePage", "https://app.quillomar.ai/chat?x=1#y", kPlatform},
        OriginRow{"LiveOriginExplicitPort", "https://app.quillomar.ai:443/", kPlatform},
        OriginRow{"HostInCapitals", "https://APP.Quillomar.AI/", kPlatform},
        OriginRow{"OtherHostOfTheDomain", "https://other.quillomar.ai/", kPlatform},
        OriginRow{"TheDomainItself", "https://quillomar.ai/", kPlatform},
        OriginRow{"LocalPage", "quill://localhost/index.html#/chat", kPlatform},
        OriginRow{"LocalOrigin", "quill://localhost", kPlatform},
        // Lookalikes and everything else.
        OriginRow{"DomainAsPrefixOfAnother", "https://quillomar.ai.evil.example/", kNobody},
        OriginRow{"SubdomainAsPrefixOfAnother", "https://app.quillomar.ai.evil.example/", kNobody},
        OriginRow{"DomainAsSuffixOfAName", "https://evilquillomar.ai/", kNobody},
        OriginRow{"PlainHttp", "http://app.quillomar.ai/", kNobody},
        OriginRow{"OtherPortOfTheLiveHost", "https://app.quillomar.ai:8443/", kNobody},
        OriginRow{"OtherPortOfTheDomain", "https://quillomar.ai:444/", kNobody},
        OriginRow{"UserInfoBeforeALookalike", "https://app.quillomar.ai@evil.example/", kNobody},
        OriginRow{"OutsidePage", "https://outside.example/", kNobody},
        OriginRow{"WebSocketOfTheLiveHost", "wss://app.quillomar.ai/", kNobody},
        OriginRow{"File", "file:///etc/passwd", kNobody},
        OriginRow{"Blank", "about:blank", kNobody},
        OriginRow{"Data", "data:text/html,hello", kNobody},
        OriginRow{"Opaque", "null", kNobody},
        OriginRow{"Empty", "", kNobody}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's answer holds for its origin and feature, for the rest of the run.
class Remembered : public ::testing::Test {
 protected:
  // gtest constructs the fixture anew for each test, so answers remembered in one test do not
  // reach the next.
  PermissionPolicy policy{context()};
};

// An answer is kept per pair of origin and feature. Path, explicit default port and capitals in
// the host do not matter, so an answer given on /chat also holds on /other. Answers for microphone
// and camera do not combine: the request for both is a feature of its own and is still asked.
TEST_F(Remembered, AnAnswerHoldsForItsOriginAndFeatureOnly) {
  policy.remember("https://app.quillomar.ai/chat", Feature::Microphone, true);
  policy.remember("https://app.quillomar.ai/", Feature::Camera, false);

  // The same origin, however it is written.
  EXPECT_EQ(policy.decide("https://app.quillomar.ai/", Feature::Microphone), Decision::Grant);
  EXPECT_EQ(policy.decide("https://app.quillomar.ai:443/other", Feature::Microphone), Decision::Grant);
  EXPECT_EQ(policy.decide("https://APP.quillomar.ai", Feature::Camera), Decision::Deny);
  // Other features and other origins are still asked.
  EXPECT_EQ(policy.decide("https://app.quillomar.ai/", Feature::MicrophoneAndCamera), Decision::Ask);
  EXPECT_EQ(policy.decide("https://app.quillomar.ai/", Feature::ScreenCapture), Decision::Ask);
  EXPECT_EQ(policy.decide("https://other.quillomar.ai/", Feature::Microphone), Decision::Ask);
  // Local pages get the same decisions as the live host, but they are a separate origin and do not
  // share its answers.
  EXPECT_EQ(policy.decide("quill://localhost/index.html", Feature::Microphone), Decision::Ask);
}

TEST_F(Remembered, ALaterAnswerReplacesTheEarlierOne) {
  policy.remember("https://app.quillomar.ai/", Feature::Microphone, false);
  policy.remember("https://app.quillomar.ai/", Feature::Microphone, true);
  EXPECT_EQ(policy.decide("https://app.quillomar.ai/", Feature::Microphone), Decision::Grant);
}

// A remembered answer takes effect only where the decision would otherwise be Ask. It neither
// opens what is denied, by feature or by origin, nor closes what is granted, as the refused
// notifications show.
TEST_F(Remembered, AnswersCannotWidenWhatIsNeverAsked) {
  policy.remember("https://app.quillomar.ai/", Feature::Geolocation, true);
  policy.remember("https://app.quillomar.ai/", Feature::PointerLock, true);
  policy.remember("https://outside.example/", Feature::Microphone, true);
  policy.remember("http://app.quillomar.ai/", Feature::Camera, true);
  policy.remember("https://app.quillomar.ai/", Feature::Notifications, false);
  EXPECT_EQ(policy.decide("https://app.quillomar.ai/", Feature::Geolocation), Decision::Deny);
  EXPECT_EQ(policy.decide("https://app.quillomar.ai/", Feature::PointerLock), Decision::Deny);
  EXPECT_EQ(policy.decide("https://outside.example/", Feature::Microphone), Decision::Deny);
  EXPECT_EQ(policy.decide("http://app.quillomar.ai/", Feature::Camera), Decision::Deny);
  EXPECT_EQ(policy.decide("https://app.quillomar.ai/", Feature::Notifications), Decision::Grant);
}

TEST_F(Remembered, ANewRunAsksAgain) {
  policy.remember("https://app.quillomar.ai/", Feature::Microphone, true);
  // Answers live in the policy object and not in the context, so a second policy built from the
  // same context starts without them.
  const PermissionPolicy next_run(context());
  EXPECT_EQ(next_run.decide("https://app.quillomar.ai/", Feature::Microphone), Decision::Ask);
}

struct QuestionRow {
  const char* name;
  const char* origin;
  Feature feature;
  const char* text;  // nullptr: never asked
};

void PrintTo(const QuestionRow& row, std::ostream* out) { *out << row.name; }

class Question : public ::testing::TestWithParam<QuestionRow> {};

TEST_P(Question, NamesTheOriginAndTheDevice) {
  const auto text = question_text(GetParam().origin, GetParam().feature, context());
  if (!GetParam().text) {
    // The text is dereferenced only when the check fails, which is exactly when it holds a value.
    EXPECT_FALSE(text.has_value()) << *text;
  } else {
    // Compares the optional itself with the text. An empty optional is unequal to any text, so a
    // missing question fails the check without being dereferenced.
    EXPECT_EQ(text, GetParam().text);
  }
}

// The host is shown without scheme and path, and the port only when it is not the default. The row
// with port 8443 gets a text although the policy denies that origin, so a text alone does not mean
// that the question may be put; decide has to answer Ask first. Pages of the local scheme appear
// under the product name, since "localhost" would tell the user nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, Question,
    ::testing::Values(
        QuestionRow{"Microphone", "https://app.quillomar.ai/", Feature::Microphone,
                    "app.quillomar.ai wants to use your microphone"},
        QuestionRow{"Camera", "https://app.quillomar.ai/", Feature::Camera, "app.quillomar.ai wants to use your camera"},
        QuestionRow{"Both", "https://other.quillomar.ai/", Feature::MicrophoneAndCamera,
                    "other.quillomar.ai wants to use your microphone and camera"},
        QuestionRow{"Screen", "https://quillomar.ai/", Feature::ScreenCapture, "quillomar.ai wants to share your screen"},
        QuestionRow{"DefaultPortNotShown", "https://app.quillomar.ai:443/", Feature::Camera,
                    "app.quillomar.ai wants to use your camera"},
        QuestionRow{"OtherPortShown", "https://app.quillomar.ai:8443/", Feature::Camera,
                    "app.quillomar.ai:8443 wants to use your camera"},
        QuestionRow{"OwnPagesByProductName", "quill://localhost/index.html", Feature::Microphone,
                    "Quillomar wants to use your microphone"},
        QuestionRow{"NotificationsNeverAsked", "https://app.quillomar.ai/", Feature::Notifications, nullptr},
        QuestionRow{"GeolocationNeverAsked", "https://app.quillomar.ai/", Feature::Geolocation, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::permissions
