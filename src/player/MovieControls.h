#pragma once
// The Player's controls, drawn over the bottom of the picture: play/pause, the elapsed
// time, the seek bar with what is read ahead, the total time, captions (字幕), mute and volume. Drawn into
// the picture's own frame (no widget of their own), so showing them costs no extra pass.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "player/MovieIntent.h"

class MovieEngine;
class QPainter;

// A speed as the Player names it: "標準" for 1, else the number ("0.25", "1.5", "2").
QString SpeedText(double speed);

class MovieControls : public QObject {
    Q_OBJECT
public:
    // Reads the engine to draw; what the viewer does comes out as intents.
    MovieControls(const MovieEngine *engine, QObject *parent);

    // The picture's size in logical pixels; the band fits its bottom and scales with it.
    void SetArea(QSize area);
    QRect Rect() const { return m_rect; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible);
    // The pointer rests on the band or drags one of its bars.
    bool Busy() const { return m_drag != Part::None || m_hover; }

    // Where the parts are, in the picture's coordinates.
    enum class Part { None, Play, Seek, Captions, Mute, Volume };
    QRect PartRect(Part part) const;
    QString TimeText() const;

    void Paint(QPainter &p) const;

    // Pointer input in the picture's coordinates. Press returns whether the band took it.
    bool Press(QPoint pos);
    void Move(QPoint pos);
    void Release(QPoint pos);
    void Leave() { m_hover = false; }

signals:
    void changed();  // something drawn changed while shown
    void intent(const MovieIntent &intent);

private:
    void engineChanged();
    Part partAt(QPoint p) const;
    double fractionAt(Part bar, int x) const;
    void dragTo(int x, bool final);
    double unit() const;  // logical pixels per design pixel; 1 at the default Player size

    const MovieEngine *m_engine;
    QSize m_area;
    QRect m_rect;
    bool m_visible = false;
    bool m_hover = false;
    Part m_drag = Part::None;
    double m_dragFraction = 0;  // where the seek bar is held while dragged
    QString m_shown;            // what the last paint showed, to skip paints that change nothing
};
