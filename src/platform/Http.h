#pragma once
// A blocking HTTP GET on libcurl: one easy handle per call, redirects followed, the proxy
// of the environment (http_proxy, no_proxy, ...) honoured.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>

struct HttpOptions {
    QByteArray userAgent;
    long connectTimeoutMs = 10000;   // 0: libcurl's own default
    long timeoutMs = 30000;          // whole request; 0: none
    long maxRedirects = 20;
    qint64 maxBodyBytes = 8 << 20;   // a longer body ends the request with an error
    // Asked while the request runs (after each piece of data, and about once a second while
    // the line is quiet); true ends it as failed, with CURLE_ABORTED_BY_CALLBACK.
    std::function<bool()> abortRequested;
    bool headOnly = false;      // a HEAD: the status and headers, no body
    QByteArray method;          // another method without a request body ("DELETE"); empty: GET
    bool post = false;          // a POST with an empty body instead of the GET
    QList<QByteArray> captureHeaders;  // headers of the final response to report, in any case ("ETag")
};

struct HttpResult {
    long status = 0;          // status of the final response; 0 when none could be read
    bool failed = false;      // the transfer itself failed (error and errorText tell why)
    int error = 0;            // libcurl's error number (CURLcode), 0 when none
    QString errorText;        // libcurl's text for it
    // captureHeaders' values in the final response, whatever its status, in the same order;
    // empty where absent.
    QList<QByteArray> headerValues;
};

// Called with the body in chunks of kHttpChunkSize bytes (the last one may be shorter);
// return false to abandon the transfer (reported as failed).
using HttpChunkFn = std::function<bool(const char *data, std::size_t size)>;
constexpr std::size_t kHttpChunkSize = 1024;

// Sends a GET (or a HEAD, or an empty POST) for url. The body is handed to onChunk only when the final response (after
// redirects) has status 200; any other status ends the transfer as soon as its headers
// are in, unread, and is reported with failed == false.
HttpResult HttpGet(const QByteArray &url, const HttpOptions &options, const HttpChunkFn &onChunk);
