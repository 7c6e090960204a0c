#include "app/ZembrinApp.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/OutsideRequests.h"
#include "app/ResolverSetupDialog.h"
#include "app/StartOptions.h"
#include "app/StartUp.h"
#include "app/ZembrinDlg.h"
#include "desktop/Mpris.h"
#include "desktop/ScreenSaverInhibitor.h"
#include "desktop/SingleInstance.h"
#include "desktop/WindowPlacement.h"
#include "platform/AppContext.h"
#include "res/SignInBrowser.h"
#include "res/ProgramIcon.h"
#include "res/ProgramTexts.h"
#include "res/SettingsFile.h"

CZembrinApp theApp;

CZembrinApp::CZembrinApp() = default;

CZembrinApp::~CZembrinApp() = default;

bool CZembrinApp::InitInstance(const StartOptions &options) {
    QCoreApplication::setApplicationName(ProgramName());
    InstallQtTexts();
    // Matches the installed desktop entry, so docks show its name and icon for our windows.
    QGuiApplication::setDesktopFileName(DesktopId());
    // Every window, the About box's icon control included, shows the program icon (IDR_MAINFRAME).
    QApplication::setWindowIcon(ProgramIcon());

    // A Zembrin already running takes the command line over, and this one ends.
    const QString target = options.target;
    if (SingleInstance::HandOver(target)) return false;
    SingleInstance instance;
    // Two starts at once: the one that lost the name hands over to the winner.
    if (!instance.Claim() && SingleInstance::HandOver(target)) return false;

    std::optional<CZembrinDlg> dlg(std::in_place);
    m_pMainWnd = &*dlg;
    SetUpProcess(GetAppContext(), options);
    OutsideRequests outside(*dlg);

    // Live videos cannot be fetched as things are: say so over the main window and offer a fix.
    std::unique_ptr<ResolverSetupDialog> offer;
    if (const auto problem = ResolverProblem::FromEnvironment(); problem.kind() != ResolverProblem::Kind::None) {
        offer = std::make_unique<ResolverSetupDialog>(
            problem, ResolverProblem::SetUpCommand(qEnvironmentVariable("ZEMBRIN_LAUNCHER")), &*dlg);
        QTimer::singleShot(0, offer.get(), [&offer] { offer->show(); });
    }
    // The resolver window, made on first need: one window whoever asks for it.
    const auto openResolverWindow = [&offer, &dlg](const QString &problem) -> ResolverSetupDialog & {
        if (!offer)
            offer = std::make_unique<ResolverSetupDialog>(
                ResolverProblem::FromText(problem),
                ResolverProblem::SetUpCommand(qEnvironmentVariable("ZEMBRIN_LAUNCHER")), &*dlg);
        else if (!problem.isEmpty()) offer->SetProblem(ResolverProblem::FromText(problem));
        offer->show();
        offer->raise();
        offer->activateWindow();
        return *offer;
    };
    // A Load that found the resolver unable to read the live service offers the set-up at once.
    QObject::connect(&dlg->m_controlDlg, &CControlDlg::resolverNeedsUpdate, &*dlg,
                     [openResolverWindow] { openResolverWindow(QStringLiteral("outdated")); });
    // One that a signed-in session may mend offers the sign-in setting, ready for the keyboard.
    QObject::connect(&dlg->m_controlDlg, &CControlDlg::signInMayHelp, &*dlg,
                     [openResolverWindow] { openResolverWindow(QStringLiteral("signin")).FocusSignIn(); });
    QObject::connect(&*dlg, &CZembrinDlg::resolverWindowRequested, &*dlg,
                     [openResolverWindow] { openResolverWindow(QString()); });

    // For scripted runs: close the window through its close box as soon as the run starts.
    if (qEnvironmentVariableIsSet("ZEMBRIN_CLOSE_AT_START"))
        QTimer::singleShot(0, &*dlg, [&dlg] { dlg->close(); });

    // The bus call returns at once; the load runs from the event loop.
    QObject::connect(&instance, &SingleInstance::activated, &*dlg, [&outside](const QString &t) {
        outside.Raise();
        outside.Load(t);
    });
    // The desktop's player controls and the screen saver follow the Player once it exists.
    std::unique_ptr<Mpris> mpris;
    std::unique_ptr<ScreenSaverInhibitor> screenSaver;
    WindowPlacement placement;
    QTimer::singleShot(0, &*dlg, [&] {
        CControlDlg &panel = dlg->m_controlDlg;
        placement.Load(SettingsFile::Program());
        SignInBrowser();  // the browser kept in Zembrin.ini goes with every request from now on
        PlaceWindows(placement, &*dlg, panel.PlayerWindow(), panel.HistoryWindow());
        MovieEngine *engine = outside.Engine();
        if (!engine) return;
        screenSaver = std::make_unique<ScreenSaverInhibitor>(*engine);
        mpris = std::make_unique<Mpris>(outside);
        mpris->Start();
    });
    // The command line's ID loads once the windows are up.
    if (!target.isEmpty()) QTimer::singleShot(0, &*dlg, [&dlg, target] { LoadFromOutside(*dlg, target); });

    dlg->DoModal();
    // The screen saver may blank the screen again once the program has closed.
    screenSaver.reset();
    mpris.reset();
    if (!GetAppContext().CurrentDir.isEmpty()) {
        CControlDlg &panel = dlg->m_controlDlg;
        SettingsFile &settings = SettingsFile::Program();
        CaptureWindows(placement, panel.PlayerWindow(), panel.HistoryWindow()).Save(settings);
        // The end of the run: a failure goes to standard error only.
        settings.Save(SettingsFile::Report::LogOnly);
    }

    DeleteAppContext();

    m_pMainWnd = nullptr;
    offer.reset();
    dlg.reset();
    return false;
}
