// Process entry of Lintavel Desktop: the run step is the whole life of the process.
#include "app/startup/startup.hpp"

#ifndef LINTAVEL_WEB_APP_ORIGIN
#error "LINTAVEL_WEB_APP_ORIGIN names the web application's origin of this executable"
#endif

namespace {

[[noreturn]] void launch_application() {
  lintavel::run(LINTAVEL_WEB_APP_ORIGIN);
}

}  // namespace

int main() {
  launch_application();
}
