#pragma once
// The movie engine: the load room above the core. What a Load asks the movie's server first
// (MovieAnswer), a start the server holds back and its countdown, the picture quality and
// the reopen at the same place, the captions picked for each load. Every feature's load policy
// lands here; the core (MovieCore) only carries it out.
#include <QList>
#include <QString>

#include "player/MovieAnswer.h"
#include "player/MovieCore.h"
#include "player/StartCountdown.h"

class MovieEngine : public MovieCore {
    Q_OBJECT
public:
    explicit MovieEngine(const MovieSettings &settings = MovieSettings(), QObject *parent = nullptr);
    ~MovieEngine() override;

    // Layer 0 replaces the movie; others do not exist. Before the core (or its renderer)
    // exists the URL waits and plays then; a later load replaces a waiting one. ahead: the
    // question asked for it before Load (PrepareQuestion), taken when it is for this movie.
    void LoadMovie(int layer, const QString &url, const MovieQuestion &ahead = {});
    // The question a LoadMovie of url would ask its server, asked now (none when it would ask
    // none): whoever prepares the Load keeps it and hands it to LoadMovie.
    MovieQuestion PrepareQuestion(const QString &url) const;

    // The picture quality of every load from now on: a cap on its lines (0: 自動, the server's own),
    // sent with an http(s) movie's URL (WithHeightCap). A movie open now is opened again where
    // it stands, paused if it was, with a fresh answer from its server: not a new load for
    // whoever follows loads (no movieFailed of the old one, the same RequestedUrl).
    void SetQuality(int height);
    int Quality() const { return m_quality; }
    // The picture heights the current movie's server named, highest first; empty when unknown.
    const QList<int> &VideoHeights() const { return m_heights; }

    // Captions. The viewer's choice (from Zembrin.ini at start) picks the track of every load
    // among those the movie's server offers; a change takes effect at once.
    void SetCaptionChoice(const CaptionChoice &choice);
    // The viewer picks track index of Captions(), or -1 for オフ; the key C turns the last choice
    // on and off. Both announce captionChoiceChanged.
    void ChooseCaption(int index);
    void ToggleCaption();
    const CaptionChoice &CaptionChoiceNow() const { return m_captionChoice; }
    const QList<CaptionTrack> &Captions() const { return m_captions; }
    int CaptionInUse() const { return m_captionIndex; }  // index of Captions(), -1 for none

    // The address of the current load's sound when it is a stream of its own, else empty.
    QString SoundUrl() const { return m_soundUrl; }
    // A line drawn over the picture: the countdown of a movie held back till its start time
    // ("再生まであと 4 秒"), or what ShowNotice put there; empty when none.
    QString NoticeText() const { return m_notice; }
    // Shows text over the picture until the next load (why a Load failed).
    void ShowNotice(const QString &text) { setNotice(text); }

    // 次へ / 前へ: the movies around this one are the program's (its queue). It says whether there
    // is one each way; Step asks for the one after (direction > 0) or before, when there is one.
    void SetNeighbours(bool previous, bool next);
    bool HasPreviousMovie() const { return m_hasPrevious; }
    bool HasNextMovie() const { return m_hasNext; }
    void Step(int direction);

signals:
    void stepAsked(int direction);       // 1: the next movie, -1: the one before
    void captionsChanged();              // the tracks offered or the one in use changed
    void captionChoiceChanged();         // the viewer chose other captions: worth keeping
    void qualityChanged(int height);     // SetQuality took a new quality

protected:
    void rendererArrived() override;
    void opened() override;

private:
    // reopen: the movie open now plays on until the new one is handed to the core, where it
    // starts at the place the old one had reached.
    void startLoad(const QString &url, bool reopen = false);
    // url as the core and its server get it: with the quality when it is http(s).
    QString atQuality(const QString &url) const;
    // Hands url to the core, with the sound from soundUrl when it comes apart; once the
    // movie's start time has come, counting down till then.
    void loadWhenDue(const QString &url, const MovieAnswer &answer);
    void loadIntoCore(const QString &url, const QString &soundUrl);
    void setNotice(const QString &text);
    // The track of the load about to be handed to the core (set as every load's own list,
    // so none inherits the last one's), and a change while it plays.
    QString loadCaptions();
    void setCaptionChoice(const CaptionChoice &choice, bool byViewer);
    void showCaption();

    quint64 m_loadSerial = 0;  // counts loads, so a late answer about the sound is dropped
    QString m_soundUrl;        // the current load's sound, when it comes apart
    int m_quality = 0;         // SetQuality's lines, 0 for 自動
    QList<int> m_heights;      // the current load's answer's heights
    bool m_keepPlace = false;  // the next hand-over to the core starts where the movie stands
    double m_keptAt = -1;      // where the movie opened again starts, -1 when it was not
    MovieQuestion m_asking;    // the current load's question, while under way
    MovieQuestion m_ahead;     // handed to the load waiting for the core, not yet taken
    StartCountdown m_countdown;     // while a load waits for its start time
    MovieAnswer m_waiting;          // what the waiting load opens with, and when
    QList<CaptionTrack> m_captions;  // offered for the current load
    CaptionChoice m_captionChoice;
    int m_captionIndex = -1;         // of m_captions, in use
    QString m_coreCaption;           // the track the core shows, or empty
    bool m_hasPrevious = false, m_hasNext = false;  // SetNeighbours
    QString m_notice;               // drawn over the picture: the countdown, or why a Load failed
};
