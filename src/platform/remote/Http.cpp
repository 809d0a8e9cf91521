#include "platform/remote/Http.h"

// The browser build sends its requests through the page (HttpFetch.cpp) and serves none.
#ifndef __EMSCRIPTEN__
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/threads/ThreadPool.h"
#endif

#include <condition_variable>
#include <cstdint>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace Platform::Http {

#ifndef __EMSCRIPTEN__
namespace {

struct Address {
  std::string schemeHostPort;
  std::string path;
};

bool Split(const std::string& url, Address& out, std::string& error) {
  auto schemeEnd = url.find("://");
  std::string scheme = schemeEnd == std::string::npos ? "" : url.substr(0, schemeEnd);
  if (scheme != "http" && scheme != "https") {
    error = url.empty() ? "no address configured" : "unsupported address (only http and https)";
    return false;
  }
  auto pathStart = url.find('/', schemeEnd + 3);
  out.schemeHostPort = url.substr(0, pathStart);
  out.path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  if (out.schemeHostPort.size() <= schemeEnd + 3) {
    error = "address without a host";
    return false;
  }
  return true;
}

// Holds a request to its total time limit, from connect to the last byte: at the deadline, or when
// the request is cancelled, it shuts the request's socket down, which ends a connect, a header or a
// body that the server trickles. httplib's own stop reaches only a connected socket, so the watchdog
// keeps its own duplicate of every socket the client opens; a duplicate also cannot be reused by
// another file while the watchdog may still shut it down.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::steady_clock::time_point deadline)
      : _thread([this, deadline] { Watch(deadline); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(_mutex);
      _finished = true;
    }
    _wake.notify_all();
    _thread.join();
    for (int socket : _sockets) ::close(socket);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // From the client's thread, for each socket before it connects.
  void Attach(int socket) {
    const int copy = ::dup(socket);
    if (copy < 0) return;
    std::lock_guard lock(_mutex);
    _sockets.push_back(copy);
    if (_expired || _stopped) ::shutdown(copy, SHUT_RDWR);
  }
  // Any thread: ends the request now.
  void Stop() {
    {
      std::lock_guard lock(_mutex);
      _stopped = true;
    }
    _wake.notify_all();
  }
  bool Expired() const {
    std::lock_guard lock(_mutex);
    return _expired;
  }

 private:
  void Watch(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(_mutex);
    const bool ended = _wake.wait_until(lock, deadline, [this] { return _finished || _stopped; });
    if (_finished) return;
    if (!ended) _expired = true;
    for (int socket : _sockets) ::shutdown(socket, SHUT_RDWR);
  }

  mutable std::mutex _mutex;
  std::condition_variable _wake;
  std::vector<int> _sockets;
  bool _finished = false;
  bool _stopped = false;
  bool _expired = false;
  std::thread _thread;  // last: it starts once the rest is there
};

std::unique_ptr<httplib::Client> MakeClient(const Address& address, std::chrono::seconds timeout,
                                            Watchdog& watchdog) {
  auto client = std::make_unique<httplib::Client>(address.schemeHostPort);
  // The watchdog ends the request at `timeout`; these only back it up, a little later, so that a
  // server that never answers fails as the time-out it is.
  const auto backstop = timeout + std::chrono::seconds(1);
  client->set_connection_timeout(backstop);
  client->set_read_timeout(backstop);
  client->set_write_timeout(backstop);
  client->set_follow_location(false);
  client->set_keep_alive(false);
  client->set_socket_options([&watchdog](socket_t socket) { watchdog.Attach(socket); });
  return client;
}

std::string TooLong(std::chrono::seconds timeout) {
  return fmt::format("no whole answer within {} s", timeout.count());
}

}  // namespace
#endif

void Cancellation::Cancel() {
  // Under the lock: no request can finish and free what its stopper reaches meanwhile.
  std::lock_guard lock(_mutex);
  _cancelled = true;
  for (auto& [key, stop] : _stoppers) stop();
}

bool Cancellation::Cancelled() const {
  std::lock_guard lock(_mutex);
  return _cancelled;
}

std::size_t Cancellation::AddStopper(std::function<void()> stop) {
  std::lock_guard lock(_mutex);
  if (_cancelled) stop();
  _stoppers.emplace(_nextKey, std::move(stop));
  return _nextKey++;
}

void Cancellation::RemoveStopper(std::size_t key) {
  std::lock_guard lock(_mutex);
  _stoppers.erase(key);
}

#ifndef __EMSCRIPTEN__
namespace {

// Waits for the whole request, on the calling thread.
Response Exchange(const Request& request) {
  Response response;
  Address address;
  if (!Split(request.url, address, response.error)) return response;
  Cancellation* cancellation = request.cancellation.get();
  if (cancellation && cancellation->Cancelled()) {
    response.error = "cancelled";
    return response;
  }
  Watchdog watchdog(std::chrono::steady_clock::now() + request.timeout);
  auto client = MakeClient(address, request.timeout, watchdog);
  const auto stopper = cancellation ? cancellation->AddStopper([&watchdog] { watchdog.Stop(); }) : 0;
  bool tooLarge = false;
  std::string body;
  httplib::Request message;
  message.method = request.method;
  message.path = address.path;
  if (request.method == "POST") {
    message.body = request.body;
    message.set_header("Content-Type", request.contentType);
  }
  message.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
    if (body.size() + length > request.maxBytes) {
      tooLarge = true;
      return false;
    }
    body.append(data, length);
    return true;
  };
  auto result = client->send(message);
  if (cancellation) cancellation->RemoveStopper(stopper);
  if (cancellation && cancellation->Cancelled()) {
    response.error = "cancelled";
    return response;
  }
  if (tooLarge) {
    response.error = fmt::format("response larger than {} bytes", request.maxBytes);
    return response;
  }
  if (!result) {
    response.error = watchdog.Expired() ? TooLong(request.timeout) : httplib::to_string(result.error());
    return response;
  }
  response.status = result->status;
  response.body = std::move(body);
  if (!response.Ok()) response.error = fmt::format("status {}", response.status);
  return response;
}

}  // namespace

void Send(Request request, std::function<void(Response)> done) {
  ThreadPool::Shared().Enqueue(
      [request = std::move(request), done = std::move(done)] { done(Exchange(request)); });
}

struct LoopbackServer::Impl {
  std::map<std::pair<std::string, std::string>, Handler> routes;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
};

LoopbackServer::LoopbackServer() : _impl(std::make_unique<Impl>()) {}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Handle(const std::string& method, const std::string& path, Handler handler) {
  _impl->routes[{method, path}] = std::move(handler);
}

int LoopbackServer::Start() {
  Stop();
  _impl->server = std::make_unique<httplib::Server>();
  auto& server = *_impl->server;
  for (auto& [route, handler] : _impl->routes) {
    auto serve = [method = route.first, handler = handler](const httplib::Request& req,
                                                           httplib::Response& res) {
      Reply reply = handler(Request{method, req.path, req.body});
      res.status = reply.status;
      res.set_content(reply.body, reply.contentType.c_str());
    };
    if (route.first == "GET")
      server.Get(route.second, serve);
    else if (route.first == "POST")
      server.Post(route.second, serve);
    else if (route.first == "PUT")
      server.Put(route.second, serve);
  }
  int port = _port > 0 ? (server.bind_to_port("127.0.0.1", _port) ? _port : -1) : -1;
  if (port < 0) port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    _impl->server.reset();
    return 0;
  }
  _port = port;
  _impl->thread = std::thread([&server] { server.listen_after_bind(); });
  for (int i = 0; i < 5000 && !server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return _port;
}

void LoopbackServer::Stop() {
  if (!_impl->server) return;
  _impl->server->stop();
  if (_impl->thread.joinable()) _impl->thread.join();
  _impl->server.reset();
}

std::string LoopbackServer::Url(const std::string& path) const {
  return fmt::format("http://127.0.0.1:{}{}", _port, path);
}
#endif

}  // namespace Platform::Http
