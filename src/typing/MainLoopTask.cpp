// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "MainLoopTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

// Resumes a suspended chain once; destroys it when dropped without having resumed it.
class Resumer
{
public:
    Resumer(std::coroutine_handle<> waiting, MainLoopTask::Handle root)
        : m_waiting(waiting), m_root(root)
    {}
    Resumer(const Resumer&) = delete;
    Resumer& operator=(const Resumer&) = delete;
    ~Resumer()
    {
        if (!m_fired && m_root)
            m_root.destroy();
    }

    void resume()
    {
        if (m_fired)
            return;
        Q_ASSERT(QCoreApplication::instance() &&
                 QThread::currentThread() == QCoreApplication::instance()->thread());
        m_fired = true;
        m_waiting.resume();
    }

private:
    std::coroutine_handle<> m_waiting;
    MainLoopTask::Handle m_root;
    bool m_fired = false;
};

} // namespace

void MainLoopTask::Wait::await_suspend(Handle waiting)
{
    auto resumer = std::make_shared<Resumer>(waiting, waiting.promise().root);
    // Once `begin` runs, this frame may already be resumed or destroyed: touch nothing after it.
    auto begin = std::move(m_begin);
    begin([resumer = std::move(resumer)] { resumer->resume(); });
}

std::coroutine_handle<> MainLoopTask::FinalAwait::await_suspend(Handle self) noexcept
{
    if (auto caller = self.promise().continuation)
        return caller; // the caller's MainLoopTask object frees this frame
    self.destroy();
    return std::noop_coroutine();
}

void MainLoopTask::start() &&
{
    const Handle handle = std::exchange(m_handle, {});
    handle.promise().root = handle;
    auto resumer = std::make_shared<Resumer>(handle, handle);
    auto* app = QCoreApplication::instance();
    if (!app)
        return; // the resumer drops the frame
    QMetaObject::invokeMethod(
        app, [resumer = std::move(resumer)] { resumer->resume(); }, Qt::QueuedConnection);
}

std::coroutine_handle<> MainLoopTask::await_suspend(Handle caller) noexcept
{
    auto& promise = m_handle.promise();
    promise.continuation = caller;
    promise.root = caller.promise().root;
    return m_handle;
}
