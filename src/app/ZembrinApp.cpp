#include "app/ZembrinApp.h"

#include <QApplication>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/ResolverDlg.h"
#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "res/ProgramIcon.h"

CZembrinApp theApp;

CZembrinApp::CZembrinApp() = default;

CZembrinApp::~CZembrinApp() = default;

bool CZembrinApp::InitInstance() {
    QCoreApplication::setApplicationName(QStringLiteral("Zembrin"));
    // Matches the installed desktop entry, so docks show its name and icon for our windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestwick.Zembrin"));
    // Every window, the About box's icon control included, shows the program icon (IDR_MAINFRAME).
    QApplication::setWindowIcon(ProgramIcon());

    std::optional<CZembrinDlg> dlg(std::in_place);
    m_pMainWnd = &*dlg;
    ProcessCommandLine(GetAppContext());

    // Live videos cannot be fetched as things are: say so over the main window and offer a fix.
    std::unique_ptr<ResolverDlg> offer;
    if (const auto problem = ResolverProblem::FromEnvironment(); problem.kind() != ResolverProblem::Kind::None) {
        offer = std::make_unique<ResolverDlg>(
            problem, ResolverProblem::SetUpCommand(qEnvironmentVariable("ZEMBRIN_LAUNCHER")), &*dlg);
        QTimer::singleShot(0, offer.get(), [&offer] { offer->show(); });
    }

    // For scripted runs: close the window through its close box as soon as the run starts.
    if (qEnvironmentVariableIsSet("ZEMBRIN_CLOSE_AT_START"))
        QTimer::singleShot(0, &*dlg, [&dlg] { dlg->close(); });

    dlg->DoModal();

    DeleteAppContext();

    m_pMainWnd = nullptr;
    offer.reset();
    dlg.reset();
    return false;
}
