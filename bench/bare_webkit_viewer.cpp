// SPDX-License-Identifier: MIT
// The WebKit engine's floor of the start-up benchmark: a GTK 4 application with one WebKit view on a
// persistent network session, loading the one address it is given, and nothing else.
//   bare_webkit_viewer URL
// Before GTK starts it reads the GL renderer through EGL and picks the rendering for the machine
// (rendering_choice.h; a GSK_RENDERER set in the environment stands and keeps WebKit's defaults too);
// it prints that choice on standard error as
//   bare-webkit-viewer rendering software|defaults (GL renderer: NAME|none) GSK_RENDERER=VALUE
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "rendering_choice.h"

namespace {

// The GL_RENDERER string of an OpenGL ES context on the default EGL display (the EGL library picks its
// platform from the environment, as GTK does: the X server of DISPLAY here), or nothing when no context
// can be made. Everything it makes is released before it returns.
std::optional<std::string> egl_renderer() {
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  std::optional<std::string> renderer;
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                      EGL_NONE};
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const EGLint surface_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, config_attributes, &config, 1, &configs) &&
      configs > 0) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
    if (context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
      if (auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = text;
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  }
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

struct Viewer {
  const char* url;
  quillomar::rendering::Choice choice;
  WebKitNetworkSession* session = nullptr;  // owned; outlives the view, which holds its own reference
};

void activate(GtkApplication* application, gpointer data) {
  auto* viewer = static_cast<Viewer*>(data);
  // Cookies, storage and cache on disk, as the program's profile keeps them.
  g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), "bare-webkit-viewer", nullptr);
  g_autofree char* cache_dir = g_build_filename(g_get_user_cache_dir(), "bare-webkit-viewer", nullptr);
  viewer->session = webkit_network_session_new(data_dir, cache_dir);
  WebKitSettings* settings = webkit_settings_new();
  if (viewer->choice == quillomar::rendering::Choice::software)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", viewer->session, "settings", settings, nullptr));
  g_object_unref(settings);

  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKit viewer");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), viewer->url);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  std::optional<std::string> renderer = egl_renderer();
  Viewer viewer{argv[1], quillomar::rendering::choose(renderer, std::getenv("GSK_RENDERER"))};
  if (viewer.choice == quillomar::rendering::Choice::software) setenv("GSK_RENDERER", "cairo", 1);
  const char* gsk = std::getenv("GSK_RENDERER");
  std::fprintf(stderr, "bare-webkit-viewer rendering %s (GL renderer: %s) GSK_RENDERER=%s\n",
               quillomar::rendering::name(viewer.choice).data(), renderer ? renderer->c_str() : "none",
               gsk ? gsk : "(default)");

  // NON_UNIQUE: every start is a process of its own, as the Qt floor's is.
  GtkApplication* application = gtk_application_new("ai.quillomar.BareWebKitViewer", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(activate), &viewer);
  // The address is ours, not GApplication's: it is not handed on as a file to open.
  char* own_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(application), 1, own_argv);
  g_object_unref(application);
  g_clear_object(&viewer.session);
  return status;
}
