#include "platform/Accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace {
const char kLinkProperty[] = "layoutLink";

// The role follows the window's kind at the time it is asked: a window is created as a
// plain widget and becomes top-level only when Create sets its flags.
class LayoutWindowAccessible : public QAccessibleWidget {
public:
    explicit LayoutWindowAccessible(QWidget *w) : QAccessibleWidget(w) {}
    QAccessible::Role role() const override {
        const QWidget *w = widget();
        if (!w->isWindow()) return QAccessible::Pane;
        return w->windowType() == Qt::Window ? QAccessible::Window : QAccessible::Dialog;
    }
};

class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Link) {
        addControllingSignal(QStringLiteral("linkActivated(QString)"));
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        if (!name.isEmpty()) return name;
        return QTextDocumentFragment::fromHtml(static_cast<QLabel *>(widget())->text()).toPlainText();
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override {
        // The same signal a mouse click on the link gives.
        if (action == pressAction()) emit static_cast<QLabel *>(widget())->linkActivated(QStringLiteral("#"));
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    auto *w = qobject_cast<QWidget *>(object);
    if (!w) return nullptr;
    if (className == QLatin1String("DialogWindow")) return new LayoutWindowAccessible(w);
    if (className == QLatin1String("QLabel") && w->property(kLinkProperty).toBool())
        return new LinkAccessible(static_cast<QLabel *>(w));
    return nullptr;
}
}  // namespace

void InstallLayoutAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

void MarkAsLink(QWidget *label) { label->setProperty(kLinkProperty, true); }
