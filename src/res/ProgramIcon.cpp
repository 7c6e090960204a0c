#include "res/ProgramIcon.h"

// The PNGs come from icons/zembrin.svg, so the icon needs no SVG support at run time:
//   for s in 16 24 32 48 256; do rsvg-convert -w $s -h $s zembrin.svg -o zembrin-$s.png; done
QList<int> ProgramIconSizes() { return {16, 24, 32, 48, 256}; }

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : ProgramIconSizes())
        icon.addFile(QStringLiteral(":/icons/zembrin-%1.png").arg(size), QSize(size, size));
    return icon;
}
