#pragma once
// Window layouts kept as data: sizes in dialog units, realised into Qt widgets.
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace ws {
// Window and control style bits, with their classic values so layouts read like the originals.
constexpr quint32 Popup = 0x80000000;
constexpr quint32 Child = 0x40000000;
constexpr quint32 Visible = 0x10000000;
constexpr quint32 Caption = 0x00C00000;
constexpr quint32 Border = 0x00800000;
constexpr quint32 SysMenu = 0x00080000;
constexpr quint32 ThickFrame = 0x00040000;
constexpr quint32 Group = 0x00020000;
constexpr quint32 MinimizeBox = 0x00020000;  // on a window
constexpr quint32 TabStop = 0x00010000;      // on a control
constexpr quint32 MaximizeBox = 0x00010000;  // on a window
constexpr quint32 ModalFrame = 0x00000080;   // DS_MODALFRAME
constexpr quint32 SetFont = 0x00000040;      // DS_SETFONT
constexpr quint32 Control = 0x00000400;      // DS_CONTROL
constexpr quint32 FixedSys = 0x00000008;     // DS_FIXEDSYS
constexpr quint32 ExAppWindow = 0x00040000;
constexpr quint32 ExClientEdge = 0x00000200;
}  // namespace ws

enum class ControlKind {
    Label,          // static text
    Icon,           // static icon showing the program icon
    Edit,           // single-line edit box
    PushButton,     // push button, not default
    DefPushButton,  // the default push button
    SysLink,        // text with one <a>link</a>
    ListView,       // report-style list
    Custom,         // a control the owning window makes itself
};

struct ControlTemplate {
    int id;  // -1 for controls nobody addresses
    ControlKind kind;
    QString text;
    QRect rect;  // dialog units
    quint32 style;
};

struct DialogTemplate {
    int id;
    QString caption;
    QRect rect;  // dialog units; position 0,0 means "centre me"
    QString fontName;
    int pointSize;
    quint32 style;
    quint32 exStyle;
    std::vector<ControlTemplate> controls;

    bool isChild() const { return style & ws::Child; }
    bool isResizable() const { return style & ws::ThickFrame; }
};

// Dialog units of a font: x * averageCharWidth / 4, y * charHeight / 8.
struct DialogUnits {
    int baseX = 0;
    int baseY = 0;
    int toX(int du) const;
    int toY(int du) const;
    QRect toPixels(const QRect &du) const;
};

// The frame a layout's extended style puts around its client area, in pixels on each side: a
// client edge is a 2-pixel sunken frame, drawn by DialogWindow; the client area (the layout's
// size, where the controls sit) lies inside it, so the window is that much larger.
int ClientEdgePixels(const DialogTemplate &t);

class QFont;
DialogUnits DialogUnitsOf(const QFont &font);
// The font a layout names, resolved to an installed Japanese face.
QFont TemplateFont(const DialogTemplate &t);
// Maps the Windows UI font names onto installed Japanese fonts; idempotent.
void InstallFontSubstitutions();
