#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL *curl = nullptr;
    const HttpOptions *options = nullptr;
    const HttpChunkFn *onChunk = nullptr;
    bool sawLocation = false;     // in the header block being read
    bool statusRejected = false;  // we stopped on a status other than 200
    bool capExceeded = false;
    bool callerStopped = false;
    qint64 received = 0;
    std::string pending;          // body bytes not yet handed on as a full chunk
    std::vector<std::string> captured;  // the captured headers' values in the block being read
};

bool startsWithNoCase(const char *data, size_t size, const char *prefix) {
    const size_t n = strlen(prefix);
    if (size < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = data[i];
        char p = prefix[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
        if (c != p) return false;
    }
    return true;
}

// Sees every header line of every response, redirects included. At the blank line that
// ends a block we know its status: a redirect that libcurl will follow goes on, anything
// else but 200 ends the transfer before a byte of its body is read.
size_t onHeader(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    const QList<QByteArray> &names = t->options->captureHeaders;
    t->captured.resize(size_t(names.size()));
    qsizetype wanted = -1;
    for (qsizetype i = 0; i < names.size() && wanted < 0; ++i)
        if (!names[i].isEmpty() && startsWithNoCase(data, n, (names[i] + ':').constData())) wanted = i;
    if (startsWithNoCase(data, n, "http/")) {
        t->sawLocation = false;
        for (std::string &c : t->captured) c.clear();
    } else if (wanted >= 0) {
        const size_t skip = size_t(names[wanted].size()) + 1;
        std::string value(data + skip, n - skip);
        const size_t first = value.find_first_not_of(" \t");
        const size_t last = value.find_last_not_of(" \t\r\n");
        t->captured[size_t(wanted)] = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    } else if (startsWithNoCase(data, n, "location:")) {
        t->sawLocation = true;
    } else if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n')) {
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        const bool interim = status >= 100 && status < 200;
        const bool followed = status >= 300 && status < 400 && t->sawLocation;
        if (!interim && !followed && status != 200) {
            t->statusRejected = true;
            return 0;  // aborts the transfer
        }
    }
    return n;
}

size_t onBody(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {  // a response without a header block of its own
        t->statusRejected = true;
        return 0;
    }
    if (t->received + static_cast<qint64>(n) > t->options->maxBodyBytes) {
        t->capExceeded = true;
        return 0;
    }
    t->received += static_cast<qint64>(n);
    // Chunks are always full but the last, whatever pieces the network delivers.
    t->pending.append(data, n);
    size_t done = 0;
    for (; t->pending.size() - done >= kHttpChunkSize; done += kHttpChunkSize) {
        if (*t->onChunk && !(*t->onChunk)(t->pending.data() + done, kHttpChunkSize)) {
            t->callerStopped = true;
            return 0;
        }
    }
    t->pending.erase(0, done);
    return n;
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto *t = static_cast<Transfer *>(user);
    return t->options->abortRequested() ? 1 : 0;  // non-zero aborts the transfer
}
// Runs the transfer. With an abort question it goes through a multi handle polled every 50 ms,
// so an abort ends it at once: libcurl's progress call comes only once a second on a quiet line.
CURLcode perform(CURL *curl, Transfer &t) {
    const HttpOptions &options = *t.options;
    if (!options.abortRequested) return curl_easy_perform(curl);
    CURLM *multi = curl_multi_init();
    if (!multi) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        return curl_easy_perform(curl);
    }
    curl_multi_add_handle(multi, curl);
    CURLcode code = CURLE_OK;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_OUT_OF_MEMORY;
            break;
        }
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                done = true;
            }
        }
        if (done) break;
        if (options.abortRequested()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return code;
}
}  // namespace

HttpResult HttpGet(const QByteArray &url, const HttpOptions &options, const HttpChunkFn &onChunk) {
    initCurl();
    HttpResult result;
    CURL *curl = curl_easy_init();
    if (!curl) {
        result.failed = true;
        result.error = CURLE_FAILED_INIT;
        result.errorText = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return result;
    }
    Transfer t;
    t.curl = curl;
    t.options = &options;
    t.onChunk = &onChunk;

    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (options.headOnly) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!options.method.isEmpty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.constData());
    if (options.post) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!options.userAgent.isEmpty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    CURLcode code = perform(curl, t);
    if (code == CURLE_OK && !t.pending.empty() && onChunk && !onChunk(t.pending.data(), t.pending.size())) {
        t.callerStopped = true;
        code = CURLE_WRITE_ERROR;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    for (qsizetype i = 0; i < options.captureHeaders.size(); ++i)
        result.headerValues.append(size_t(i) < t.captured.size() ? QByteArray::fromStdString(t.captured[size_t(i)]) : QByteArray());
    if (t.statusRejected) {
        // Our own stop on the status: not a failure of the transfer.
    } else if (code != CURLE_OK) {
        result.failed = true;
        result.error = t.capExceeded ? CURLE_FILESIZE_EXCEEDED : code;
        result.errorText = (!t.capExceeded && errorBuffer[0])
                               ? QString::fromUtf8(errorBuffer)
                               : QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(result.error)));
    }
    curl_easy_cleanup(curl);
    return result;
}
