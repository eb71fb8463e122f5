// Testing a parsed URL against patterns of wildcards (no regexp group) takes nothing from the heap for
// ordinary sizes: the access decision runs this for every request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "../support/operator_delete_to_free.hpp"
#include "base/url/web_url.hpp"
#include "base/urlpattern/url_pattern.hpp"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

namespace lintavel {
namespace {

TEST(UrlPatternAllocation, WildcardPatternsTestParsedUrlsWithoutTheHeap) {
  const char* const patterns[] = {
      "https://app.lintavel.ir/*",
      "http://192.168.1.10:3000/*",
      "http://localhost:3000/*",
      "https://*.lintavel.ir/:area/*/:id",
      "https://app.lintavel.ir/{:a}*/x/*",
      "https://app.lintavel.ir/:a?/:b+/*",
      "https://app.lintavel.ir/*/*/*/*/*x",
      "https://app.lintavel.ir/{-:a}+/*",
  };
  const char* const urls[] = {
      "https://app.lintavel.ir/workspace/tasks/1842?view=week#today",
      "http://localhost:3000/x/y",
      "https://app.lintavel.ir/",
      "https://app.lintavel.ir/a/b/c/d/e/f/g/h/i/j/k/l/m/-a-b-c-d-e-f?q=1&r=2#frag",
  };
  for (const char* text : patterns) {
    const UrlPattern pattern = compile_url_pattern(text).value();
    for (const char* url_text : urls) {
      const WebUrl url = parse_web_url(url_text).value();
      g_allocations = 0;
      g_counting = true;
      const bool matched = pattern.test(url);
      g_counting = false;
      EXPECT_EQ(g_allocations.load(), 0)
          << text << " against " << url_text << " (matched: " << matched << ")";
    }
  }
}

}  // namespace
}  // namespace lintavel
