// Cost of the shell side of one call: the call scheme from request to answer.
#include <benchmark/benchmark.h>

#include "bridge_fixture.hpp"
#include "shell/bridge/host_message.hpp"

namespace lintavel::testing {
namespace {

// Each iteration sends the same request and then clears the fixture's record of dispatched calls,
// so that record does not grow over the run.
void BM_IpcCallAnswered(benchmark::State& state) {
  BridgeFixture fixture;
  const IpcRequest request = BridgeFixture::post("get_desktop_app_info");
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.send(request));
    fixture.dispatched.clear();
  }
}
BENCHMARK(BM_IpcCallAnswered);

void BM_IpcRequestRefusedBeforeTheRoute(benchmark::State& state) {
  BridgeFixture fixture;
  IpcRequest request = BridgeFixture::post("get_desktop_app_info");
  // Removing the invoke-key header gets the request refused before it reaches a command route, so
  // this benchmark times that refusal.
  set_header(request, "Kesta-Invoke-Key", std::nullopt);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.send(request));
  }
}
BENCHMARK(BM_IpcRequestRefusedBeforeTheRoute);

void BM_HostMessageCall(benchmark::State& state) {
  BridgeFixture fixture;
  // The call arrives as message text instead of as a request: the command, the callback ids and
  // the invoke key all sit in the JSON body.
  const HostMessage message{{"main", "main"},
                            "http://localhost:3000/",
                            R"({"cmd":"get_desktop_app_info","callback":1,"error":2,"payload":{},)"
                            R"("options":{"customProtocolIpcBlocked":true},"__KESTA_INVOKE_KEY__":")" +
                                kKey + "\"}",
                            false,
                            kDocument,
                            fixture.web_views.responder("main")};
  for (auto _ : state) {
    handle_host_message(fixture.bridge, message);
    // Both the web views' recorded answers and the dispatched calls are cleared, so neither record
    // grows over the run.
    fixture.web_views.answers.clear();
    fixture.dispatched.clear();
  }
}
BENCHMARK(BM_HostMessageCall);

}  // namespace
}  // namespace lintavel::testing
