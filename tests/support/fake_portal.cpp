// SPDX-License-Identifier: MIT
#include "support/fake_portal.h"

#include <utility>

namespace quillomar::testing {
namespace {

// Plays the settings portal on a test's bus. BusService hands each call to the constructor's
// handler, which counts it and either answers at once or keeps it in held_. Kept calls get
// whatever answer is set when answer_held runs, and change sends a signal without touching the
// stored answer.
constexpr char kName[] = "org.freedesktop.portal.Desktop";
constexpr char kInterface[] = "org.freedesktop.portal.Settings";
constexpr char kXml[] = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>)";

}  // namespace

FakeSettingsPortal::FakeSettingsPortal(const std::string& address, bool own_now)
    : service_(address, "/org/freedesktop/portal/desktop", kXml,
               [this](const std::string&, GVariant*, GDBusMethodInvocation* invocation) {
                 ++reads_;
                 if (hold_) {
                   held_.push_back(invocation);
                 } else {
                   answer(invocation);
                 }
               }) {
  if (own_now) own();
}

// A kept invocation is released by the reply to it, so the calls still held are answered before
// they are lost.
FakeSettingsPortal::~FakeSettingsPortal() { answer_held(); }

void FakeSettingsPortal::own() { service_.own(kName); }
void FakeSettingsPortal::release() { service_.release(kName); }

void FakeSettingsPortal::answer_held() {
  // Taking the list out first leaves held_ empty, so no call is answered twice. hold_ stays as it
  // is, and later reads may be kept again.
  for (auto* invocation : std::exchange(held_, {})) answer(invocation);
}

void FakeSettingsPortal::answer(GDBusMethodInvocation* invocation) {
  if (!answer_) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  GVariant* value = g_variant_parse(G_VARIANT_TYPE_VARIANT, answer_->c_str(), nullptr, nullptr, nullptr);
  g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&value, 1));
  // The tuple took a reference of its own, so the one from the parse is dropped here.
  g_variant_unref(value);
}

void FakeSettingsPortal::change(const std::string& name_space, const std::string& key, const std::string& value_text) {
  GVariant* value = g_variant_parse(G_VARIANT_TYPE_VARIANT, value_text.c_str(), nullptr, nullptr, nullptr);
  // The "v" in the format boxes its argument again. Unpacking "<uint32 1>" to the plain number
  // first keeps the signal from carrying one variant too many.
  GVariant* inner = g_variant_get_variant(value);
  service_.emit(kInterface, "SettingChanged", g_variant_new("(ssv)", name_space.c_str(), key.c_str(), inner));
  g_variant_unref(inner);
  g_variant_unref(value);
}

}  // namespace quillomar::testing
