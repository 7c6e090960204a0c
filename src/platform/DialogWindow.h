#pragma once
// Base of every window of the program: a QDialog built from a DialogTemplate (the layout data),
// with controls reachable by their IDs and a small data exchange like the classic one.
//
// Life of a window, and where the program's files are saved on the way:
//   constructor    nothing on screen yet; a window object is a value member of its owner.
//   Create         builds the controls from the layout, runs OnInitDialog (owners create their
//                  child windows there), shows the window if the layout says visible.
//   DoModal        Create, then the modal run until the window closes (modal to the owner
//                  only, see OwnerModal.h), then DestroyWindow.
//   DestroyWindow  the end of the window's life. Overrides first destroy the windows they own
//                  and save what they keep in files, then call the base, which only hides the
//                  window and marks it not created. (docs/HACKING.md shows the program's
//                  chain and which file each window writes.)
//   destructor     frees the widgets with the object.
// Closing a window (close box, Esc, close()) only ends its modal run or hides it (a window that
// stays open beside the others: ModelessWindow.h); the last saves happen in DestroyWindow, so
// every way out of the program must pass through it (the windows also save their files as they
// change, so a crash loses nothing).
#include <QDialog>
#include <QHash>
#include <functional>

#include "platform/DialogTemplate.h"

class DialogWindow : public QDialog {
    Q_OBJECT
public:
    explicit DialogWindow(const DialogTemplate &t, QWidget *parent = nullptr);
    ~DialogWindow() override;

    // Creates the window from the layout (hidden unless the layout says visible) and
    // runs OnInitDialog. A null parent makes an application window of its own; a top-level
    // layout with a parent makes a dialog owned by it.
    bool Create(QWidget *parent = nullptr);
    // Creates the window, runs it modally, then runs DestroyWindow. Returns the exec() result.
    int DoModal();
    // Ends the window's life (see above): overrides save and destroy what they own first, then
    // call the base, which hides the window. Returns false if it was not created.
    virtual bool DestroyWindow();
    bool IsCreated() const { return m_created; }

    QWidget *GetDlgItem(int id) const { return m_items.value(id); }
    template <class T>
    T *Item(int id) const { return qobject_cast<T *>(m_items.value(id)); }

    // Moves data between members and controls: save=true reads the controls.
    bool UpdateData(bool save = true);
    const DialogTemplate &Template() const { return m_template; }
    const DialogUnits &Units() const { return m_units; }

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void DoDataExchange(bool /*save*/) {}
    // Called for a Custom control of the layout; returns the widget that stands in for it.
    virtual QWidget *CreateCustomControl(const ControlTemplate &) { return nullptr; }
    void DDX_Text(bool save, int id, QString &value);

    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void buildControls();
    void nameEditBoxesByTheirLabels(const QList<QWidget *> &built);

    DialogTemplate m_template;
    DialogUnits m_units;
    QHash<int, QWidget *> m_items;
    bool m_controlsBuilt = false;  // once per object
    bool m_created = false;        // from Create to DestroyWindow
};
