#include "platform/gtk/shell/exit_signals.hpp"

#include <glib-unix.h>
#include <signal.h>

#include <csignal>

namespace lintavel::gtk {

namespace {

constexpr int exit_signals[] = {SIGTERM, SIGINT, SIGHUP};

// Written only by the early handler; a signal handler can leave nothing else behind safely.
volatile std::sig_atomic_t early_exit_signal = 0;

void record_exit_signal(int signal) {
  early_exit_signal = signal;
}

// A signal the program was started with as ignored (SIGHUP under nohup, SIGINT in a background job)
// stays ignored: the one who started it asked for that, and the disposition outlives exec for that
// purpose. Left alone here, it is still SIG_IGN when the main loop's handlers are set up.
[[nodiscard]] bool ignored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A handler rather than a blocked mask: threads need nothing from it, and unlike a mask it is not
// handed on to the programs the shell starts (web processes, the browser), for which exec resets it.
void catch_exit_signals_from_start(int, char**, char**) {
  struct sigaction action {};
  action.sa_handler = &record_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : exit_signals) {
    if (!ignored(signal)) sigaction(signal, &action, nullptr);
  }
}

// The dynamic loader runs this before any library's initialisation and before main: the earliest
// moment a program's own code can run.
[[gnu::used, gnu::section(".preinit_array")]] void (*catch_at_start)(int, char**,
                                                                     char**) = &catch_exit_signals_from_start;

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
  for (const int signal : exit_signals) {
    // Only a signal ignored from the start is SIG_IGN here: the early handler took every other one.
    if (ignored(signal)) continue;
    g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, &on_exit_signal, new std::function<void()>(quit),
                           &delete_quit);
  }
  // GLib's handlers have taken over; what the early one recorded before is acted on here.
  if (early_exit_signal != 0) quit();
}

}  // namespace lintavel::gtk
