#pragma once
// The application object: runs the whole program from InitInstance.
class QWidget;

class CZembrinApp {
public:
    CZembrinApp();
    virtual ~CZembrinApp();

    // Start-up, the main window's modal run, teardown. Always returns false: the program
    // ends when the main window has closed.
    virtual bool InitInstance();

    QWidget *m_pMainWnd = nullptr;  // the main window while it exists; SIGTERM closes it
};

extern CZembrinApp theApp;
