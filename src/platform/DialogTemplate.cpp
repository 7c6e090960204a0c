/*
 * Scales layouts from dialog units to pixels and prepares the font they are measured with.
 * TemplateFont registers the substitute faces and sets the size, DialogUnitsOf measures that font,
 * and the resulting base units drive the scaling.
 */
#include "platform/DialogTemplate.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

namespace {
int mulDiv(int a, int b, int c) {
    // Rounded like the classic MulDiv, so layouts land on the same pixels.
    const long long p = static_cast<long long>(a) * b;
    // Adding half the divisor away from zero rounds to nearest: 7 * 6 / 4 gives (42 + 2) / 4 = 11,
    // and -7 gives -11.
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}
}  // namespace

int DialogUnits::toX(int du) const { return mulDiv(du, baseX, 4); }
int DialogUnits::toY(int du) const { return mulDiv(du, baseY, 8); }

QRect DialogUnits::toPixels(const QRect &du) const {
    return QRect(toX(du.x()), toY(du.y()), toX(du.width()), toY(du.height()));
}

DialogUnits DialogUnitsOf(const QFont &font) {
    const QFontMetrics fm(font);
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DialogUnits u;
    // Dividing 52 letters' width by 26 gives twice the average, which is then halved rounding up:
    // 338 px gives 13, then 7.
    u.baseX = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    u.baseY = fm.height();
    return u;
}

void InstallFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    const QStringList japanese = {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                                  QStringLiteral("Noto Sans CJK JP")};
    for (const char *name : {"MS UI Gothic", "MS Shell Dlg", "MS Shell Dlg 2"})
        QFont::insertSubstitutions(QString::fromLatin1(name), japanese);
}

QFont TemplateFont(const DialogTemplate &t) {
    InstallFontSubstitutions();
    QFont f(t.fontName);
    // Whole pixels at 96 dpi, as the layouts were drawn: 8 pt -> 10 px, 9 pt -> 12 px.
    f.setPixelSize(t.pointSize * 96 / 72);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

int ClientEdgePixels(const DialogTemplate &t) { return (t.exStyle & ws::ExClientEdge) ? 2 : 0; }
