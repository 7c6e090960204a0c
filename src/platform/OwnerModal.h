#pragma once
// Modal runs that disable only the owner, as a classic owned dialog does: while the dialog is
// up its owner window takes no input (keys, clicks, wheel, shortcuts, its close box), but the
// owner's other owned windows and every other window of the program stay usable.
//
// Qt's own window modality blocks the owner's whole family of owned windows (they share the
// owner as transient parent), so the dialog is shown parentless to Qt, kept window-modal (it
// stays a modal widget for QApplication::activeModalWidget) and the owner is blocked here.
class QDialog;
class QWidget;

// Runs dialog until it closes, modal to owner (its top-level window). Without an owner the
// run is application-modal. Returns the dialog's result, as QDialog::exec does.
int ExecOwnerModal(QDialog &dialog, QWidget *owner);

