/*
 * Carries each request from Send through the page and back to its callback, by way of a table
 * keyed by an integer id. Send files the callback under a new id and starts the JavaScript side,
 * which gathers the answer and calls the exported tessel_http_done; that builds a Response for
 * Finish, which removes the entry and calls back. Requests refused before sending reach the same
 * Finish through an asynchronous call. A report whose id is no longer in the table is dropped.
 */
#ifdef __EMSCRIPTEN__
// The browser build's requests: the page's fetch(), which never holds up the page. An AbortController
// ends a request at its time limit, on cancellation, or when its body grows past the limit; the body
// is read as bytes, with no text decoding. The answer comes back on the main thread from the page's
// event loop, between two frames.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "platform/remote/Http.h"

namespace {

using Platform::Http::Cancellation;
using Platform::Http::Request;
using Platform::Http::Response;

// Why the page ended a request without an answer; the same numbers as in tessel_http_start.
enum Failure { kAnswered = 0, kTimedOut = 1, kTooLarge = 2, kCancelled = 3, kNoAnswer = 4 };

// What must outlive Send until the answer comes. The page enforces the time and size limits; the
// copies here only word the error messages.
struct InFlight {
  std::function<void(Response)> done;
  std::shared_ptr<Cancellation> cancellation;
  // Counts only while cancellation is set: keys start at 0, so 0 is a real key and not a mark for
  // none.
  std::size_t stopper = 0;
  std::chrono::seconds timeout{0};
  std::size_t maxBytes = 0;
  // A failure known before sending, delivered from the event loop all the same.
  std::optional<Response> early;
};

// Never deleted, so a page callback during shutdown still finds a live table. A std::map also
// keeps references to other entries valid while requests come and go.
std::map<int, InFlight>& Requests() {
  static auto* requests = new std::map<int, InFlight>;
  return *requests;
}

// Starts the request; its end calls tessel_http_done with the same id, once.
// clang-format off
EM_JS(void, tessel_http_start,
      (int id, const char* method, const char* url, const char* body, int bodyLength, const char* contentType,
       double maxBytes, double timeoutMs),
      {
        var stops = Module.tesselHttpStops || (Module.tesselHttpStops = {});
        var controller = new AbortController();
        var failure = 0;
        var stop = function(why) {
          // Recorded before the abort, whose rejection ends in the catch below and reports this
          // number. The first reason stays, so a time-out's 1 is not overwritten by a later 3.
          if (!failure) failure = why;
          controller.abort();
        };
        stops[id] = stop;
        var timer = setTimeout(function() { stop(1); }, timeoutMs);
        var init = {method: UTF8ToString(method), signal: controller.signal};
        if (body) {
          // A copy, not a view: fetch reads it after the caller's buffer may be gone.
          init.body = HEAPU8.slice(body, body + bodyLength);
          init.headers = {"Content-Type": UTF8ToString(contentType)};
        }
        var ended = false;
        var finish = function(status, bytes, why, message) {
          // If something throws inside the first finish, the catch below calls it again; this
          // keeps the id to one report.
          if (ended) return;
          ended = true;
          clearTimeout(timer);
          delete stops[id];
          var at = 0;
          if (bytes && bytes.length) {
            // Both buffers made here pass to tessel_http_done, which frees them. An empty body
            // stays a null pointer with length 0.
            at = _malloc(bytes.length);
            HEAPU8.set(bytes, at);
          }
          var text = 0;
          if (message) {
            var size = lengthBytesUTF8(message) + 1;
            text = _malloc(size);
            stringToUTF8(message, text, size);
          }
          _tessel_http_done(id, status, at, bytes ? bytes.length : 0, why, text);
        };
        // The memory behind the arguments is the caller's only until this returns.
        var target = UTF8ToString(url);
        // From a promise: whatever fails, even at once, ends in the catch below, after Send returned.
        Promise.resolve().then(function() { return fetch(target, init); }).then(function(response) {
          var chunks = [];
          var total = 0;
          var reader = response.body ? response.body.getReader() : null;
          var pump = function() {
            if (!reader) return Promise.resolve();
            return reader.read().then(function(part) {
              if (part.done) return undefined;
              total += part.value.length;
              // Checked before the chunk is kept: with a limit of 1000, a total of 1000 passes and
              // 1001 stops. The throw leaves the read loop for the catch.
              if (total > maxBytes) {
                stop(2);
                throw new Error("too large");
              }
              chunks.push(part.value);
              return pump();
            });
          };
          return pump().then(function() {
            var bytes = new Uint8Array(total);
            var offset = 0;
            chunks.forEach(function(chunk) {
              bytes.set(chunk, offset);
              offset += chunk.length;
            });
            finish(response.status, bytes, 0, null);
          });
        }).catch(function(error) {
          // With no recorded reason the fetch failed by itself, and 4 makes the error's own text
          // the message.
          finish(0, null, failure || 4, String((error && error.message) || error));
        });
      });

// Cancellation calls this with its mutex held. The abort's rejection is handled only after the
// current call has unwound, so Finish does not lock that mutex again through RemoveStopper.
EM_JS(void, tessel_http_stop, (int id), {
  var stops = Module.tesselHttpStops;
  if (stops && stops[id]) stops[id](3);
});
// clang-format on

void Finish(int id, Response response) {
  auto found = Requests().find(id);
  if (found == Requests().end()) return;
  // Taken out of the table before the callback runs, so the callback can call Send without meeting
  // its own finished entry.
  InFlight request = std::move(found->second);
  Requests().erase(found);
  if (request.cancellation) {
    request.cancellation->RemoveStopper(request.stopper);
    // A cancel that came after the answer but before this point still wins, and the answer is
    // dropped.
    if (request.cancellation->Cancelled()) response = {0, {}, "cancelled"};
  }
  request.done(std::move(response));
}

void FinishEarly(void* key) {
  // The id travels in the pointer value itself, so there is nothing to allocate or free.
  const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(key));
  auto found = Requests().find(id);
  if (found != Requests().end()) Finish(id, std::move(*found->second.early));
}

bool Supported(const std::string& url, std::string& error) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string prefix(scheme);
    if (url.rfind(prefix, 0) == 0) {
      if (url.size() > prefix.size() && url[prefix.size()] != '/') return true;
      error = "address without a host";
      return false;
    }
  }
  error = url.empty() ? "no address configured" : "unsupported address (only http and https)";
  return false;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tessel_http_done(int id, int status, char* body, int length, int failure,
                                                      char* message) {
  Response response;
  const auto found = Requests().find(id);
  if (found != Requests().end()) {
    switch (failure) {
      case kAnswered:
        response.status = status;
        if (body) response.body.assign(body, static_cast<std::size_t>(length));
        if (!response.Ok()) response.error = fmt::format("status {}", status);
        break;
      case kTimedOut:
        response.error = fmt::format("no whole answer within {} s", found->second.timeout.count());
        break;
      case kTooLarge:
        response.error = fmt::format("response larger than {} bytes", found->second.maxBytes);
        break;
      case kCancelled:
        response.error = "cancelled";
        break;
      default:
        response.error = message && *message ? message : "no answer";
    }
  }
  // The response holds its own copies by now. Both are freed even when the id is unknown, and free
  // accepts null.
  std::free(body);
  std::free(message);
  Finish(id, std::move(response));
}

namespace Platform::Http {

void Send(Request request, std::function<void(Response)> done) {
  static int nextId = 1;
  const int id = nextId++;
  InFlight& entry = Requests()[id];
  entry.done = std::move(done);
  entry.timeout = request.timeout;
  entry.maxBytes = request.maxBytes;
  Response failed;
  // The address is checked first, so a bad one is named even if the request is also cancelled; an
  // error still empty here means cancellation.
  if (!Supported(request.url, failed.error) || (request.cancellation && request.cancellation->Cancelled())) {
    if (failed.error.empty()) failed.error = "cancelled";
    entry.early = std::move(failed);
    emscripten_async_call(FinishEarly, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), 0);
    return;
  }
  const bool post = request.method == "POST";
  tessel_http_start(id, request.method.c_str(), request.url.c_str(), post ? request.body.data() : nullptr,
                    post ? static_cast<int>(request.body.size()) : 0, request.contentType.c_str(),
                    static_cast<double>(request.maxBytes),
                    std::chrono::duration<double, std::milli>(request.timeout).count());
  // Added after the start, so that a stopper called at once finds the page's stop function under
  // this id. The entry is still there, because the page reports only from a promise, after Send
  // has returned.
  if (request.cancellation) {
    entry.cancellation = request.cancellation;
    entry.stopper = request.cancellation->AddStopper([id] { tessel_http_stop(id); });
  }
}

}  // namespace Platform::Http
#endif
