#include "app/Glass.h"

namespace {
struct OsVersionRecord {
    unsigned size = 276;
    unsigned majorVersion = 0;
    unsigned minorVersion = 0;
};

// There is no Windows version record on this platform: the read fails.
int ReadVersionRecord(OsVersionRecord *) { return 0; }

OsVersionRecord g_version;
bool g_versionRead = false;

// True when the record is available and new enough for composition.
bool compositionPlatform() {
    if (!g_versionRead) {
        OsVersionRecord v;
        if (ReadVersionRecord(&v) == 1) {
            g_version = v;
            g_versionRead = true;
        }
    }
    return g_versionRead && g_version.majorVersion >= 6;
}

// The composition calls, reached only on a platform that has them.
HRESULT compositionEnabled(BOOL *pfEnabled) {
    *pfEnabled = 0;
    return 0;
}
HRESULT extendFrame(QWidget *, const MARGINS &) { return -1; }
}  // namespace

HRESULT QueryGlassEnabled(BOOL *pfEnabled) {
    if (!compositionPlatform()) {
        *pfEnabled = 0;
        return -1;
    }
    return compositionEnabled(pfEnabled);
}

HRESULT ExtendGlassFrame(QWidget *wnd, const MARGINS &margins) {
    if (!compositionPlatform()) return -1;
    return extendFrame(wnd, margins);
}
