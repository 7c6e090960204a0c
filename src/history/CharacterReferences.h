#pragma once
// Titles as the user sees them. The files keep each title exactly as the feed wrote it (so they
// stay what the Windows program reads and writes); only what is shown is decoded.
#include <QString>

// title with its character references decoded: &amp; &lt; &gt; &quot; &apos; (names case
// significant), &#NNN; and &#xHHH; (also &#XHHH;) for any character XML allows. One pass:
// "&amp;lt;" gives "&lt;". A reference that is malformed, unknown, has no ';' or names a
// character XML does not allow (NUL, a surrogate, beyond U+10FFFF) stays as it stands.
QString DecodeCharacterReferences(const QString &title);
