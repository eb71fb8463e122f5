// The global operator delete for a test program that replaces operator new with one taking its blocks
// from malloc: every block goes back to free. Include it in one source file of that program only.
#pragma once

#include <cstdlib>
#include <new>

// GCC pairs the inlined replacement with the library's operator new and warns about free().
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
  std::free(memory);
}
