#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// A small HTTP client for the outside services, and a loopback server that stands in for them.
namespace Platform::Http {

struct Response {
  // 0 when no answer came (bad address, no connection, time-out, body over the limit).
  int status = 0;
  std::string body;
  // Why there is no usable answer; empty on a 2xx answer.
  std::string error;

  bool Ok() const { return status >= 200 && status < 300 && error.empty(); }
};

// Ends requests in flight from another thread (when their owner goes away): they fail at once, and
// later ones fail without being sent. Any number of requests may share one.
class Cancellation {
 public:
  void Cancel();
  bool Cancelled() const;
  // For the client: how to break off one request in flight, kept until removed by its key. Called at
  // once when the cancellation came first.
  std::size_t AddStopper(std::function<void()> stop);
  void RemoveStopper(std::size_t key);

 private:
  mutable std::mutex _mutex;
  bool _cancelled = false;
  std::size_t _nextKey = 0;
  std::map<std::size_t, std::function<void()>> _stoppers;
};

// One request. Only "http://" and "https://" addresses are used; anything else fails without a
// request. `timeout` bounds the whole request, from connect to the last byte: a server that never
// answers, or trickles an endless answer, is cut off at that time. A body larger than maxBytes is
// abandoned while it arrives. A cancelled request fails at once with the error "cancelled".
struct Request {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::string body;  // sent with a POST
  std::string contentType = "application/json";
  std::size_t maxBytes = 1024 * 1024;
  std::chrono::seconds timeout{10};
  std::shared_ptr<Cancellation> cancellation;  // optional
};

// Does not wait: `done` is called exactly once, never from inside Send, with the answer or the
// failure. On the desktop it is called on a worker of the shared thread pool; in a browser, on the
// page's main thread between two frames.
void Send(Request request, std::function<void(Response)> done);

// Serves a few routes on 127.0.0.1 from a thread of its own, on a free port.
class LoopbackServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::string body;
  };
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
  };
  using Handler = std::function<Reply(const Request&)>;

  LoopbackServer();
  ~LoopbackServer();  // stops
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Routes are set before Start. Handlers run on the server's threads.
  void Handle(const std::string& method, const std::string& path, Handler handler);
  // Binds, starts serving and waits until it accepts; the port, or 0 on failure.
  int Start();
  // Stops and joins; Start may be called again (on a new port unless the old one is free).
  void Stop();
  int Port() const { return _port; }
  std::string Url(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  int _port = 0;
};

}  // namespace Platform::Http
