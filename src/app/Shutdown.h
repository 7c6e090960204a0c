#pragma once
// The shutdown path: a termination signal closes the main window as its close box does, so the
// settings and the history are saved on the way out (see CZembrinDlg::DestroyWindow).

// Routes SIGTERM, SIGINT, SIGQUIT and SIGHUP to ConsoleCtrlHandler on the UI thread.
// Installing twice does nothing.
void InstallShutdownHandling();

// SIGTERM and SIGINT close the modal windows on top of the main window (theApp.m_pMainWnd),
// then the main window itself; SIGQUIT and SIGHUP are ignored. Returns true: every signal counts as handled.
bool ConsoleCtrlHandler(int signalNumber);
