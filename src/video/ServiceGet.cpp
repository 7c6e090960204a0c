/*
 * Sends a blocking GET to the service under the title lookup's time-outs, with the caller's own
 * size cap and stop flag.
 */
#include "video/ServiceGet.h"

#include "res/Endpoints.h"
#include "res/SignInRequests.h"
#include "video/TitleLookup.h"

HttpOptions ServiceOptions(qint64 cap, const StopFlag &stop) {
    const LookupOptions &lookup = GetLookupOptions();
    HttpOptions options;
    options.connectTimeoutMs = lookup.connectTimeoutMs;
    options.timeoutMs = lookup.timeoutMs;
    options.maxBodyBytes = cap;
    // Holds its own copy of stop, so the options may outlive the caller's.
    options.abortRequested = [stop] { return stop.Stopped(); };
    return options;
}

HttpResult ServiceGet(const QString &pathAndQuery, qint64 cap, const StopFlag &stop, QByteArray *body,
                      QList<QByteArray> capture) {
    HttpOptions options = ServiceOptions(cap, stop);
    options.captureHeaders = std::move(capture);
    return HttpGet(WithSignIn(FeedOrigin() + pathAndQuery).toUtf8(), options, [body](const char *data, std::size_t size) {
        // Adds to what body already holds, zero bytes included.
        body->append(data, qsizetype(size));
        return true;
    });
}
