// The signals by which a desktop session or a user ends a process (SIGTERM, SIGINT, SIGHUP), taken
// on the main loop so that they end the process the orderly way instead of at once.
#pragma once

#include <functional>

namespace lintavel::gtk {

// Runs `quit` on the main loop for every such signal; until then the loop finishes what it is
// doing (a command and its save complete first). Call once, on the main thread.
void handle_exit_signals(std::function<void()> quit);

}  // namespace lintavel::gtk
