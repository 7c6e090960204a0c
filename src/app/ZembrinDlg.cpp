#include "app/ZembrinDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <cstdio>
#include <ctime>

#include "app/AboutDlg.h"
#include "app/MakerPage.h"
#include "app/MinimizedIcon.h"
#include "app/PlayThrough.h"
#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "platform/MessageBox.h"
#include "res/ProgramIcon.h"
#include "res/Resource.h"
#include "res/Templates.h"

CZembrinDlg::CZembrinDlg() : DialogWindow(MainTemplate()), m_hIcon(ProgramIcon()) {}

CZembrinDlg::~CZembrinDlg() = default;

bool CZembrinDlg::OnInitDialog() {
    DialogWindow::OnInitDialog();

    // The window menu: what the title-bar menu offers, then the About item.
    m_pSysMenu = new QMenu(this);
    m_pSysMenu->addAction(QStringLiteral("最小化(&N)"))->setData(SC_MINIMIZE);
    m_pSysMenu->addAction(QStringLiteral("閉じる(&C)"))->setData(SC_CLOSE);
    m_pSysMenu->addAction(SearchMenuText())->setData(IDM_SEARCH);
    m_pSysMenu->addAction(QueueMenuText())->setData(IDM_QUEUE);
    m_pSysMenu->addAction(KeptMenuText())->setData(IDM_KEPT);
    m_pSysMenu->addAction(ResolverMenuText())->setData(IDM_RESOLVER);
    const QString about = AboutMenuText();
    if (!about.isEmpty()) {
        m_pSysMenu->addSeparator();
        m_pSysMenu->addAction(about)->setData(IDM_ABOUTBOX);
    }
    connect(m_pSysMenu, &QMenu::triggered, this,
            [this](QAction *a) { OnSysCommand(a->data().toUInt(), 0); });

    setWindowIcon(m_hIcon);
    // A box raised while no window of ours is active belongs here.
    SetMessageBoxOwner(this);

    m_controlDlg.Create(this);
    m_controlDlg.show();
    // A right click on the panel's background belongs to this window's menu.
    m_controlDlg.installEventFilter(this);

    // The search window plays through the panel; words typed into the panel's box open it.
    m_searchDlg.m_pControl = &m_controlDlg;
    m_searchDlg.Create(this);
    connect(&m_controlDlg, &CControlDlg::searchRequested, &m_searchDlg, [this](const QString &words) {
        m_searchDlg.Open(words);
    });
    // The queue window plays through the panel too, and takes the lists the box names.
    m_queueDlg.m_pControl = &m_controlDlg;
    m_queueDlg.Create(this);
    m_queueDlg.LoadQueue();
    connect(&m_controlDlg, &CControlDlg::listRequested, &m_queueDlg,
            [this](const QString &listId, const QString &videoId) { m_queueDlg.OpenList(listId, videoId); });
    // キューに追加 in the search and history windows: the entry goes to the end of the queue.
    connect(&m_searchDlg, &CSearchDlg::addToQueueRequested, &m_queueDlg,
            [this](const QString &id, const QString &title, int duration) { m_queueDlg.Enqueue(id, title, duration); });
    connect(&m_controlDlg, &CControlDlg::addToQueueRequested, &m_queueDlg,
            [this](const QString &id, const QString &title) { m_queueDlg.Enqueue(id, title, -1); });
    // The kept videos play through the panel as well.
    m_keptDlg.m_pControl = &m_controlDlg;
    m_keptDlg.Create(this);
    // The queue played through, one entry after another, and the Player's 次へ / 前へ.
    if (MovieEngine *engine = m_controlDlg.Engine()) {
        m_playThrough = std::make_unique<PlayThrough>(m_queueDlg, m_controlDlg, *engine);
        connect(engine, &MovieEngine::playbackRestarted, &m_queueDlg, &CQueueDlg::ShowOpened);
    }

    QueryGlassEnabled(&m_bGlass);
    m_margins = MARGINS{8, 5, 24, 5};
    if (m_bGlass) ExtendGlassFrame(this, m_margins);

    if (auto *link = Item<QLabel>(IDC_LINK))
        connect(link, &QLabel::linkActivated, this, [] { OpenMakerPage(); });

    update();
    return true;
}

bool CZembrinDlg::DestroyWindow() {
    m_playThrough.reset();  // nothing plays on while the windows close
    m_searchDlg.DestroyWindow();
    m_queueDlg.DestroyWindow();
    m_keptDlg.DestroyWindow();
    m_controlDlg.DestroyWindow();
    return DialogWindow::DestroyWindow();
}

void CZembrinDlg::done(int r) {
    LongCommand::Abandon();
    DialogWindow::done(r);
}

void CZembrinDlg::OnSysCommand(unsigned nID, qintptr) {
    switch (nID & 0xFFF0) {
    case IDM_ABOUTBOX: {
        // Owned by this window and centred over it.
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
        break;
    }
    case IDM_SEARCH:
        m_searchDlg.Open();
        break;
    case IDM_QUEUE:
        m_queueDlg.Open();
        break;
    case IDM_KEPT:
        m_keptDlg.Open();
        break;
    case IDM_RESOLVER:
        emit resolverWindowRequested();
        break;
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_CLOSE:
        close();
        break;
    default:
        break;
    }
}

void CZembrinDlg::OnCompositionChanged() {
    // The state may have changed either way, so it is asked for again before the frame is
    // extended.
    QueryGlassEnabled(&m_bGlass);
    if (m_bGlass) ExtendGlassFrame(this, m_margins);
    update();
}

void CZembrinDlg::paintEvent(QPaintEvent *e) {
    // A minimized window shows only its background and the program icon; the return skips the
    // normal dialog painting.
    if (isMinimized()) {
        QPainter painter(this);
        const int extent = style()->pixelMetric(QStyle::PM_LargeIconSize);
        const QSize iconSize(extent, extent);
        painter.fillRect(rect(), palette().window());
        m_hIcon.paint(&painter, QRect(MinimizedIconPosition(rect().size(), iconSize), iconSize));
        return;
    }
    DialogWindow::paintEvent(e);
}

void CZembrinDlg::showEvent(QShowEvent *e) {
    DialogWindow::showEvent(e);
    // Show events come again after each hide. The flag is set before the debug test, so only the
    // first one can print a stamp.
    if (m_shownOnce) return;
    m_shownOnce = true;
    // Start-up time stamp for the benchmarks: debug mode and ZEMBRIN_STAMP_SHOWN only, so the
    // debug console stays as it is otherwise.
    if (GetAppContext().DebugMode != 1 || !qEnvironmentVariableIsSet("ZEMBRIN_STAMP_SHOWN")) return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds are joined into one count: 12 s and 345 ns print as 12000000345. The
    // monotonic clock has no fixed epoch, so the number only means something against another
    // reading of that clock on the same running system.
    std::printf("SHOWN %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    // Output to a pipe is buffered, so without the flush a waiting reader would see the line late.
    std::fflush(stdout);
}

void CZembrinDlg::contextMenuEvent(QContextMenuEvent *e) {
    showSystemMenu(e->globalPos());
    e->accept();
}

bool CZembrinDlg::eventFilter(QObject *watched, QEvent *e) {
    if (watched == &m_controlDlg && e->type() == QEvent::ContextMenu) {
        showSystemMenu(static_cast<QContextMenuEvent *>(e)->globalPos());
        // Consumes the event, so the panel does not handle the same click as well.
        return true;
    }
    return DialogWindow::eventFilter(watched, e);
}

void CZembrinDlg::keyPressEvent(QKeyEvent *e) {
    // The modifiers must match exactly: Ctrl+Shift+F10 falls through to the base class.
    const bool shiftF10 = e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier;
    if (shiftF10 || (e->key() == Qt::Key_Menu && e->modifiers() == Qt::NoModifier)) {
        // A key press carries no mouse position, so the menu opens at the top left of the window's
        // client area.
        showSystemMenu(mapToGlobal(QPoint(0, 0)));
        e->accept();
        return;
    }
    DialogWindow::keyPressEvent(e);
}

void CZembrinDlg::showSystemMenu(const QPoint &globalPos) {
    // The pointer is null until OnInitDialog has run. popup() returns at once, and the choice
    // arrives later through the triggered signal.
    if (m_pSysMenu) m_pSysMenu->popup(globalPos);
}
