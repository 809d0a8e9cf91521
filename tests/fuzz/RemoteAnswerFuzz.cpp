#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "Fuzz.h"
#include "platform/fs/FileSystem.h"
#include "platform/remote/RemoteConfigService.h"

namespace {

// A loopback server whose whole answer (status line, headers, body) is the fuzz input: the bytes of
// a remote configuration server, as the HTTP client reads them and hands the body on.
class RawServer {
 public:
  RawServer() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  void SetAnswer(std::string answer) {
    std::lock_guard lock(_mutex);
    _answer = std::move(answer);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/config"; }

 private:
  void Serve() {
    while (true) {
      const int client = ::accept(_listener, nullptr, nullptr);
      if (client < 0) continue;
      // The request is read first, so that closing does not reset the connection under the answer.
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      std::string answer;
      {
        std::lock_guard lock(_mutex);
        answer = _answer;
      }
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(client, SHUT_WR);
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(client);
    }
  }

  int _listener = -1;
  int _port = 0;
  std::mutex _mutex;
  std::string _answer;
};

}  // namespace

struct NeverThrown {};

TESSEL_FUZZ_TARGET(NeverThrown, {
  static RawServer* const server = new RawServer;  // serves until the process ends
  static const std::filesystem::path folder = "/tmp/tessel-fuzz-answer-" + std::to_string(::getpid());
  server->SetAnswer(std::string(text));
  Platform::RemoteConfigService::Options options;
  options.url = server->Url();
  options.folder = folder;
  options.timeout = std::chrono::seconds(2);
  Platform::RemoteConfigService service(options);
  service.Fetch(std::chrono::seconds(0), {});
  service.Activate({});
  (void)service.GetValue("a");
})
