#pragma once
// The one result callback of a device: calls a handler with a long, at once,
// on the calling thread.
#include <functional>
#include <utility>

class Callback {
public:
    Callback() = default;
    explicit Callback(std::function<void(long)> handler) : handler_(std::move(handler)) {}
    // The host's form: target object, member handler, and a kind number that
    // callers always give as 10.
    template <class T>
    Callback(T* target, void (T::*handler)(long), int kind = 10)
        : handler_([target, handler](long value) { (target->*handler)(value); }), kind_(kind) {}

    void execute(long value) const {
        if (handler_) handler_(value);
    }
    explicit operator bool() const { return static_cast<bool>(handler_); }
    int kind() const { return kind_; }

private:
    std::function<void(long)> handler_;
    int kind_ = 10;
};
