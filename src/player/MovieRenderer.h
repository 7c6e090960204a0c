#pragma once
// The picture of one core in one GL context: the render context, the frames it draws. Owned by
// the window that holds the GL context; freed there while that context is current, before the
// core goes (libmpv needs the render context gone before mpv_terminate_destroy).
#include <atomic>

struct mpv_render_context;
class MovieCore;

class MovieRenderer {
public:
    explicit MovieRenderer(MovieCore &core) : m_core(core) {}
    ~MovieRenderer();  // Free must have run, with the GL context current

    MovieRenderer(const MovieRenderer &) = delete;
    MovieRenderer &operator=(const MovieRenderer &) = delete;

    // The caller's GL context must be current for these. getProc resolves GL functions of it.
    // Nothing before the core exists; a failure is the core's error to show.
    void Create(void *(*getProc)(void *, const char *));
    void Free();
    bool Exists() const { return m_render != nullptr; }
    // Draws the current frame into framebuffer `fbo` of w x h pixels.
    void Render(int fbo, int w, int h);
    // Takes the waiting frame without drawing it (nobody sees the picture), so mpv's video
    // output is not kept waiting.
    void SkipFrame();
    // Whether mpv has a new frame to show since the last Render.
    bool FrameWaiting() const { return m_frameWaiting; }

private:
    static void onUpdate(void *self);
    bool takeFrame();

    MovieCore &m_core;
    mpv_render_context *m_render = nullptr;
    bool m_frameWaiting = false;
};
