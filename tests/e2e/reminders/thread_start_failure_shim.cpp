// Preloaded (LD_PRELOAD) into a program under test: refuses the thread starts that the program's own
// unnamed threads ask for, as a system out of threads would. Built for the tests only.
//
//   LINTAVEL_TEST_FAIL_THREAD_START=PROGRAM
//
// arms it in the process whose short name is PROGRAM (not in the processes that program starts): a
// thread other than the main one that still bears the program's name (the libraries name the
// threads they start) gets EAGAIN for every thread it asks to start, and each refusal is said on
// standard error. Every other thread start goes on as usual.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool armed() {
  const char* program = std::getenv("LINTAVEL_TEST_FAIL_THREAD_START");
  return program != nullptr && std::strcmp(program, program_invocation_short_name) == 0;
}

bool on_unnamed_thread() {
  if (::gettid() == ::getpid()) return false;
  char name[16] = {};
  if (::prctl(PR_GET_NAME, name) != 0) return false;
  // The kernel keeps 15 bytes of a name.
  return std::strncmp(name, program_invocation_short_name, sizeof name - 1) == 0;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                              void* argument) {
  using Start = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto start = reinterpret_cast<Start>(::dlsym(RTLD_NEXT, "pthread_create"));
  static const bool refusing = armed();
  if (refusing && on_unnamed_thread()) {
    constexpr char note[] = "thread start failure injected\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
    return EAGAIN;
  }
  return start(thread, attributes, entry, argument);
}
