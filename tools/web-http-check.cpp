// Checks the browser build's requests against a server at the address given (tests/web/http.test.mjs
// starts one): answers arrive as the bytes sent, once, never from inside Send; a route that never
// answers, or trickles its body, fails at the time limit; a cancellation ends a request at once.
// Exits 0 when every check holds (node leaves once nothing is in flight). Runs under node, whose
// fetch is the one a page has.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/remote/Http.h"

namespace {

using Platform::Http::Request;
using Platform::Http::Response;
using namespace std::chrono_literals;

struct Check {
  const char* name;
  Request request;
  int status;
  std::string body;
  std::string error;
  double minSeconds = 0;
  double maxSeconds = 5;
  int calls = 0;
  double startedAt = 0;
};

std::vector<Check>& Checks() {
  static std::vector<Check> checks;
  return checks;
}

int g_failures = 0;
std::size_t g_answered = 0;
bool g_sending = false;
std::shared_ptr<Platform::Http::Cancellation> g_cancellation =
    std::make_shared<Platform::Http::Cancellation>();

void Fail(const Check& check, const std::string& what) {
  std::printf("FAIL %s: %s\n", check.name, what.c_str());
  ++g_failures;
}

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

void Finish(void*) {
  for (const Check& check : Checks())
    if (check.calls != 1) Fail(check, "answered " + std::to_string(check.calls) + " times");
  std::printf("%s: %zu checks, %d failures\n", g_failures ? "FAIL" : "ok", Checks().size(), g_failures);
  std::exit(g_failures ? 1 : 0);
}

void Answered(std::size_t index, const Response& response) {
  Check& check = Checks()[index];
  const double seconds = (emscripten_get_now() - check.startedAt) / 1000;
  if (g_sending) Fail(check, "answered from inside Send");
  if (++check.calls > 1) return;
  if (response.status != check.status)
    Fail(check, "status " + std::to_string(response.status) + ", expected " + std::to_string(check.status));
  if (response.body != check.body)
    Fail(check, "a body of " + std::to_string(response.body.size()) + " bytes unlike the one expected");
  if (response.error != check.error)
    Fail(check, "error '" + response.error + "', expected '" + check.error + "'");
  if (seconds < check.minSeconds || seconds > check.maxSeconds)
    Fail(check, "answered after " + std::to_string(seconds) + " s");
  std::printf("%s: %.2f s %s\n", check.name, seconds, response.error.c_str());
  // Waits a little for a second answer that must not come.
  if (++g_answered == Checks().size()) emscripten_async_call(Finish, nullptr, 300);
}

Request To(const std::string& server, const std::string& path, const char* method = "GET") {
  Request request;
  request.method = method;
  request.url = server + path;
  request.timeout = 5s;
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: web-http-check http://127.0.0.1:PORT\n");
    return 2;
  }
  const std::string server = argv[1];
  auto post = To(server, "/echo", "POST");
  post.body = AllBytes();
  auto small = To(server, "/bytes");
  small.maxBytes = 100;
  auto never = To(server, "/never");
  never.timeout = 1s;
  auto trickle = To(server, "/trickle");
  trickle.timeout = 1s;
  auto cancelled = To(server, "/never");
  cancelled.timeout = 60s;
  cancelled.cancellation = g_cancellation;
  auto unsupported = To(server, "/bytes");
  unsupported.url = "ftp://127.0.0.1/bytes";

  Checks() = {
      {"answer", To(server, "/bytes"), 200, AllBytes(), ""},
      {"posted bytes", post, 200, AllBytes(), ""},
      {"not found", To(server, "/missing"), 404, "no such thing", "status 404"},
      {"over the limit", small, 0, "", "response larger than 100 bytes"},
      {"never answered", never, 0, "", "no whole answer within 1 s", 0.9, 3},
      {"endless body", trickle, 0, "", "no whole answer within 1 s", 0.9, 3},
      {"cancelled", cancelled, 0, "", "cancelled", 0.2, 2},
      {"unsupported address", unsupported, 0, "", "unsupported address (only http and https)"},
  };
  for (std::size_t i = 0; i < Checks().size(); ++i) {
    Checks()[i].startedAt = emscripten_get_now();
    g_sending = true;
    Platform::Http::Send(Checks()[i].request, [i](Response response) { Answered(i, response); });
    g_sending = false;
  }
  emscripten_async_call([](void*) { g_cancellation->Cancel(); }, nullptr, 300);
  emscripten_exit_with_live_runtime();
}
