#include <QApplication>
#include <clocale>
#include <optional>

#include "app/StartOptions.h"
#include "app/ZembrinApp.h"
#include "platform/DisplayStart.h"

int main(int argc, char **argv) {
    // Read once, before Qt removes the options it knows; help, version and a line we cannot
    // read need no display.
    const StartOptions options = ParseStartOptions(argc, argv);
    if (const int code = ReportStartOptions(options); code >= 0) return code;
    std::optional<QApplication> app;
    ConstructOrExitWithoutDisplay([&] { app.emplace(argc, argv); }, NoDisplayLine());
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    theApp.InitInstance(options);
    return 0;
}
