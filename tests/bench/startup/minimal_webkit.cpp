// The least a WebKitGTK program does to show the same two pages: a splash window on a custom scheme
// served from the same asset table, and a hidden window on the fixture that is shown once loaded.
// Prints the same time marks as startup_probe.
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/context/built_in_context.hpp"
#include "shell/local_pages/local_pages.hpp"

namespace {

// Monotonic time in milliseconds; for example, tv_sec 2 and tv_nsec 500,000,000 give 2500.0.
double now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Set in main before any request can reach serve, which dereferences it.
const lintavel::AssetTable* assets = nullptr;
GtkWidget* main_window = nullptr;
GtkWidget* splash_window = nullptr;
int marks = 0;

void mark(const char* name) {
  std::printf("%s %.3f\n", name, now_ms());
  std::fflush(stdout);
  // The second mark calls gtk_main_quit, which ends the loop only after the current handler
  // returns, so a third mark printed in that same handler still appears. Setting
  // LINTAVEL_BENCH_STAY keeps the windows open.
  if (++marks == 2 && !std::getenv("LINTAVEL_BENCH_STAY")) gtk_main_quit();
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  // Every request goes through serve_local_page, whose failures are answers too, so the request is
  // always finished with a response.
  auto page = lintavel::serve_local_page(*assets, webkit_uri_scheme_request_get_uri(request),
                                         "http://kesta.localhost");
  GBytes* bytes = g_bytes_new(page.body.data(), page.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.body.size()));
  // Only Content-Type is passed on to WebKit; the status and the other headers are not.
  if (auto type = page.header("Content-Type"))
    webkit_uri_scheme_response_set_content_type(response, std::string(*type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Dropping the local references is enough, because the response keeps the stream and the stream
  // keeps the bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void splash_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) mark("splash_loaded");
}

bool main_failed = false;

// Like the product: a failed load is no hand-over, and no error page is shown.
gboolean main_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) {
  // Returning TRUE stops WebKit's own error page. The flag keeps main_load from treating the
  // finished event that follows a failure as a hand-over.
  main_failed = true;
  return TRUE;
}

void main_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // Reset at the start of each load, so an earlier failed attempt does not block a later
  // successful one.
  if (event == WEBKIT_LOAD_STARTED) main_failed = false;
  if (event != WEBKIT_LOAD_FINISHED || main_failed) return;
  gtk_widget_show(main_window);
  gtk_window_present(GTK_WINDOW(main_window));
  mark("main_shown");
  gtk_widget_destroy(splash_window);
  mark("splash_closed");
}

// Builds a toplevel window with one web view on the shared context and starts its load. The window
// stays hidden until the caller shows it, and main shows only the splash window.
GtkWidget* window_with(WebKitWebContext* context, const char* uri, GCallback on_load, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed", on_load, nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  lintavel::AssetTable table(lintavel::embedded_asset_record());
  assets = &table;
  WebKitWebContext* context = webkit_web_context_new();
  // The scheme is registered before any view exists, so every request for it from either window
  // reaches serve.
  webkit_web_context_register_uri_scheme(context, "kesta", serve, nullptr, nullptr);
  GtkWidget* splash = splash_window =
      window_with(context, "kesta://localhost/index.html", G_CALLBACK(splash_load), 420, 500);
  gtk_window_set_decorated(GTK_WINDOW(splash), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(splash), TRUE);
  gtk_window_set_position(GTK_WINDOW(splash), GTK_WIN_POS_CENTER);
  gtk_widget_show(splash);
  // The main window is created hidden and is shown only from main_load after a successful load.
  main_window = window_with(context, "http://localhost:3000/", G_CALLBACK(main_load), 1024, 820);
  g_signal_connect(gtk_bin_get_child(GTK_BIN(main_window)), "load-failed", G_CALLBACK(main_load_failed),
                   nullptr);
  gtk_main();
  return 0;
}
