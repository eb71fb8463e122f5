// The signals by which a desktop session or a user ends a process (SIGTERM, SIGINT, SIGHUP), taken
// on the main loop so that they end the process the orderly way instead of at once.
//
// They are caught from the program's first instruction (before main and before any library's own
// start-up) and only recorded until the main loop can act on them, so none of them ever ends the
// process by its default action, however early it comes.
#pragma once

#include <functional>

namespace lintavel::gtk {

// Runs `quit` on the main loop for every such signal; until then the loop finishes what it is
// doing (a command and its save, or the set-up step, complete first). A signal that came before
// this call asks `quit` at once. Call once, on the main thread, before the loop runs.
void handle_exit_signals(std::function<void()> quit);

}  // namespace lintavel::gtk
