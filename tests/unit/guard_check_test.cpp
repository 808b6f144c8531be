// SPDX-License-Identifier: MIT
#include "single_instance/guard_check.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include "config/settings.h"
#include "single_instance/guard_address.h"
#include "support/loopback.h"

namespace quillomar::single_instance {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::bind_loopback;
using testing::free_loopback_port;
using testing::loopback_address;

struct AddressRow {
  const char* name;
  const char* text;
  bool valid;
  std::uint16_t port;
};

void PrintTo(const AddressRow& row, std::ostream* out) { *out << row.name; }

class GuardAddress : public ::testing::TestWithParam<AddressRow> {};

TEST_P(GuardAddress, ParsesOnlyLiteralIpv4WithAPort) {
  auto parsed = parse_guard_address(GetParam().text);
  ASSERT_EQ(parsed.has_value(), GetParam().valid);
  if (!parsed) return;
  EXPECT_EQ(parsed->sin_family, AF_INET);
  EXPECT_EQ(ntohs(parsed->sin_port), GetParam().port);
  EXPECT_EQ(ntohl(parsed->sin_addr.s_addr), INADDR_LOOPBACK);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GuardAddress,
    ::testing::Values(AddressRow{"BuiltIn", config::kInstanceGuardAddress.data(), true, 45981},
                      AddressRow{"HighestPort", "127.0.0.1:65535", true, 65535},
                      AddressRow{"NoPort", "127.0.0.1", false, 0},
                      AddressRow{"EmptyPort", "127.0.0.1:", false, 0},
                      AddressRow{"PortZero", "127.0.0.1:0", false, 0},
                      AddressRow{"PortTooLarge", "127.0.0.1:65536", false, 0},
                      AddressRow{"PortWithSign", "127.0.0.1:+45981", false, 0},
                      AddressRow{"PortWithTail", "127.0.0.1:45981x", false, 0},
                      AddressRow{"HostName", "localhost:45981", false, 0},
                      AddressRow{"Empty", "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the check and answers how long it took to return.
std::chrono::milliseconds time_check(const std::string& address) {
  auto start = Clock::now();
  guard_check(address);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(GuardCheck, ReturnsAtOnceWhenNothingListens) {
  EXPECT_LT(time_check(loopback_address(free_loopback_port())), 200ms);
}

TEST(GuardCheck, ReturnsAtOnceWhenThePortIsBoundButNotListening) {
  std::uint16_t port = free_loopback_port();
  auto bound = bind_loopback(port, std::nullopt);
  ASSERT_TRUE(bound);
  EXPECT_LT(time_check(loopback_address(port)), 200ms);
}

TEST(GuardCheck, ReturnsWhenTheAddressIsMalformed) {
  EXPECT_LT(time_check("localhost:45981"), 200ms);
  EXPECT_LT(time_check("127.0.0.1"), 200ms);
}

TEST(GuardCheck, GivesUpAfterItsLimitWhenConnectionsAreNotAnswered) {
  // A listener whose one queue slot is taken and that never accepts: further SYNs are dropped.
  std::uint16_t port = free_loopback_port();
  auto listening = bind_loopback(port, 0);
  ASSERT_TRUE(listening);
  auto filler = testing::connect_loopback(port);
  ASSERT_TRUE(filler);
  auto took = time_check(loopback_address(port));
  EXPECT_GE(took, config::kGuardConnectTimeout - 10ms);
  EXPECT_LT(took, config::kGuardConnectTimeout + 700ms);
}

TEST(GuardCheck, SendsTheWakeUpAndEndsTheProcessWithStatusZero) {
  std::uint16_t port = free_loopback_port();
  auto listening = bind_loopback(port, 8);
  ASSERT_TRUE(listening);
  // In a child process: the check connects to this process's listener and exits silently.
  EXPECT_EXIT(guard_check(loopback_address(port)), ::testing::ExitedWithCode(0), "^$");
  auto connection = testing::accept_within(listening.get(), 2000ms);
  ASSERT_TRUE(connection);
  EXPECT_EQ(testing::read_until_closed(connection.get(), 2000ms), "SHOW\n");
}

}  // namespace
}  // namespace quillomar::single_instance
