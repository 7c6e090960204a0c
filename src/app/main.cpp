#include <QApplication>
#include <clocale>

#include "app/CommandLine.h"
#include "app/ZembrinApp.h"

int main(int argc, char **argv) {
    // Kept before Qt removes the options it knows.
    SetProcessArguments(argc, argv);
    QApplication app(argc, argv);
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    theApp.InitInstance();
    return 0;
}
