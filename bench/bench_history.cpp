// The history file and the history window's list, timed in-process with Google Benchmark.
// Reports time per call and, as the "per_entry" counter, time per entry, so linear growth
// shows as a flat per-entry figure across the sizes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "history/HistoryDlg.h"
#include "history/HistoryList.h"
#include "platform/AppContext.h"

namespace {
QTemporaryDir *g_dir = nullptr;

QString entryId(int i) { return QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0')); }
QString entryTitle(int i) { return QStringLiteral("ベンチマーク用の動画タイトル その%1").arg(i); }

// A history file of n entries written the way the program writes it (CRLF, UTF-8).
QString historyFile(int n) {
    const QString path = g_dir->filePath(QStringLiteral("History-%1.ini").arg(n));
    if (QFile::exists(path)) return path;
    QString text = QStringLiteral("[SYSTEM]\r\nCOUNT=%1\r\n").arg(n);
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("[ITEM%1]\r\nVIDEOID=%2\r\nTITLE=%3\r\n").arg(i).arg(entryId(i), entryTitle(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) qFatal("cannot write %s", qPrintable(path));
    return path;
}

HistoryList loaded(int n) {
    HistoryList list;
    if (!list.Load(historyFile(n)) || list.size() != n) qFatal("history of %d did not load", n);
    return list;
}

void perEntry(benchmark::State &state, int n) {
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["entries"] = n;
    state.counters["per_entry"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadHistory(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const QString path = historyFile(n);
    for (auto _ : state) {
        HistoryList list;
        list.Load(path);
        benchmark::DoNotOptimize(list.size());
    }
    perEntry(state, n);
}
BENCHMARK(BM_LoadHistory)->Arg(50)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Saving over the file the list came from, as the program does when its window goes.
void BM_SaveHistory(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const HistoryList list = loaded(n);
    const QString path = g_dir->filePath(QStringLiteral("Saved-%1.ini").arg(n));
    QFile::remove(path);
    QFile::copy(historyFile(n), path);
    for (auto _ : state) {
        if (!list.Save(path)) state.SkipWithError("save failed");
    }
    perEntry(state, n);
}
BENCHMARK(BM_SaveHistory)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Refilling the shown list; range(1) = 1 keeps the last row selected, so the refill also
// finds it again and scrolls to it. The paint that follows is timed too.
void BM_RefreshHistoryList(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const bool selected = state.range(1) != 0;
    CHistoryDlg dlg;
    dlg.Create(nullptr);
    dlg.m_items = loaded(n);
    dlg.show();
    dlg.RefreshHistoryList();
    QApplication::processEvents();
    if (selected) dlg.m_listCtrl->setCurrentItem(dlg.m_listCtrl->topLevelItem(n - 1));
    if (selected && dlg.GetSelectionMark() != n - 1) state.SkipWithError("selection not taken");
    for (auto _ : state) {
        dlg.RefreshHistoryList();
        QApplication::processEvents();
    }
    if (dlg.m_listCtrl->topLevelItemCount() != n) state.SkipWithError("wrong row count");
    if (selected && dlg.GetSelectionMark() != n - 1) state.SkipWithError("selection lost");
    perEntry(state, n);
    dlg.DestroyWindow();
}
BENCHMARK(BM_RefreshHistoryList)
    ->Args({50, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({50, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    // The window reads and writes History.ini in the program folder: keep it in ours.
    GetAppContext().CurrentDir = dir.path();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
