#pragma once
// The browser the program's requests to the service name (the wire's sign-in parameter), apart
// from Zembrin.ini so that any thread may ask: lookups and searches run on worker threads.
#include <QString>

// From now on requests name this browser; empty: none.
void UseSignInBrowser(const QString &name);
// url, a request to the service, with the browser in use; url itself with none.
QString WithSignIn(const QString &url);
