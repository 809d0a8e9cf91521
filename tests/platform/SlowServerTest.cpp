#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/remote/Http.h"
#include "platform/remote/RemoteConfigService.h"
#include "platform/threads/ThreadPool.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using Platform::RemoteConfigService;

namespace {

// A socket listening on 127.0.0.1 at a free port; `address` is where it listens.
int ListenOnLoopback(int backlog, sockaddr_in& address) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, backlog);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  return listener;
}

// Answers every connection on 127.0.0.1 with `head` and then `piece` every 50 ms, for ever: an answer
// that never ends, too slow for a whole answer and fast enough for every read time-out.
class TricklingServer {
 public:
  static constexpr const char* kBodyHead =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  static constexpr const char* kBodyPiece = "1\r\n \r\n";
  // Headers that never end.
  static constexpr const char* kHeaderHead = "HTTP/1.1 200 OK\r\n";
  static constexpr const char* kHeaderPiece = "X-Slow: 1\r\n";

  explicit TricklingServer(std::string head = kBodyHead, std::string piece = kBodyPiece)
      : _head(std::move(head)), _piece(std::move(piece)) {
    sockaddr_in address;
    _listener = ListenOnLoopback(16, address);
    _port = ntohs(address.sin_port);
    _accepting = std::thread([this] {
      while (!_stop) {
        const int client = ::accept(_listener, nullptr, nullptr);
        if (client < 0) break;
        _clients.emplace_back([this, client] {
          ::send(client, _head.data(), _head.size(), MSG_NOSIGNAL);
          while (!_stop && ::send(client, _piece.data(), _piece.size(), MSG_NOSIGNAL) > 0)
            std::this_thread::sleep_for(50ms);
          ::close(client);
        });
      }
    });
  }
  ~TricklingServer() {
    _stop = true;
    ::shutdown(_listener, SHUT_RDWR);
    ::close(_listener);
    _accepting.join();
    for (auto& client : _clients) client.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/config"; }

 private:
  std::string _head;
  std::string _piece;
  int _listener = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::thread _accepting;
  std::vector<std::thread> _clients;
};

// A port that takes no connection: its one-place queue is full and it never accepts, so a connect
// to it waits for an answer that never comes.
class DeafPort {
 public:
  DeafPort() {
    sockaddr_in address;
    _listener = ListenOnLoopback(0, address);
    _port = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
      const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      _fillers.push_back(filler);
    }
    std::this_thread::sleep_for(100ms);
  }
  ~DeafPort() {
    for (int filler : _fillers) ::close(filler);
    ::close(_listener);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/config"; }

 private:
  int _listener = -1;
  int _port = 0;
  std::vector<int> _fillers;
};

// Sends and waits for the answer.
Platform::Http::Response Await(Platform::Http::Request request) {
  std::promise<Platform::Http::Response> answer;
  auto arrived = answer.get_future();
  Platform::Http::Send(std::move(request),
                       [&answer](Platform::Http::Response r) { answer.set_value(std::move(r)); });
  return arrived.get();
}

Platform::Http::Request To(const std::string& url, const char* method, std::chrono::seconds timeout) {
  Platform::Http::Request request;
  request.method = method;
  request.url = url;
  request.timeout = timeout;
  return request;
}

// The total limit holds from connect to the last byte, whichever part the server trickles.
TEST(SlowServerTest, AnEndlessAnswerIsCutOffAtTheTimeLimit) {
  struct Case {
    const char* name;
    const char* head;
    const char* piece;
  };
  for (const Case& c : {Case{"body", TricklingServer::kBodyHead, TricklingServer::kBodyPiece},
                        Case{"headers", TricklingServer::kHeaderHead, TricklingServer::kHeaderPiece}}) {
    SCOPED_TRACE(c.name);
    TricklingServer server(c.head, c.piece);
    auto start = std::chrono::steady_clock::now();
    const auto got = Await(To(server.Url(), "GET", 1s));
    EXPECT_FALSE(got.Ok());
    EXPECT_NE(got.error.find("within 1 s"), std::string::npos) << got.error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    start = std::chrono::steady_clock::now();
    auto post = To(server.Url(), "POST", 1s);
    post.body = "[]";
    const auto posted = Await(std::move(post));
    EXPECT_FALSE(posted.Ok());
    EXPECT_NE(posted.error.find("within 1 s"), std::string::npos) << posted.error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
}

// Cancelling breaks off a request at once in every phase, a connect that gets no answer included.
TEST(SlowServerTest, CancellingEndsARequestAtOnce) {
  TricklingServer headers(TricklingServer::kHeaderHead, TricklingServer::kHeaderPiece);
  DeafPort deaf;
  for (const std::string& url : {headers.Url(), deaf.Url()}) {
    SCOPED_TRACE(url);
    auto request = To(url, "GET", 60s);
    request.cancellation = std::make_shared<Platform::Http::Cancellation>();
    auto cancellation = request.cancellation;
    std::promise<Platform::Http::Response> answer;
    auto arrived = answer.get_future();
    Platform::Http::Send(std::move(request),
                         [&answer](Platform::Http::Response r) { answer.set_value(std::move(r)); });
    EXPECT_EQ(arrived.wait_for(300ms), std::future_status::timeout)
        << "the request should still be waiting on the server";
    const auto start = std::chrono::steady_clock::now();
    cancellation->Cancel();
    const auto response = arrived.get();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(response.error, "cancelled");
  }
}

// Quitting while fetches hang on such a server neither waits for them nor starves later work.
TEST(SlowServerTest, DroppingTheServiceBreaksOffItsFetches) {
  TricklingServer server;
  TestSupport::TempDir dir;
  // Completions of the fetches broken off together arrive from several workers at once.
  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;
  {
    RemoteConfigService::Options options;
    options.url = server.Url();
    options.folder = dir / "RemoteConfig";
    options.timeout = 60s;
    options.post = [&](std::function<void()> work) {
      std::lock_guard lock(postedMutex);
      posted.push_back(std::move(work));
    };
    RemoteConfigService service(options);
    for (int i = 0; i < 6; ++i) service.Fetch(0s, {});
    std::this_thread::sleep_for(200ms);
  }
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> ran{false};
  Platform::ThreadPool::Shared().Enqueue([&] { ran = true; });
  Platform::ThreadPool::Shared().WaitIdle();
  EXPECT_TRUE(ran);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
