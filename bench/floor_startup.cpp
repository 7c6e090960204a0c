// Start-up floor: what Qt needs to show one dialog and one OpenGL window, the visible work
// the program does at start. Prints "SHOWN <CLOCK_MONOTONIC ns>" when the dialog is first
// shown, as the program does in debug mode, and quits at once.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>
#ifdef FLOOR_WITH_MPV
#include <clocale>
#include <mpv/client.h>
#endif

namespace {
class Dialog : public QDialog {
protected:
    void showEvent(QShowEvent *e) override {
        QDialog::showEvent(e);
        if (m_shown) return;
        m_shown = true;
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("SHOWN %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fflush(stdout);
    }

private:
    bool m_shown = false;
};
}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
#ifdef FLOOR_WITH_MPV
    // The breakdown variant: also load libmpv and start a core, as the movie control does.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *mpv = mpv_create();
    mpv_set_option_string(mpv, "config", "no");
    mpv_set_option_string(mpv, "vo", "libmpv");
    mpv_set_option_string(mpv, "idle", "yes");
    if (mpv_initialize(mpv) < 0) return 1;
#endif
    QOpenGLWidget gl;
    gl.resize(480, 360);
    gl.show();
    Dialog dlg;
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLineEdit(&dlg));
    layout->addWidget(new QPushButton(QStringLiteral("Load"), &dlg));
    layout->addWidget(new QLabel(QStringLiteral("floor"), &dlg));
    QTimer::singleShot(0, &dlg, &QDialog::close);
    dlg.exec();
#ifdef FLOOR_WITH_MPV
    mpv_terminate_destroy(mpv);
#endif
    return 0;
}
