#include "platform/gtk/shell/exit_signals.hpp"

#include <glib-unix.h>

#include <csignal>

namespace lintavel::gtk {

namespace {

gboolean on_exit_signal(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Kept: a second signal while the quit runs must not fall back to the default, abrupt end.
  return G_SOURCE_CONTINUE;
}

void delete_quit(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void handle_exit_signals(std::function<void()> quit) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, &on_exit_signal, new std::function<void()>(quit),
                           &delete_quit);
  }
}

}  // namespace lintavel::gtk
