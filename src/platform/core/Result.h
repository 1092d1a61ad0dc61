#pragma once
// The one shape of an operation that can fail: it returns a Result, which holds either its value
// or the message that says why it failed (g++ 12 has no <expected>). A message is a whole line a
// player or a test can read; the caller decides whether to log it.
//
//     Result<int> parsePort(std::string_view s);
//     if (auto r = parsePort(text); !r) return Status::failure(r.error());
#include <string>
#include <utility>
#include <variant>

namespace kerb {

/// The failure half of a Result, made by fail("...").
struct Failure {
    std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Failure f) : v_(std::move(f)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    /// The value; only on success.
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T valueOr(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }
    /// Why it failed; empty on success.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(v_).message;
    }

private:
    std::variant<T, Failure> v_;
};

/// A Result with no value: success, or the message of a failure.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Failure f) : error_(std::move(f.message)), ok_(false) {}
    static Status success() { return {}; }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    /// Why it failed; empty on success.
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool ok_ = true;
};

}  // namespace kerb
