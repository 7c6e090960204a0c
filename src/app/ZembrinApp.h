#pragma once
// The application object: runs the whole program from InitInstance.
class QWidget;
struct StartOptions;

class CZembrinApp {
public:
    CZembrinApp();
    virtual ~CZembrinApp();

    // Start-up, the main window's modal run, teardown, for the command line main() read.
    // Always returns false: the program ends when the main window has closed.
    virtual bool InitInstance(const StartOptions &options);

    QWidget *m_pMainWnd = nullptr;  // the main window while it exists; SIGTERM closes it
};

extern CZembrinApp theApp;
