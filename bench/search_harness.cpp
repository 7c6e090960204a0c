// Words to the first result shown, through the search window as the program has it: the words
// given to the window, its search through the local service (origins from the environment),
// timed until its rows are filled and the list painted ("FIRST <words> <ms>"). Once a search's
// pictures have all come, the whole window is painted a few times ("PAINT <rows> <ms>").
// Usage: search_harness WORDS... (the first is a warm-up).
#include <QApplication>
#include <QTreeWidget>
#include <clocale>

#include "LoadTiming.h"
#include "video/SearchDlg.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QWidget owner;
    owner.show();
    CSearchDlg search;
    search.Create(&owner);
    search.Open();
    if (!waitFor([&] { return search.isVisible(); }, 10000)) qFatal("no search window");
    const QStringList words = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < words.size(); ++i) {
        idle(200);
        qint64 t0 = 0;
        const qint64 t1 = stampOf(&search, &CSearchDlg::resultsShown, 30000, [&] {
            t0 = monotonicNs();
            search.Open(words[i]);
        });
        if (!t1 || search.m_listCtrl->topLevelItemCount() == 0) qFatal("no results for %s", qPrintable(words[i]));
        // Shown means painted: the list's paint is part of the figure.
        search.m_listCtrl->viewport()->repaint();
        const qint64 t2 = monotonicNs();
        if (i == 0) std::printf("WARMUP\n");
        else std::printf("FIRST %s %.3f\n", qPrintable(QString(words[i]).replace(u' ', u'_')), (t2 - t0) / 1e6);
        if (!waitFor([&] { return !search.Searching(); }, 30000)) qFatal("the pictures never came");
        int pictures = 0;
        for (int r = 0; r < search.m_listCtrl->topLevelItemCount(); ++r)
            pictures += !search.m_listCtrl->topLevelItem(r)->icon(0).isNull();
        if (pictures != search.m_listCtrl->topLevelItemCount()) qFatal("%d rows without their picture",
                                                                         search.m_listCtrl->topLevelItemCount() - pictures);
        for (int k = 0; k < 5; ++k) {
            const qint64 p0 = monotonicNs();
            search.repaint();
            std::printf("PAINT %d %.3f\n", search.m_listCtrl->topLevelItemCount(), (monotonicNs() - p0) / 1e6);
        }
        std::fflush(stdout);
    }
    return 0;
}
