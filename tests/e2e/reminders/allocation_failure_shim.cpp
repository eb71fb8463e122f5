// Preloaded (LD_PRELOAD) into a program under test: fails one allocation of a chosen size made off
// the program's main thread, as an exhausted heap would. Built for the tests only.
//
//   LINTAVEL_TEST_FAIL_ALLOCATION=PROGRAM:SIZE
//
// arms it in the process whose short name is PROGRAM (not in the processes that program starts);
// the first allocation of exactly SIZE bytes on a thread other than the main one throws
// std::bad_alloc, and says so on standard error; every other allocation goes to malloc as usual.
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::size_t parse_armed_size() {
  const char* spec = std::getenv("LINTAVEL_TEST_FAIL_ALLOCATION");
  if (spec == nullptr) return 0;
  const char* colon = std::strchr(spec, ':');
  if (colon == nullptr) return 0;
  const std::size_t name_length = static_cast<std::size_t>(colon - spec);
  if (std::strlen(program_invocation_short_name) != name_length ||
      std::strncmp(spec, program_invocation_short_name, name_length) != 0) {
    return 0;
  }
  std::size_t size = 0;
  for (const char* digit = colon + 1; *digit >= '0' && *digit <= '9'; ++digit)
    size = size * 10 + (*digit - '0');
  return size;
}

std::atomic<bool> spent{false};

}  // namespace

void* operator new(std::size_t size) {
  static const std::size_t armed = parse_armed_size();
  if (armed != 0 && size == armed && ::gettid() != ::getpid() && !spent.exchange(true)) {
    constexpr char note[] = "allocation failure injected\n";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
