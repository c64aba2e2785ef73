// What a test changes in the process (a process-wide variable, the clock or
// the time zone of the tests) it changes through one of these, which puts the
// old state back when it goes out of scope, also when a failed assertion
// leaves the test early: the next case of the same executable finds the
// process as this one found it.
#pragma once

#include <functional>
#include <utility>

namespace limsbridge::testing {

//! Gives a variable a value until the end of the scope, then the one it held.
template <typename T> class ScopedValue {
public:
    ScopedValue(T& variable, T value)
        : m_variable(variable), m_previous(std::exchange(variable, std::move(value))) {}
    ~ScopedValue() { m_variable = std::move(m_previous); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_variable;
    T m_previous;
};

//! Runs restore at the end of the scope: for a state that is set through a
//! function rather than a variable (the clock, the time zone).
class RestoreAtExit {
public:
    explicit RestoreAtExit(std::function<void()> restore) : m_restore(std::move(restore)) {}
    ~RestoreAtExit() { m_restore(); }
    RestoreAtExit(const RestoreAtExit&) = delete;
    RestoreAtExit& operator=(const RestoreAtExit&) = delete;

private:
    std::function<void()> m_restore;
};

} // namespace limsbridge::testing
