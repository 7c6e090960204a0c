#pragma once
// The Player's controls, drawn over the bottom of the picture: play/pause, the elapsed
// time, the seek bar with what is read ahead, the total time, mute and volume.
#include <QRect>
#include <QWidget>

class MovieEngine;

class MovieControls : public QWidget {
    Q_OBJECT
public:
    MovieControls(MovieEngine *engine, QWidget *parent);

    // Fits the band to the bottom of the parent; its size follows the parent's.
    void Place();
    // The pointer rests on the band or drags one of its bars.
    bool Busy() const { return m_drag != Part::None || underMouse(); }

    // Where the parts are, in this widget's coordinates.
    enum class Part { None, Play, Seek, Mute, Volume };
    QRect PartRect(Part part) const;
    QString TimeText() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void engineChanged();
    Part partAt(QPoint p) const;
    double fractionAt(Part bar, int x) const;
    void dragTo(int x, bool final);
    double unit() const;  // logical pixels per design pixel; 1 at the default Player size

    MovieEngine *m_engine;
    Part m_drag = Part::None;
    double m_dragFraction = 0;  // where the seek bar is held while dragged
    QString m_shown;            // what the last paint showed, to skip paints that change nothing
};
