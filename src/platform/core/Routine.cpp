/*
 * Records on a suspended coroutine's promise what should wake it, and turns an exception that
 * escapes a coroutine body into a log line.
 */
#include "platform/core/Routine.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace kerb {

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::line(std::string("routine stopped by an error: ") + e.what());
    } catch (...) {
        Log::line("routine stopped by an unknown error");
    }
}

void detail::WakeAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wake = kind;
    // A wait of 0 seconds still lasts into a later frame because of this stamp.
    p.wakeFrame = Time::frameCount();
    if (kind == WakeKind::ScaledTime) p.wakeAt = Time::time() + seconds;
    if (kind == WakeKind::RealTime) p.wakeAt = Time::realtime() + seconds;
    p.until = std::move(until);
}

}  // namespace kerb
