// The movie control's initial-properties decoder on any block, and on any entry data: reads
// nothing outside the data, leaves the defaults on any error, and on success accounts for
// every byte.
#include "FuzzCheck.h"
#include "player/InitialProperties.h"

namespace {
bool isDefault(const MovieSettings &s) {
    const MovieSettings d;
    return s.play == d.play && s.loop == d.loop && s.keepAspect == d.keepAspect &&
           s.background == d.background && s.contextMenu == d.contextMenu &&
           s.allowFullScreen == d.allowFullScreen && s.network == d.network;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray owned = FuzzBytes(data, size);
    // Exactly the size of the data, so ASan sees any read past its end.
    const QByteArray block = QByteArray::fromRawData(owned.constData(), owned.size());

    QList<InitEntry> entries;
    const QString parseError = ParseInitEntries(block, entries);
    if (parseError.isEmpty()) {
        qsizetype total = 2;
        for (const InitEntry &e : entries) {
            FUZZ_CHECK(e.controlId != 0);
            total += 8 + e.data.size();
        }
        FUZZ_CHECK(total == block.size());
    }

    MovieSettings settings;
    settings.play = false;  // must be reset even on error
    FlashState state;
    const QString error = LoadMovieSettings(block, kMovieControlId, settings, &state);
    if (!error.isEmpty()) {
        FUZZ_CHECK2(isDefault(settings), error);
    } else {
        FUZZ_CHECK(parseError.isEmpty());
        FUZZ_CHECK(state.values.size() == FlashValueNames().size());
    }

    FlashState direct;
    if (DecodeFlashState(block, direct).isEmpty()) {
        FUZZ_CHECK(direct.values.size() == FlashValueNames().size());
        for (qsizetype i = 0; i < direct.values.size(); ++i) {
            const FlashValue &v = direct.values[i];
            FUZZ_CHECK(v.name == FlashValueNames()[i]);
            FUZZ_CHECK(v.tag == kTagString || v.tag == kTagObject);
            if (v.tag == kTagObject) FUZZ_CHECK(v.clsid.size() == 16);
            if (!v.present) FUZZ_CHECK(v.text.isEmpty());
        }
        const MovieSettings s = MovieSettingsFrom(direct);
        FUZZ_CHECK(s.background.isValid());
    }
    return 0;
}
