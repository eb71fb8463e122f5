// The signals by which a desktop session or a user ends a process (SIGTERM, SIGINT, SIGHUP), taken
// on the main loop so that they end the process the orderly way instead of at once.
//
// They are caught from the program's first instruction (before main and before any library's own
// start-up) and only recorded until the main loop can act on them. One that comes earlier still,
// while the dynamic loader loads and relocates the libraries (before any code of the program runs;
// a fraction of a second on a busy machine), ends the process by its default action: nothing of the
// program exists yet to catch it.
//
// A signal the program inherits as ignored (SIGHUP under nohup, SIGINT for a background job) is
// neither caught nor acted on: it stays ignored, as the one who started the program asked.
#pragma once

#include <functional>

namespace lintavel::gtk {

// Runs `quit` on the main loop for every such signal; until then the loop finishes what it is
// doing (a command and its save, or the set-up step, complete first). A signal that came before
// this call asks `quit` at once. Call once, on the main thread, before the loop runs.
void handle_exit_signals(std::function<void()> quit);

}  // namespace lintavel::gtk
