#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/remote/Http.h"
#include "platform/remote/RemoteConfigService.h"
#include "platform/threads/ThreadPool.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using Platform::RemoteConfigService;

namespace {

// Answers every connection on 127.0.0.1 with headers and then one byte of body every 50 ms, for ever:
// a body that never ends, too slow for a whole answer and fast enough for every read time-out.
class TricklingServer {
 public:
  TricklingServer() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _accepting = std::thread([this] {
      while (!_stop) {
        const int client = ::accept(_listener, nullptr, nullptr);
        if (client < 0) break;
        _clients.emplace_back([this, client] {
          const std::string head =
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
              "Transfer-Encoding: chunked\r\n\r\n";
          ::send(client, head.data(), head.size(), MSG_NOSIGNAL);
          while (!_stop && ::send(client, "1\r\n \r\n", 6, MSG_NOSIGNAL) > 0)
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
  int _listener = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::thread _accepting;
  std::vector<std::thread> _clients;
};

TEST(SlowServerTest, AnEndlessBodyIsCutOffAtTheTimeLimit) {
  TricklingServer server;
  const auto start = std::chrono::steady_clock::now();
  const auto response = Platform::Http::Get(server.Url(), 1024 * 1024, 1s);
  EXPECT_FALSE(response.Ok());
  EXPECT_NE(response.error.find("within 1 s"), std::string::npos) << response.error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// Quitting while fetches hang on such a server neither waits for them nor starves later work.
TEST(SlowServerTest, DroppingTheServiceBreaksOffItsFetches) {
  TricklingServer server;
  TestSupport::TempDir dir;
  std::vector<std::function<void()>> posted;
  {
    RemoteConfigService::Options options;
    options.url = server.Url();
    options.folder = dir / "RemoteConfig";
    options.timeout = 60s;
    options.post = [&](std::function<void()> work) { posted.push_back(std::move(work)); };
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
