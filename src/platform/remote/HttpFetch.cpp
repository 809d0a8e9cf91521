#ifdef __EMSCRIPTEN__
// The browser build's requests: the page's own HTTP client, through the same blocking calls as the
// native client's. A page without worker threads can only wait for an answer synchronously, and the
// browser allows no time limit on such a request: `timeout` is not applied here.
#include <emscripten.h>

#include <cstdlib>

#include <fmt/format.h>

#include "platform/remote/Http.h"

namespace {

// Sends the request and waits; returns the status (0 when no answer came) and hands back the body
// bytes or the reason, in memory the caller frees. (The formatter would split JavaScript's "===".)
// clang-format off
EM_JS(int, tessel_http_send,
      (const char* method, const char* url, const char* body, int bodyLength, const char* contentType,
       char** outBody, int* outLength, char** outError),
      {
        var copy = function(text) {
          var size = lengthBytesUTF8(text) + 1;
          var at = _malloc(size);
          stringToUTF8(text, at, size);
          return at;
        };
        try {
          var request = new XMLHttpRequest();
          request.open(UTF8ToString(method), UTF8ToString(url), false);
          // Bytes as they came, one character each, so that no text decoding changes them.
          request.overrideMimeType("text/plain; charset=x-user-defined");
          var data = null;
          if (body) {
            request.setRequestHeader("Content-Type", UTF8ToString(contentType));
            data = HEAPU8.slice(body, body + bodyLength);
          }
          request.send(data);
          var text = request.responseText || "";
          var at = _malloc(text.length + 1);
          for (var i = 0; i < text.length; i++) HEAPU8[at + i] = text.charCodeAt(i) & 0xff;
          HEAP32[outBody >> 2] = at;
          HEAP32[outLength >> 2] = text.length;
          if (request.status === 0) HEAP32[outError >> 2] = copy("no answer");
          return request.status;
        } catch (error) {
          HEAP32[outError >> 2] = copy(String((error && error.message) || error));
          return 0;
        }
      });
// clang-format on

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

Platform::Http::Response Send(const char* method, const std::string& url, const std::string* body,
                              const std::string& contentType) {
  Platform::Http::Response response;
  if (!Supported(url, response.error)) return response;
  char* bytes = nullptr;
  int length = 0;
  char* error = nullptr;
  response.status = tessel_http_send(method, url.c_str(), body ? body->data() : nullptr,
                                     body ? static_cast<int>(body->size()) : 0, contentType.c_str(), &bytes,
                                     &length, &error);
  if (bytes) response.body.assign(bytes, static_cast<std::size_t>(length));
  if (error) response.error = error;
  std::free(bytes);
  std::free(error);
  if (response.error.empty() && !response.Ok()) response.error = fmt::format("status {}", response.status);
  return response;
}

}  // namespace

namespace Platform::Http {

Response Get(const std::string& url, std::size_t maxBytes, std::chrono::seconds, Cancellation* cancellation) {
  if (cancellation && cancellation->Cancelled()) return {0, {}, "cancelled"};
  Response response = Send("GET", url, nullptr, {});
  if (cancellation && cancellation->Cancelled()) return {0, {}, "cancelled"};
  if (response.body.size() > maxBytes) return {0, {}, fmt::format("response larger than {} bytes", maxBytes)};
  return response;
}

Response Post(const std::string& url, const std::string& body, const std::string& contentType,
              std::chrono::seconds) {
  return Send("POST", url, &body, contentType);
}

}  // namespace Platform::Http
#endif
