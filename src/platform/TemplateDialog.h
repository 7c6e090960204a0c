#pragma once
// Base of every window of the program: a QDialog realised from a DialogTemplate,
// with controls reachable by their IDs and a small data exchange like the classic one.
#include <QDialog>
#include <QHash>
#include <functional>

#include "platform/DialogTemplate.h"

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(const DialogTemplate &t, QWidget *parent = nullptr);
    ~TemplateDialog() override;

    // Creates the window from the layout (hidden unless the layout says visible) and
    // runs OnInitDialog. A null parent makes a top-level window of its own.
    bool Create(QWidget *parent = nullptr);
    // Creates the window, runs it modally, then runs DestroyWindow. Returns the exec() result.
    int DoModal();
    // Tears the window down; overrides destroy what they own first, then call the base.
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

private:
    void build();

    DialogTemplate m_template;
    DialogUnits m_units;
    QHash<int, QWidget *> m_items;
    bool m_built = false;
    bool m_created = false;
};
