// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

// A coroutine bound to the Qt main thread.
//
// A started task runs its first step from the event loop, never inside start(). It suspends only
// at a Wait (a callback-style wait that is handed a one-shot `done`) or while it awaits another
// MainLoopTask, which runs inline as part of its caller. The outermost frame frees itself when the
// task ends. A wait that drops its `done` without calling it, such as a queued call discarded at
// shutdown, destroys the whole chain of frames, so nothing leaks and local destructors still run.
class [[nodiscard]] MainLoopTask
{
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;
    using Done = std::function<void()>;

    // Suspends the caller until `begin` calls `done` (at most one call counts).
    class Wait
    {
    public:
        explicit Wait(std::function<void(Done done)> begin) : m_begin(std::move(begin)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle waiting);
        void await_resume() const noexcept {}

    private:
        std::function<void(Done)> m_begin;
    };

    struct FinalAwait
    {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type
    {
        std::coroutine_handle<> continuation; // the task awaiting this one, if any
        Handle root;                          // outermost frame of the chain

        MainLoopTask get_return_object() noexcept
        {
            return MainLoopTask(Handle::from_promise(*this));
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwait final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }

        // Nothing else may suspend a task: no other awaitable compiles here.
        Wait await_transform(Wait wait) const noexcept { return wait; }
        MainLoopTask await_transform(MainLoopTask&& task) const noexcept { return std::move(task); }
    };

    MainLoopTask(MainLoopTask&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    MainLoopTask(const MainLoopTask&) = delete;
    MainLoopTask& operator=(const MainLoopTask&) = delete;
    MainLoopTask& operator=(MainLoopTask&&) = delete;
    ~MainLoopTask()
    {
        if (m_handle)
            m_handle.destroy();
    }

    // Hands the frame to the event loop: the body begins on a later turn of the loop. Without a
    // QCoreApplication the task is dropped (its frame destroyed, its body never run).
    void start() &&;

    // Awaiting runs the task inline; the caller resumes when it ends.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle caller) noexcept;
    void await_resume() const noexcept {}

private:
    explicit MainLoopTask(Handle handle) : m_handle(handle) {}

    Handle m_handle;
};
