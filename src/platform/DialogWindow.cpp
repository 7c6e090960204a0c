#include "platform/DialogWindow.h"

#include "platform/Accessibility.h"
#include "platform/OwnerModal.h"

#include <QApplication>
#include <QPainter>
#include <qdrawutil.h>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeWidget>

DialogWindow::DialogWindow(const DialogTemplate &t, QWidget *parent)
    : QDialog(parent), m_template(t) {
    InstallLayoutAccessibility();
}

DialogWindow::~DialogWindow() = default;

namespace {
QString linkMarkup(const QString &text) {
    // "<a>label</a>" becomes a clickable anchor; the rest stays plain text.
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("&lt;a&gt;"), QStringLiteral("<a href=\"#\">"));
    html.replace(QStringLiteral("&lt;/a&gt;"), QStringLiteral("</a>"));
    return html;
}
// Our substitute faces are a little wider than the ones the layouts were drawn for: a label
// whose text would be cut off gets its letters drawn slightly closer instead.
void fitText(QLabel *label, int width) {
    const QFontMetrics fm(label->font());
    const int needed = fm.horizontalAdvance(label->text());
    const int letters = label->text().size();
    if (needed <= width || letters < 2) return;
    const qreal squeeze = qreal(needed - width) / (letters - 1);
    if (squeeze > fm.averageCharWidth() / 3.0) return;  // would be unreadable
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -squeeze);
    label->setFont(f);
}
// A link takes Enter itself and does nothing with it, as the classic link control does: only a
// click opens it, and Enter must not go on to press the window's default button.
class LinkEnterEater : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};
}  // namespace

void DialogWindow::buildControls() {
    if (m_controlsBuilt) return;
    m_controlsBuilt = true;
    const QFont font = TemplateFont(m_template);
    setFont(font);
    m_units = DialogUnitsOf(font);
    const int edge = ClientEdgePixels(m_template);
    setWindowTitle(m_template.caption);

    QList<QWidget *> built;  // per control of the layout, null where none was made
    for (const ControlTemplate &c : m_template.controls) {
        built.append(nullptr);
        QWidget *w = nullptr;
        switch (c.kind) {
        case ControlKind::Label: {
            auto *l = new QLabel(c.text, this);
            l->setTextFormat(Qt::PlainText);
            fitText(l, m_units.toPixels(c.rect).width());
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = l;
            break;
        }
        case ControlKind::Icon: {
            auto *l = new QLabel(this);
            const QRect px = m_units.toPixels(c.rect);
            // The program's icon is the application's window icon.
            l->setPixmap(QGuiApplication::windowIcon().pixmap(px.size()));
            w = l;
            break;
        }
        case ControlKind::Edit:
            w = new QLineEdit(c.text, this);
            break;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto *b = new QPushButton(c.text, this);
            const bool isDefault = c.kind == ControlKind::DefPushButton;
            b->setDefault(isDefault);
            // The default button alone is auto-default: Enter on another focused button is
            // handled in keyPressEvent, so the default does not move with the focus.
            b->setAutoDefault(isDefault);
            w = b;
            break;
        }
        case ControlKind::SysLink: {
            auto *l = new QLabel(this);
            // Marked before it has text: an interface made for it is kept for its lifetime.
            MarkAsLink(l);
            l->setTextFormat(Qt::RichText);
            l->setText(linkMarkup(c.text));
            // Mouse only: Enter on a focused link does nothing.
            l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            l->setOpenExternalLinks(false);
            l->installEventFilter(new LinkEnterEater(l));
            // No menu of its own ("Copy Link Location" would copy the placeholder address): a
            // right click on the link is one on its window.
            l->setContextMenuPolicy(Qt::NoContextMenu);
            w = l;
            break;
        }
        case ControlKind::ListView: {
            auto *t = new QTreeWidget(this);
            t->setRootIsDecorated(false);
            t->setItemsExpandable(false);
            t->setUniformRowHeights(true);
            t->setSelectionMode(QAbstractItemView::SingleSelection);
            t->setSelectionBehavior(QAbstractItemView::SelectRows);
            t->header()->setStretchLastSection(false);
            // A list has no label of its own: it is spoken as its window's caption.
            t->setAccessibleName(m_template.caption);
            w = t;
            break;
        }
        case ControlKind::Custom:
            w = CreateCustomControl(c);
            if (w) w->setParent(this);
            break;
        }
        if (!w) continue;
        built.back() = w;
        w->setGeometry(m_units.toPixels(c.rect).translated(edge, edge));
        if (c.kind != ControlKind::Label && c.kind != ControlKind::Icon)
            w->setFocusPolicy(c.style & ws::TabStop ? Qt::StrongFocus : Qt::ClickFocus);
        w->setVisible(c.style & ws::Visible);
        if (c.id != -1) m_items.insert(c.id, w);
    }

    nameEditBoxesByTheirLabels(built);

    const QSize size = m_units.toPixels(m_template.rect).size() + QSize(2 * edge, 2 * edge);
    if (m_template.isResizable()) {
        resize(size);
    } else {
        setFixedSize(size);
    }
}

// A label that ends where an edit box begins, on the same line, is that box's label: screen
// readers speak the box by it, and its access key (if any) moves the focus there.
void DialogWindow::nameEditBoxesByTheirLabels(const QList<QWidget *> &built) {
    constexpr int kGap = 4;  // dialog units
    const auto &controls = m_template.controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        auto *label = qobject_cast<QLabel *>(built.value(i));
        if (controls[i].kind != ControlKind::Label || !label) continue;
        const QRect lr = controls[i].rect;
        for (size_t j = 0; j < controls.size(); ++j) {
            const QRect er = controls[j].rect;
            const int gap = er.left() - (lr.right() + 1);
            const bool sameLine = lr.top() <= er.bottom() && er.top() <= lr.bottom();
            if (controls[j].kind == ControlKind::Edit && built.value(j) && gap >= 0 && gap <= kGap && sameLine)
                label->setBuddy(built.value(j));
        }
    }
}

bool DialogWindow::Create(QWidget *parent) {
    if (m_created) return true;
    buildControls();
    if (m_template.isChild()) {
        setParent(parent, Qt::Widget);
        move(m_units.toX(m_template.rect.x()), m_units.toY(m_template.rect.y()));
    } else {
        // A window of its own is an application window: desktops give it a task-bar entry and
        // the title-bar buttons its layout asks for (they offer none to dialogs). A window
        // with an owner is a dialog of that owner.
        Qt::WindowFlags flags = (parent ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_template.style & ws::SysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (m_template.style & ws::MinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        if (m_template.isResizable() && (m_template.style & ws::MaximizeBox))
            flags |= Qt::WindowMaximizeButtonHint;
        setParent(parent, flags);
        if (m_template.rect.topLeft().isNull()) {
            // Centred over the owner, kept on its screen; without an owner, centred on the
            // primary screen.
            QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const QRect area = screen->availableGeometry();
                QRect frame(QPoint(0, 0), size());
                frame.moveCenter(parent ? parent->window()->frameGeometry().center() : area.center());
                frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width())));
                frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height())));
                move(frame.topLeft());
            }
        }
    }
    m_created = true;
    const bool focusFirst = OnInitDialog();
    if (focusFirst) focusNextChild();
    if (m_template.style & ws::Visible) show();
    return true;
}

int DialogWindow::DoModal() {
    Create(parentWidget());
    const int result = ExecOwnerModal(*this, parentWidget());
    DestroyWindow();
    return result;
}

bool DialogWindow::DestroyWindow() {
    if (!m_created) return false;
    m_created = false;
    hide();
    return true;
}

void DialogWindow::paintEvent(QPaintEvent *e) {
    QDialog::paintEvent(e);
    if (ClientEdgePixels(m_template) == 0) return;
    QPainter p(this);
    // The classic sunken client edge: shadow and dark outside, light and midlight inside.
    qDrawWinPanel(&p, rect(), palette(), true);
}

bool DialogWindow::UpdateData(bool save) {
    DoDataExchange(save);
    return true;
}

void DialogWindow::DDX_Text(bool save, int id, QString &value) {
    QWidget *w = GetDlgItem(id);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (save) value = e->text();
        else e->setText(value);
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        if (save) value = l->text();
        else l->setText(value);
    }
}

void DialogWindow::keyPressEvent(QKeyEvent *e) {
    // Enter presses the push button that has the focus, in every window.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (button && isAncestorOf(button) && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
    // A child panel passes Enter and Esc on to the window that holds it.
    if (m_template.isChild()) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}
