// Reminders file throughput: our record reader and writer over a 100,000-reminder list, against our own
// value-tree parse and a general-purpose DOM parse of the same text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "reminders/records/records.hpp"

namespace {

// The same count is used to build the text and to check every read; a read that returns any other
// count aborts the run.
constexpr int kReminders = 100000;

const std::string& reminder_list_text() {
  // Built on the first call, which comes before any timed loop, so building the text is never
  // timed.
  static const std::string text = [] {
    std::vector<lintavel::DesktopReminder> reminders;
    reminders.reserve(kReminders);
    for (int i = 0; i < kReminders; ++i) {
      lintavel::DesktopReminder r;
      // Ids are unique per index, for example "task-42-reminder" when i is 42.
      r.id = "task-" + std::to_string(i) + "-reminder";
      // Persian title and body, with an occasional character that needs escaping.
      r.title = "\xd9\x8a\xd8\xa7\xd8\xaf\xd8\xa2\xd9\x88\xd8\xb1\xdb\x8c \xd8\xac\xd9\x84\xd8\xb3\xd9\x87 " +
                std::to_string(i) + (i % 10 == 0 ? " \"\xd9\x85\xd9\x87\xd9\x85\"" : "");
      // Every reminder shares this body; its newline has to be escaped when the list is written as
      // JSON.
      r.body =
          "\xd8\xb2\xd9\x85\xd8\xa7\xd9\x86 \xd8\xb4\xd8\xb1\xd9\x88\xd8\xb9 "
          "\xd9\x86\xd8\xb2\xd8\xaf\xdb\x8c\xda\xa9 "
          "\xd8\xa7\xd8\xb3\xd8\xaa\n\xd9\x84\xd8\xb7\xd9\x81\xd8\xa7\xd9\x8b "
          "\xd8\xa2\xd9\x85\xd8\xa7\xd8\xaf\xd9\x87 "
          "\xd8\xb4\xd9\x88\xdb\x8c\xd8\xaf";
      // Each trigger is 60,000 above the previous one, starting from a fixed value, so no two
      // triggers are equal.
      r.trigger_at = 1'780'000'000'000 + static_cast<std::int64_t>(i) * 60'000;
      // Every third reminder repeats daily, so both values of the flag appear in the text.
      r.repeats_daily = i % 3 == 0;
      reminders.push_back(std::move(r));
    }
    return lintavel::serialize_reminder_list(reminders);
  }();
  return text;
}

void BM_ReadReminderList(benchmark::State& state) {
  const std::string& text = reminder_list_text();
  for (auto _ : state) {
    auto list = lintavel::parse_reminder_list(text);
    // Checking the count makes a short or failed read abort the run instead of timing the wrong
    // work.
    if (!list || list->size() != kReminders) std::abort();
    benchmark::DoNotOptimize(list);
  }
  // The bytes processed are the iteration count times the input length, which gives the rate at
  // which input is read.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadReminderList)->Unit(benchmark::kMillisecond);

void BM_WriteReminderList(benchmark::State& state) {
  // The list to write comes from reading the same text, so the writer gets exactly the values the
  // reader produced.
  auto list = lintavel::parse_reminder_list(reminder_list_text());
  if (!list) std::abort();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = lintavel::serialize_reminder_list(*list);
    // Assigned, not summed: the total below assumes that every write of the same list has the same
    // length.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteReminderList)->Unit(benchmark::kMillisecond);

void BM_ParseValueTree(benchmark::State& state) {
  const std::string& text = reminder_list_text();
  for (auto _ : state) {
    auto value = lintavel::parse_json(text);
    if (!value) std::abort();
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseValueTree)->Unit(benchmark::kMillisecond);

void BM_NlohmannDomParse(benchmark::State& state) {
  const std::string& text = reminder_list_text();
  for (auto _ : state) {
    auto dom = nlohmann::json::parse(text);
    // nlohmann's size() counts the top-level elements; any count other than kReminders aborts the
    // run.
    if (dom.size() != kReminders) std::abort();
    benchmark::DoNotOptimize(dom);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDomParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
