#pragma once

// A function a room higher up installs for a lower one to call, so that the
// lower room need not include it: calling it does nothing while none is
// installed. Made at compile time, it may be installed or called at any time
// of the start-up.
template <typename... Args>
class InstalledHook
{
public:
    using Function = void (*)(Args...);

    constexpr InstalledHook() = default;

    void install(Function function) { m_function = function; }
    void operator()(Args... args) const
    {
        if (m_function)
            m_function(args...);
    }

private:
    Function m_function = nullptr;
};
