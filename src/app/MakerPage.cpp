/*
 * Hands the maker's page address to the desktop's URL handler.
 */
#include "app/MakerPage.h"

#include <QDesktopServices>
#include <QUrl>

#include "res/Endpoints.h"

void OpenMakerPage() { QDesktopServices::openUrl(QUrl(MakerPageUrl())); }
