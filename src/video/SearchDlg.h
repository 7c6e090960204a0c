#pragma once
// The search window (検索): words, the results as they come (picture, title, channel, length),
// and 再生, which loads the chosen one through the control panel as a Load does. Owned by
// the main window; closing it only hides it (ModelessWindow). The search and the pictures run
// in the background (Background.h); Esc, 閉じる or a new search ends one under way.
#include <QImage>

#include "platform/Background.h"
#include "platform/ModelessWindow.h"
#include "video/VideoSearch.h"

class CControlDlg;
class QLabel;
class QLineEdit;
class QTreeWidget;

class CSearchDlg : public ModelessWindow {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 64, kPictureHeight = 36;

    CSearchDlg();

    CControlDlg *m_pControl = nullptr;  // plays through its LoadFound; set before Create
    QTreeWidget *m_listCtrl = nullptr;  // IDC_RESULTLIST, once created

    // Shows the window in front with the focus; words, when given, go into its box and are
    // searched for at once.
    void Open(const QString &words = QString());
    // A search is under way (the results or their pictures).
    bool Searching() const { return m_searching; }
    const QList<FoundVideo> &Found() const { return m_found; }

    // Ends a search under way, then hides the window.
    bool DestroyWindow() override;

signals:
    // The search has its answer (or failed) and the rows are filled; pictures may follow.
    void resultsShown();
    // Every picture of the current results has come or failed.
    void picturesDone();
    // キューに追加 on the selected result (its key or its menu entry): the owner's queue takes
    // it with its title and length.
    void addToQueueRequested(const QString &videoId, const QString &title, int duration);

public slots:
    void OnSearch();
    void OnPlay();     // the selected result, through the control panel
    void OnKeep();     // 保存 of the selected result, through the control panel; the status tells how it goes
    void OnOK() override;      // Enter off the buttons: plays from the list, else searches
    void OnCancel() override;  // Esc: ends a search under way, else hides
    void OnClose() override;   // 閉じる and the close box: ends a search under way and hides

protected:
    bool OnInitDialog() override;

private:
    void stopSearch();
    void showOutcome(const SearchOutcome &outcome);
    void fetchPictures();
    void setStatus(const QString &text);
    void setBusy(bool busy);

    QLineEdit *m_words = nullptr;
    QLabel *m_status = nullptr;
    StopFlag m_stop;
    QList<FoundVideo> m_found;
    unsigned m_generation = 0;  // which search the answers that come back belong to
    int m_picturesLeft = 0;
    bool m_searching = false;
    QString m_keepingId;  // the result 保存 was last asked for
    bool m_followsKeeps = false;
};
