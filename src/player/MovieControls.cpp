/*
 * Lays out, paints and handles the control band along the bottom of the movie. The layout follows
 * from the area's size through unit() and PartRect, which painting and hit testing share, so a
 * part is pressed where it is drawn. Presses and drags change nothing in the engine directly: they
 * go out as intent signals, and the result comes back through the engine's state. That state is
 * read afresh on painting, while engineChanged decides whether a repaint is worth asking for.
 * SetArea must have run before the parts have useful places.
 */
#include "player/MovieControls.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "player/MovieEngine.h"

namespace {
// Design sizes at the Player's default size (about 300 x 185); everything scales from these.
constexpr double kBand = 34;      // height of the whole band
constexpr double kSeekZone = 11;  // the seek bar's strip at the top of the band
constexpr double kTrack = 3;      // thickness of the bars
constexpr double kPad = 6;
constexpr double kVolumeWidth = 46;
constexpr double kFont = 11;      // pixels

// Rounds down to whole seconds: 65.9 gives "1:05" and 3725 gives "1:02:05". A negative time stands
// for an unknown one.
QString clock(double seconds) {
    if (seconds < 0) return QStringLiteral("-:--");
    const qint64 s = qint64(std::floor(seconds));
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString SpeedText(double speed) {
    return qFuzzyCompare(speed, 1.0) ? QStringLiteral("標準") : QString::number(speed);
}

MovieControls::MovieControls(const MovieEngine *engine, QObject *parent) : QObject(parent), m_engine(engine) {
    connect(engine, &MovieEngine::stateChanged, this, &MovieControls::engineChanged);
    connect(engine, &MovieEngine::captionsChanged, this, &MovieControls::engineChanged);
}

// The smaller of the two ratios wins, so the band fits a wide or a tall area alike: 600 x 370
// gives 2. The limits keep the parts usable in a tiny area and stop them growing on a large one,
// where 1920 x 1080 would give 5.8 and gets 2.5.
double MovieControls::unit() const {
    return qBound(0.8, std::min(m_area.height() / 185.0, m_area.width() / 300.0), 2.5);
}

void MovieControls::SetArea(QSize area) {
    m_area = area;
    // An area lower than the band gets a band of its own height. At 300 x 185 the band is 34 high
    // and starts at y 151.
    const int h = qMin(area.height(), int(std::lround(kBand * unit())));
    m_rect = QRect(0, area.height() - h, area.width(), h);
    if (m_visible) emit changed();
}

void MovieControls::SetVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    if (!visible) m_hover = false;
    // Engine changes are ignored while hidden, so the remembered text may be stale. Clearing it
    // makes the next engine change after showing count as new.
    m_shown.clear();
    emit changed();
}

// Seek spans the top strip; below it Play sits at the left, and Volume, Mute and Captions are
// placed from the right edge inwards. At unit 1 and 300 wide the row is 34 - 11 = 23 high, with
// Play at x 6, Captions at 195 (30 wide), Mute at 225 and Volume at 248.
QRect MovieControls::PartRect(Part part) const {
    const double u = unit();
    const int pad = int(std::lround(kPad * u));
    const int zone = int(std::lround(kSeekZone * u));
    const int top = m_rect.top();
    const int width = m_rect.width();
    const int row = m_rect.height() - zone;
    const int vol = int(std::lround(kVolumeWidth * u));
    switch (part) {
    case Part::Seek:
        return QRect(pad, top, width - 2 * pad, zone);
    case Part::Play:
        return QRect(pad, top + zone, row, row);
    case Part::Volume:
        return QRect(width - pad - vol, top + zone, vol, row);
    case Part::Mute:
        return QRect(width - pad - vol - row, top + zone, row, row);
    case Part::Captions:
        return QRect(width - pad - vol - row - int(std::lround(row * 1.3)), top + zone, int(std::lround(row * 1.3)), row);
    case Part::None:
        break;
    }
    return {};
}

QString MovieControls::TimeText() const {
    const PlaybackState &s = m_engine->State();
    double t = s.timePos;
    // During a seek drag the time under the pointer is shown, not the played one: halfway through
    // 200 s reads "1:40 / 3:20".
    if (m_drag == Part::Seek && s.duration > 0) t = m_dragFraction * s.duration;
    QString text = clock(t) + QStringLiteral(" / ") + clock(s.duration);
    // A speed other than 標準 stays in view, so a lecture left at 2× is not taken for the real pace.
    if (!qFuzzyCompare(s.speed, 1.0)) text += QStringLiteral("  ×") + QString::number(s.speed);
    return text;
}

void MovieControls::engineChanged() {
    if (!m_visible) return;
    // Time moves every frame; paint only when something drawn changes.
    const PlaybackState &s = m_engine->State();
    const int w = PartRect(Part::Seek).width();
    // Times are compared as pixels of the seek bar: with 288 pixels for 600 s, the position moves
    // one about every 2 s. An unknown duration gives -1, distinct from a position at the start.
    auto px = [&](double t) { return s.duration > 0 ? int(w * qBound(0.0, t / s.duration, 1.0)) : -1; };
    // This text stands for what Paint draws from the engine. Anything new that is painted from the
    // engine's state must be added here, or its changes will not trigger a repaint.
    const QString shown = TimeText() + QStringLiteral("|%1|%2|%3|%4|%5|%6|%7")
                                           .arg(px(s.timePos))
                                           .arg(px(s.bufferedEnd))
                                           .arg(s.paused)
                                           .arg(int(s.volume))
                                           .arg(s.mute)
                                           .arg(m_engine->CaptionInUse())
                                           .arg(m_engine->Captions().size());
    if (shown == m_shown) return;
    m_shown = shown;
    emit changed();
}

void MovieControls::Paint(QPainter &p) const {
    if (!m_visible) return;
    const PlaybackState &s = m_engine->State();
    const double u = unit();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // A dark band that fades out upwards, so white text reads on any picture.
    QLinearGradient shade(0, m_rect.top(), 0, m_rect.bottom());
    shade.setColorAt(0, QColor(0, 0, 0, 90));
    shade.setColorAt(1, QColor(0, 0, 0, 190));
    p.fillRect(m_rect, shade);

    const QColor light(255, 255, 255);
    const QColor dim(255, 255, 255, 80);
    const QColor loaded(255, 255, 255, 150);
    const QColor played(230, 33, 23);
    const double track = std::max(2.0, kTrack * u);

    // Seek bar: the whole movie, what is read ahead, where it is.
    const QRect seek = PartRect(Part::Seek);
    // For an odd height, QRect's centre is the middle pixel's top edge, so half a pixel more gives
    // the true middle: a strip 11 high has its centre at 5 and its middle at 5.5.
    const double ty = seek.center().y() + 0.5 - track / 2;
    auto bar = [&](double from, double to, const QColor &c) {
        if (to <= from) return;
        p.fillRect(QRectF(seek.left() + from * seek.width(), ty, (to - from) * seek.width(), track), c);
    };
    bar(0, 1, dim);
    if (s.duration > 0) {
        // A drag overrides the played position, so the knob stays under the pointer while the core
        // is still catching up with the seeks.
        const double at = m_drag == Part::Seek ? m_dragFraction : qBound(0.0, s.timePos / s.duration, 1.0);
        const double ahead = qBound(0.0, s.bufferedEnd / s.duration, 1.0);
        // The read-ahead part starts at the position, not at 0. If the buffer ends before the
        // position, as it can when dragging ahead, bar draws nothing.
        bar(at, ahead, loaded);
        bar(0, at, played);
        p.setPen(Qt::NoPen);
        p.setBrush(played);
        p.drawEllipse(QPointF(seek.left() + at * seek.width(), ty + track / 2), track * 1.6, track * 1.6);
    }

    // Play / pause.
    const QRectF play = QRectF(PartRect(Part::Play)).adjusted(5 * u, 5 * u, -5 * u, -5 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    // The symbol shows what a press will do: a triangle to play while paused, two bars to pause
    // while playing.
    if (s.paused) {
        QPainterPath tri;
        tri.moveTo(play.topLeft());
        tri.lineTo(play.right(), play.center().y());
        tri.lineTo(play.bottomLeft());
        tri.closeSubpath();
        p.drawPath(tri);
    } else {
        const double w = play.width() / 3;
        p.drawRect(QRectF(play.left(), play.top(), w, play.height()));
        p.drawRect(QRectF(play.right() - w, play.top(), w, play.height()));
    }

    // Elapsed / total.
    QFont f = p.font();
    f.setPixelSize(std::max(8, int(std::lround(kFont * u))));
    p.setFont(f);
    p.setPen(light);
    const QRect playRect = PartRect(Part::Play);
    const QRect mute = PartRect(Part::Mute);
    const QRect captions = PartRect(Part::Captions);
    // The time takes the room between Play and Captions, less a gap of about 4 units on both
    // sides.
    const QRect text(playRect.right() + int(4 * u), playRect.top(), captions.left() - playRect.right() - int(8 * u),
                     playRect.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, TimeText());

    // 字幕: filled while captions show, an outline when they can be turned on, faint without any.
    const QRectF cc = QRectF(captions).adjusted(2 * u, 6 * u, -2 * u, -6 * u);
    const bool offered = !m_engine->Captions().isEmpty();
    const bool showing = m_engine->CaptionInUse() >= 0;
    p.setPen(QPen(offered ? light : dim, std::max(1.0, 1.2 * u)));
    p.setBrush(showing ? QBrush(light) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(cc, 2 * u, 2 * u);
    QFont small = f;
    small.setPixelSize(std::max(6, int(std::lround(cc.height() * 0.7))));
    p.setFont(small);
    p.setPen(showing ? QColor(0, 0, 0) : offered ? light : dim);
    p.drawText(cc, Qt::AlignCenter, QStringLiteral("字幕"));
    p.setFont(f);
    p.setPen(light);
    // The brush must be set again here: without captions showing it is empty, and the speaker
    // would be drawn with no fill.
    p.setBrush(light);

    // Speaker, crossed out when muted.
    const QRectF spk = QRectF(mute).adjusted(5 * u, 6 * u, -5 * u, -6 * u);
    QPainterPath cone;
    cone.moveTo(spk.left(), spk.top() + spk.height() * 0.3);
    cone.lineTo(spk.left() + spk.width() * 0.3, spk.top() + spk.height() * 0.3);
    cone.lineTo(spk.left() + spk.width() * 0.6, spk.top());
    cone.lineTo(spk.left() + spk.width() * 0.6, spk.bottom());
    cone.lineTo(spk.left() + spk.width() * 0.3, spk.top() + spk.height() * 0.7);
    cone.lineTo(spk.left(), spk.top() + spk.height() * 0.7);
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.drawPath(cone);
    p.setPen(QPen(light, std::max(1.0, 1.4 * u)));
    const double x0 = spk.left() + spk.width() * 0.72;
    if (s.mute) {
        p.drawLine(QPointF(x0, spk.top() + spk.height() * 0.25), QPointF(spk.right(), spk.bottom() - spk.height() * 0.25));
        p.drawLine(QPointF(x0, spk.bottom() - spk.height() * 0.25), QPointF(spk.right(), spk.top() + spk.height() * 0.25));
    } else if (s.volume > 0) {
        p.setBrush(Qt::NoBrush);
        const double r = spk.width() * 0.3;
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right, so this
        // runs from -50 to +50 degrees and bulges away from the speaker.
        p.drawArc(QRectF(x0 - r, spk.center().y() - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
    }

    // Volume.
    const QRect vol = PartRect(Part::Volume);
    const double vy = vol.center().y() + 0.5 - track / 2;
    // Muting draws the level as 0 but leaves the volume in the state as it is, so the bar returns
    // to it after unmuting. A volume of 50 fills half the bar.
    const double level = s.mute ? 0 : qBound(0.0, s.volume / 100, 1.0);
    p.fillRect(QRectF(vol.left(), vy, vol.width(), track), dim);
    p.fillRect(QRectF(vol.left(), vy, vol.width() * level, track), light);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(QPointF(vol.left() + vol.width() * level, vy + track / 2), track * 1.5, track * 1.5);
    p.restore();
}

// The order settles overlaps in a narrow area. At 100 x 185, Play covers x 5 to 22 and Captions
// starts at 17, so a press at 20 is Play's.
MovieControls::Part MovieControls::partAt(QPoint pos) const {
    for (Part part : {Part::Seek, Part::Play, Part::Captions, Part::Mute, Part::Volume})
        if (PartRect(part).contains(pos)) return part;
    return Part::None;
}

// A pointer beyond either end of the bar gives 0 or 1, so a drag may leave the bar sideways. With
// the bar at x 6 and 288 wide, x 150 gives 0.5.
double MovieControls::fractionAt(Part bar, int x) const {
    const QRect r = PartRect(bar);
    return r.width() > 0 ? qBound(0.0, double(x - r.left()) / r.width(), 1.0) : 0.0;
}

void MovieControls::dragTo(int x, bool final) {
    const double f = fractionAt(m_drag, x);
    if (m_drag == Part::Volume) {
        // The new level is not kept here: the bar moves when the engine reports the volume back.
        emit intent({MovieIntent::SetVolume, f * 100});
        return;
    }
    m_dragFraction = f;
    const double duration = m_engine->State().duration;
    // While dragging, the nearest key frame answers at once; the release lands exactly.
    if (duration > 0) emit intent({MovieIntent::SeekTo, f * duration, final});
    // The knob and the time follow m_dragFraction, which the engine knows nothing of, so the
    // repaint is asked for here. With an unknown duration no seek is sent.
    emit changed();
}

// True means the band took the press, even between its parts; false means it was hidden or the
// press lay outside.
bool MovieControls::Press(QPoint pos) {
    if (!m_visible || !m_rect.contains(pos)) return false;
    switch (partAt(pos)) {
    case Part::Play:
        emit intent({MovieIntent::TogglePause});
        break;
    case Part::Mute:
        emit intent({MovieIntent::ToggleMute});
        break;
    case Part::Captions:
        emit intent({MovieIntent::ToggleCaption});
        break;
    case Part::Seek:
    case Part::Volume:
        // m_drag must be set before dragTo, which reads it to choose the bar and the intent.
        m_drag = partAt(pos);
        dragTo(pos.x(), false);
        break;
    case Part::None:
        break;
    }
    return true;
}

void MovieControls::Move(QPoint pos) {
    m_hover = m_visible && m_rect.contains(pos);
    // The part is not looked up again, so a drag stays with the bar it began on wherever the
    // pointer goes.
    if (m_drag != Part::None) dragTo(pos.x(), false);
}

void MovieControls::Release(QPoint pos) {
    // The exact seek must go out before m_drag is cleared, since dragTo depends on it. Volume
    // needs no closing step: its level was sent during the drag.
    if (m_drag == Part::Seek) dragTo(pos.x(), true);
    m_drag = Part::None;
}
