// The reminder table at 100,000 reminders: a tick with nothing due, a save, a load, one command.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/headless/shell/headless_shell.hpp"
#include "reminders/commands/reminder_commands.hpp"
#include "reminders/storage/reminders_file.hpp"
#include "reminders/thread/reminder_tick.hpp"

namespace lintavel {
namespace {

constexpr int kReminders = 100'000;
// The clock that every benchmark here uses; the constructor sets every trigger after it.
constexpr std::int64_t kNow = 1'700'000'000'000;

// A headless shell with a private data folder and a full table.
struct Bench {
  std::filesystem::path root;
  // The scheduler is registered as managed state before the shell is built, and the benchmarks
  // reach it directly through this pointer.
  std::shared_ptr<DesktopReminderScheduler> scheduler = std::make_shared<DesktopReminderScheduler>();
  std::unique_ptr<HeadlessShell> shell;

  Bench() {
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable buffer; each Bench
    // gets a fresh folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "lintavel-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    ShellBuilder builder = new_shell_builder();
    manage_state(builder, scheduler);
    const std::string home = root.string();
    shell = std::make_unique<HeadlessShell>(std::move(builder), ShellIdentity{"ir.lintavel.desk", "Lintavel"},
                                            [home](const char* name) -> std::optional<std::string> {
                                              if (std::string_view(name) == "XDG_DATA_HOME") return home;
                                              return std::nullopt;
                                            });
    // The table lock is held for all 100,000 inserts and released when `table` goes out of scope
    // at the end of the constructor.
    auto table = scheduler->table().lock();
    for (int i = 0; i < kReminders; ++i) {
      std::string id = "task-" + std::to_string(i);
      (*table)->insert_or_replace(DesktopReminder{.id = id,
                                                  .title = "یادآوری کار " + std::to_string(i),
                                                  .body = "Body of the reminder",
                                                  .trigger_at = kNow + 3'600'000 + i,
                                                  .repeats_daily = i % 4 == 0});
    }
  }
  ~Bench() {
    // The shell is destroyed first, so it is gone before its data folder is removed.
    shell.reset();
    std::filesystem::remove_all(root);
  }
};

void BM_TickNothingDue(benchmark::State& state) {
  Bench bench;
  // A fixed clock, and save and notify calls that do nothing, so only process_due_reminders' own
  // work is timed.
  const ReminderTickServices services{
      .clock = [] { return kNow; },
      .save = [] { return ok_status(); },
      .notify = [](const std::string&, const std::string&) { return ok_status(); }};
  for (auto _ : state) process_due_reminders(*bench.scheduler, services);
}
BENCHMARK(BM_TickNothingDue)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) benchmark::DoNotOptimize(save_reminders(bench.shell->handle(), *bench.scheduler));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  Bench bench;
  (void)save_reminders(bench.shell->handle(), *bench.scheduler);
  for (auto _ : state) {
    // Clearing the table is left out of the timing, so each timed load fills an empty table from
    // the file saved once above.
    state.PauseTiming();
    (*bench.scheduler->table().lock())->clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(load_reminders(bench.shell->app()));
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_ScheduleCommand(benchmark::State& state) {
  Bench bench;
  const EpochClock clock = [] { return kNow; };
  for (auto _ : state) {
    // The same id, "task-7", which the constructor already inserted, is scheduled in every
    // iteration.
    benchmark::DoNotOptimize(schedule_desktop_task_reminder(
        bench.shell->handle(), *bench.scheduler,
        DesktopTaskReminderPayload{.id = "task-7", .title = "t", .body = "b", .trigger_at = kNow + 1},
        clock));
  }
}
BENCHMARK(BM_ScheduleCommand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lintavel

BENCHMARK_MAIN();
