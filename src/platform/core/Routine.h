#pragma once
// Cooperative routines on C++20 coroutines. A routine belongs to the component that started it;
// it runs on the main thread between frames and stops when its object is deactivated or
// destroyed. Usage inside a component:
//     Routine Wait() { co_await wait(2.f); restartLevel(); }
//     ... startRoutine(Wait());
#include <coroutine>
#include <functional>
#include <utility>

namespace kerb {

enum class WakeKind { Now, ScaledTime, RealTime, NextFrame, Predicate };

class Routine {
public:
    struct promise_type {
        WakeKind wake = WakeKind::Now;
        double wakeAt = 0.0;          // seconds on the matching clock
        long long wakeFrame = 0;      // resume on a frame count greater than this
        std::function<bool()> until;  // for Predicate
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    /// Gives up ownership of the coroutine frame (the world takes it).
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

namespace detail {
struct WakeAwaiter {
    WakeKind kind;
    double seconds = 0.0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes after `seconds` of scaled time (stalls while the time scale is 0); at least one frame.
inline detail::WakeAwaiter wait(double seconds) { return {WakeKind::ScaledTime, seconds, {}}; }
/// Resumes after `seconds` of unscaled time, whatever the time scale; at least one frame.
inline detail::WakeAwaiter waitRealtime(double seconds) { return {WakeKind::RealTime, seconds, {}}; }
/// Resumes in the next frame's routine phase.
inline detail::WakeAwaiter nextFrame() { return {WakeKind::NextFrame, 0.0, {}}; }
/// Resumes in the first routine phase (from the next frame on) in which `pred` holds.
inline detail::WakeAwaiter waitUntil(std::function<bool()> pred) { return {WakeKind::Predicate, 0.0, std::move(pred)}; }

/// Identifies a started routine so its owner can stop it.
struct RoutineId {
    unsigned long long value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace kerb
