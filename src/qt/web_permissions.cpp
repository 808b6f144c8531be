// SPDX-License-Identifier: MIT
#include "qt/web_permissions.h"

#include <QPointer>
#include <QShortcut>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif
#include <QWidget>
#include <optional>

#include "qt/document_watch.h"
#include "qt/page_address.h"

namespace quillomar::shell::qt {
namespace {

using permissions::Feature;

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// Qt 6.8 asks through permission objects. The clipboard comes here only for pages whose settings
// leave it off (follow_page_settings), and local fonts are not offered to pages: both denied.
std::optional<Feature> feature_of(QWebEnginePermission::PermissionType type) {
  using Type = QWebEnginePermission::PermissionType;
  switch (type) {
    case Type::Notifications:
      return Feature::Notifications;
    case Type::Geolocation:
      return Feature::Geolocation;
    case Type::MediaAudioCapture:
      return Feature::Microphone;
    case Type::MediaVideoCapture:
      return Feature::Camera;
    case Type::MediaAudioVideoCapture:
      return Feature::MicrophoneAndCamera;
    case Type::MouseLock:
      return Feature::PointerLock;
    case Type::DesktopVideoCapture:
    case Type::DesktopAudioVideoCapture:
      return Feature::ScreenCapture;
    case Type::ClipboardReadWrite:
    case Type::LocalFontsAccess:
    case Type::Unsupported:
      return std::nullopt;
  }
  return std::nullopt;
}
#else
std::optional<Feature> feature_of(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::Notifications:
      return Feature::Notifications;
    case QWebEnginePage::Geolocation:
      return Feature::Geolocation;
    case QWebEnginePage::MediaAudioCapture:
      return Feature::Microphone;
    case QWebEnginePage::MediaVideoCapture:
      return Feature::Camera;
    case QWebEnginePage::MediaAudioVideoCapture:
      return Feature::MicrophoneAndCamera;
    case QWebEnginePage::MouseLock:
      return Feature::PointerLock;
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
      return Feature::ScreenCapture;
  }
  return std::nullopt;
}
#endif

// Full screen follows the page shown. A page without full-screen support has its requests
// rejected by the engine at once; one refused by the embedder instead would wait for an answer
// forever. Script access to the clipboard stays off in the engine: its switch holds for every
// frame of the view and lands only after a navigation has started, so platform documents reach
// the clipboard through the page bridge instead (BridgeEndpoint), which knows which document asks.
// The user's own copy and paste (keys, the right-click menu) work in every page regardless.
void follow_page_settings(QWebEnginePage* page, const config::Context& context) {
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  auto apply = [page, &context](const QUrl& url) {
    const bool allowed = permissions::is_application_or_platform_page(page_address(url), context);
    page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, allowed);
  };
  apply(page->url());
  QObject::connect(page, &QWebEnginePage::urlChanged, page, apply);
}

// The window goes full screen for the page and comes back to the state it had before.
class FullScreen : public QObject {
 public:
  explicit FullScreen(QWebEnginePage* page) : QObject(page), page_(page) {
    connect(page, &QWebEnginePage::fullScreenRequested, this, &FullScreen::on_request);
  }

 private:
  QWidget* window() const {
    auto* view = qobject_cast<QWidget*>(page_->parent());
    return view ? view->window() : nullptr;
  }

  void on_request(QWebEngineFullScreenRequest request) {
    // Only pages allowed full screen get here (follow_page_settings), which follows the address;
    // the document that asks must be a platform document as well (a request of the document
    // before, as the address moved ahead to a new navigation, is refused). Leaving full screen is
    // always granted.
    QWidget* target = window();
    const DocumentWatch* documents = DocumentWatch::of(page_);
    if (!target || (request.toggleOn() && (!documents || !documents->record().document().platform))) {
      request.reject();
      return;
    }
    request.accept();
    if (request.toggleOn()) {
      if (!target->isFullScreen()) before_ = target->windowState();
      target->setWindowState((before_ & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
      // The page does not see Escape as a way out; the window does.
      if (!escape_) {
        escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), target);
        connect(escape_, &QShortcut::activated, this,
                [this] { page_->triggerAction(QWebEnginePage::ExitFullScreen); });
      }
      escape_->setEnabled(true);
    } else {
      if (escape_) escape_->setEnabled(false);
      target->setWindowState(before_ & ~Qt::WindowFullScreen);
    }
  }

  QWebEnginePage* page_;
  Qt::WindowStates before_ = Qt::WindowNoState;
  QPointer<QShortcut> escape_;
};

}  // namespace

void apply_permissions(QWebEnginePage* page, permissions::PermissionRequests& requests,
                       const config::Context& context) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QObject::connect(page, &QWebEnginePage::permissionRequested, page,
                   [page, &requests](QWebEnginePermission permission) {
                     const auto feature = feature_of(permission.permissionType());
                     if (!feature) {
                       permission.deny();
                       return;
                     }
                     // The page may be gone by the time the user answers.
                     QPointer<QWebEnginePage> target = page;
                     requests.request(page_address(permission.origin()), *feature, [target, permission](bool granted) {
                       if (!target) return;
                       granted ? permission.grant() : permission.deny();
                     });
                   });
#else
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [page, &requests](const QUrl& origin, QWebEnginePage::Feature qt_feature) {
                     const auto feature = feature_of(qt_feature);
                     if (!feature) {
                       page->setFeaturePermission(origin, qt_feature, QWebEnginePage::PermissionDeniedByUser);
                       return;
                     }
                     // The page may be gone by the time the user answers.
                     QPointer<QWebEnginePage> target = page;
                     requests.request(page_address(origin), *feature, [target, origin, qt_feature](bool granted) {
                       if (!target) return;
                       target->setFeaturePermission(origin, qt_feature,
                                                    granted ? QWebEnginePage::PermissionGrantedByUser
                                                            : QWebEnginePage::PermissionDeniedByUser);
                     });
                   });
#endif
  follow_page_settings(page, context);
  new FullScreen(page);
}

}  // namespace quillomar::shell::qt
