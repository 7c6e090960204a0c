/*
 * Draws libmpv's frames through a render context bound to the caller's GL context. Create hands
 * the core takeFrame; libmpv's update callback only wakes the core, which then asks takeFrame
 * whether a frame is due, and Render or SkipFrame uses it up. Free undoes Create and has to run
 * before destruction.
 */
#include "player/MovieRenderer.h"

#include "player/MovieCore.h"
#include "player/MpvApi.h"

MovieRenderer::~MovieRenderer() { Q_ASSERT(!m_render); }

void MovieRenderer::Create(void *(*getProc)(void *, const char *)) {
    // Both the core's arrival and the window's GL setup call this, in either order; the one that
    // comes too early or second does nothing.
    if (!m_core.HasCore() || m_render) return;
    const MpvApi *api = m_core.Api();
    mpv_opengl_init_params gl{getProc, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = api->render_context_create(&m_render, m_core.Handle(), params);
    if (rc < 0) {
        // Null keeps Exists false and leaves a later Create free to try again.
        m_render = nullptr;
        m_core.RendererFailed(rc);
        return;
    }
    api->render_context_set_update_callback(m_render, &MovieRenderer::onUpdate, this);
    m_core.AttachRenderer([this] { return takeFrame(); });
}

void MovieRenderer::Free() {
    if (!m_render) return;
    const MpvApi *api = m_core.Api();
    // Taken off first, so no update calls into this object while the context goes.
    api->render_context_set_update_callback(m_render, nullptr, nullptr);
    api->render_context_free(m_render);
    m_render = nullptr;
    m_core.AttachRenderer({});
}

void MovieRenderer::onUpdate(void *self) {
    // On mpv's render thread: the core's thread is woken, which asks takeFrame.
    static_cast<MovieRenderer *>(self)->m_core.WakeForFrame();
}

bool MovieRenderer::takeFrame() {
    // A wake-up can come without a new picture, so only the frame bit counts.
    if (!m_render || !(m_core.Api()->render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME)) return false;
    m_frameWaiting = true;
    return true;
}

void MovieRenderer::Render(int fbo, int w, int h) {
    if (!m_render) return;
    m_frameWaiting = false;
    mpv_opengl_fbo target{fbo, w, h, 0};
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    m_core.Api()->render_context_render(m_render, params);
}

void MovieRenderer::SkipFrame() {
    if (!m_render) return;
    m_frameWaiting = false;
    int skip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    m_core.Api()->render_context_render(m_render, params);
}
