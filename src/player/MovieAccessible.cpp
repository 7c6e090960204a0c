/*
 * Gives Qt's accessibility layer an interface for the movie control, with its name, description
 * and state flags read from the engine at the moment they are asked for. Once the factory is
 * installed, Qt calls it when a widget needs an interface. Signals of the control and its engine
 * raise a change event, after which a screen reader can ask for the description again.
 * MovieStateText builds that text, adding captions and quality once there is a picture.
 */
#include "player/MovieAccessible.h"

#include <QAccessibleWidget>

#include "player/PictureQuality.h"
#include "player/Shockwaveflash1.h"

namespace {
class MovieAccessible : public QAccessibleWidget {
public:
    explicit MovieAccessible(CShockwaveflash1 *movie) : QAccessibleWidget(movie, QAccessible::Animation) {
        // Changes of state are announced as changes of the description.
        auto announce = [movie] {
            QAccessibleEvent e(movie, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&e);
        };
        // The slot captures the control, not this interface, and the control is also the
        // connection's context, so the slot does not depend on how long the interface lives.
        QObject::connect(movie, &CShockwaveflash1::movieStarted, movie, announce);
        QObject::connect(movie, &CShockwaveflash1::movieFailed, movie, announce);
        QObject::connect(&movie->Engine(), &MovieEngine::captionsChanged, movie, announce);
        QObject::connect(&movie->Engine(), &MovieEngine::qualityChanged, movie, announce);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("動画");
        if (t == QAccessible::Description) return MovieStateText(*movie());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const MovieEngine &e = movie()->Engine();
        s.animated = e.Playing();
        s.busy = e.Phase() == LoadPhase::WaitingForCore || e.Phase() == LoadPhase::Loading;
        return s;
    }

private:
    CShockwaveflash1 *movie() const { return static_cast<CShockwaveflash1 *>(widget()); }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    // A null return lets Qt go on to other factories and to the names of the base classes.
    if (className != QLatin1String("CShockwaveflash1")) return nullptr;
    return new MovieAccessible(static_cast<CShockwaveflash1 *>(object));
}
}  // namespace

void InstallMovieAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

namespace {
// The captions shown, as a part of the description: "、字幕: 日本語", or nothing.
QString captionPart(const MovieEngine &e) {
    const int inUse = e.CaptionInUse();
    // This test comes before at(), which needs a valid index: -1 stands for no track in use.
    if (inUse < 0 || !e.HasVideo()) return {};
    return QStringLiteral("、字幕: ") + CaptionName(e.Captions().at(inUse));
}
}  // namespace

QString MovieStateText(const CShockwaveflash1 &movie) {
    const MovieEngine &e = movie.Engine();
    // The error is tested first, so a failure is told whatever else the engine holds. Only its
    // first line is spoken; further lines are left out.
    if (!e.ErrorText().isEmpty()) return QStringLiteral("再生できません: ") + e.ErrorText().section(QLatin1Char('\n'), 0, 0);
    if (e.RequestedUrl().isEmpty()) return QStringLiteral("動画なし");
    if (!e.HasVideo()) return QStringLiteral("読み込み中");
    return (e.State().paused ? QStringLiteral("一時停止中") : QStringLiteral("再生中")) + captionPart(e) + QualityStateText(e);
}

QString QualityStateText(const MovieEngine &e) {
    // Said where there is a choice: the server names heights, or a cap is chosen.
    const QList<int> offered = OfferedHeights(e.VideoHeights());
    if (offered.isEmpty() && e.Quality() == 0) return {};
    return QStringLiteral("、画質 ") + QualityText(MarkedHeight(e.Quality(), offered));
}
