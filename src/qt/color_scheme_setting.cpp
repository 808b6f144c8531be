// SPDX-License-Identifier: MIT
#include "qt/color_scheme_setting.h"

#include <QWebEnginePage>
#include <utility>

#include "qt/main_window.h"
#include "qt/page_color_scheme.h"

namespace quillomar::shell::qt {
namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

}  // namespace

DesktopColorScheme::DesktopColorScheme(std::chrono::milliseconds read_limit, QObject* parent)
    : QObject(parent), read_limit_(read_limit) {
  connecting_ = platform::connect_session_bus(read_limit, [this](base::Result<std::shared_ptr<platform::Bus>> bus) {
    platform::Pending done = std::move(connecting_);
    if (!bus) {
      settle();
      return;
    }
    portal_ = std::make_unique<appearance::PortalColorScheme>(
        bus.value(), read_limit_, appearance::ColorScheme::Light,
        [this](appearance::ColorScheme scheme) { changed(scheme); }, [this] { settle(); });
  });
}

DesktopColorScheme::~DesktopColorScheme() = default;

appearance::ColorScheme DesktopColorScheme::scheme() const {
  return portal_ ? portal_->current() : appearance::ColorScheme::Light;
}

void DesktopColorScheme::when_settled(std::function<void()> done) { settled_.add(std::move(done)); }

void DesktopColorScheme::settle() { settled_.happen(); }

void DesktopColorScheme::add_window(MainWindow* window) {
  windows_.emplace_back(window);
  window->set_background(page_background(scheme()));
}

void DesktopColorScheme::add_page(QWebEnginePage* page, appearance::ColorScheme engine_scheme) {
  auto* follower = new PageColorScheme(page, engine_scheme);
  pages_.emplace_back(follower);
  follower->apply(scheme());
}

void DesktopColorScheme::changed(appearance::ColorScheme scheme) {
  for (const auto& window : windows_) {
    if (window) window->set_background(page_background(scheme));
  }
  for (const auto& page : pages_) {
    if (page) page->apply(scheme);
  }
}

appearance::ColorScheme engine_page_scheme(appearance::ColorScheme scheme) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  (void)scheme;
  return appearance::ColorScheme::Light;
#else
  return scheme;
#endif
}

void apply_color_scheme(appearance::ColorScheme scheme) {
  const std::string flags = appearance::chromium_flags_for(qEnvironmentVariable(kFlagsVariable).toStdString(), scheme);
  qputenv(kFlagsVariable, QByteArray::fromStdString(flags));
}

}  // namespace quillomar::shell::qt
