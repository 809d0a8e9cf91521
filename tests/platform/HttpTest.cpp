/*
 * Sends real HTTP requests to a server on the loopback address and checks what reaches the
 * callback. Start turns the callback into a future, so a test can wait for the answer, while
 * atomic counters note how many calls came and on which thread. The "/never" route holds its
 * handler at a gate until TearDown opens it, which gives the timeout and cancellation tests a
 * request that stays unanswered. Each test ends by comparing the counters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/remote/Http.h"

using namespace std::chrono_literals;
using Platform::Http::LoopbackServer;
using Platform::Http::Request;
using Platform::Http::Response;

namespace {

// Every byte value, a NUL and bytes that are no UTF-8 among them.
std::string AllBytes() {
  std::string bytes;
  // The counter is an int because a single byte could not reach 256, and the loop would not end.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _server.Handle("GET", "/bytes", [](const LoopbackServer::Request&) {
      return LoopbackServer::Reply{200, AllBytes(), "application/octet-stream"};
    });
    _server.Handle("POST", "/echo", [](const LoopbackServer::Request& request) {
      return LoopbackServer::Reply{200, request.body, "application/octet-stream"};
    });
    _server.Handle("GET", "/missing", [](const LoopbackServer::Request&) {
      return LoopbackServer::Reply{404, "no such thing"};
    });
    for (const char* method : {"GET", "POST"}) {
      _server.Handle(method, "/never", [this](const LoopbackServer::Request&) {
        // Counted before the wait, so a test can see that the request arrived although no answer
        // follows.
        ++_unanswered;
        std::unique_lock lock(_gateMutex);
        _gate.wait(lock, [this] { return _open; });
        return LoopbackServer::Reply{200, "{}"};
      });
    }
    // The routes are registered before the server starts, so no request can meet a half-filled
    // table.
    ASSERT_GT(_server.Start(), 0);
  }
  void TearDown() override {
    {
      // The flag changes under the mutex; otherwise a handler that has just read it as false could
      // miss the notification and sleep on.
      std::lock_guard lock(_gateMutex);
      _open = true;
    }
    // The gate opens before Stop, since nothing else would wake a handler still parked there.
    _gate.notify_all();
    _server.Stop();
  }

  Request To(const std::string& path, const char* method = "GET") const {
    Request request;
    request.method = method;
    request.url = _server.Url(path);
    request.timeout = 2s;
    return request;
  }

  // Sends; the answer must come once, from another thread.
  std::future<Response> Start(Request request) {
    // A promise can be moved but not copied. Sharing it lets the callback be copied and keeps the
    // promise alive after this method returns.
    auto answer = std::make_shared<std::promise<Response>>();
    auto arrived = answer->get_future();
    const auto caller = std::this_thread::get_id();
    // Raised before Send, because the callback may run on its own thread before Send returns.
    ++_sent;
    Platform::Http::Send(std::move(request), [this, answer, caller](Response response) {
      if (std::this_thread::get_id() == caller) ++_onCaller;
      // With one request sent, a second call makes _calls 2 against _sent 1 and returns here, as
      // setting a promise twice would throw. The surplus stays in the count for
      // ExpectEachAnsweredOnce.
      if (++_calls > _sent) return;
      answer->set_value(std::move(response));
    });
    return arrived;
  }

  // After all answers: none came twice or on the caller's thread.
  void ExpectEachAnsweredOnce() {
    // The pause gives a late second call time to arrive before the counts are compared.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(_calls, _sent);
    EXPECT_EQ(_onCaller, 0);
  }

  LoopbackServer _server;
  std::atomic<int> _unanswered{0};
  std::mutex _gateMutex;
  std::condition_variable _gate;
  // Guarded by _gateMutex; the counters are atomic instead, as handlers and callbacks change them
  // from other threads.
  bool _open = false;
  std::atomic<int> _sent{0};
  std::atomic<int> _calls{0};
  std::atomic<int> _onCaller{0};
};

TEST_F(HttpTest, AnswersAndFailuresArriveThroughTheCallback) {
  struct Case {
    const char* name;
    Request request;
    int status;
    std::string body;
    std::string error;
  };
  auto post = To("/echo", "POST");
  post.body = AllBytes();
  auto small = To("/bytes");
  // The route answers with 256 bytes, so a limit of 100 fails the request, and the part already
  // received is not handed over.
  small.maxBytes = 100;
  auto unsupported = To("/bytes");
  unsupported.url = "ftp://127.0.0.1/bytes";
  auto hostless = To("/bytes");
  hostless.url = "http:///bytes";
  Case cases[] = {
      {"answer", To("/bytes"), 200, AllBytes(), ""},
      {"posted body", post, 200, AllBytes(), ""},
      {"not found", To("/missing"), 404, "no such thing", "status 404"},
      {"over the limit", small, 0, "", "response larger than 100 bytes"},
      {"unsupported address", unsupported, 0, "", "unsupported address (only http and https)"},
      {"no host", hostless, 0, "", "address without a host"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Response response = Start(c.request).get();
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.error, c.error);
    // Ok follows the error text and not the presence of a status: the 404 case keeps its status
    // and body and still is not Ok.
    EXPECT_EQ(response.Ok(), c.error.empty());
  }
  ExpectEachAnsweredOnce();
}

// The time limit holds for a server that takes the request and never answers, GET and POST alike.
TEST_F(HttpTest, ARouteThatNeverAnswersFailsAtTheTimeLimit) {
  const auto start = std::chrono::steady_clock::now();
  auto get = To("/never");
  get.timeout = 1s;
  auto post = To("/never", "POST");
  post.timeout = 1s;
  post.body = "[]";
  // Both requests are started before either is awaited, so their one-second limits overlap.
  auto gotten = Start(get);
  auto posted = Start(post);
  for (auto* arrived : {&gotten, &posted}) {
    const Response response = arrived->get();
    EXPECT_FALSE(response.Ok());
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "no whole answer within 1 s");
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 5s);
  // Both handlers were entered, so the errors above come from missing answers and not from failed
  // connections.
  EXPECT_EQ(_unanswered, 2);
  ExpectEachAnsweredOnce();
}

TEST_F(HttpTest, CancellingEndsAnUnansweredRequestAtOnceAndLaterOnesUnsent) {
  auto cancellation = std::make_shared<Platform::Http::Cancellation>();
  auto request = To("/never");
  request.timeout = 60s;
  request.cancellation = cancellation;
  auto arrived = Start(request);
  // Waits long enough for the request to reach the server, so that Cancel meets it in flight and
  // not before sending.
  EXPECT_EQ(arrived.wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(_unanswered, 1);
  const auto start = std::chrono::steady_clock::now();
  cancellation->Cancel();
  EXPECT_EQ(arrived.get().error, "cancelled");
  // The request's own limit is 60 s, so an end within two seconds can only come from the
  // cancellation.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

  // The request still shares the cancelled object, so sending it again fails, and the server's
  // count stays at 1.
  EXPECT_EQ(Start(request).get().error, "cancelled");
  EXPECT_EQ(_unanswered, 1);
  ExpectEachAnsweredOnce();
}

}  // namespace
