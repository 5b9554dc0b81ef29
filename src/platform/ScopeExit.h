// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

// Runs a function when the scope is left, however it is left: for flags that must not
// stay set after an exception (a busy flag, a "running" mark).
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit() { m_f(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
};
