#pragma once

// Takes the capabilities that let a process read past file permissions (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) out of the calling thread's effective set for its lifetime, so that a
// folder without read permission stays closed even when the tests run as root. Threads started
// meanwhile inherit the reduced set; the thread's own set comes back at the end.
class WithoutReadOverride
{
public:
    WithoutReadOverride();
    ~WithoutReadOverride();
    WithoutReadOverride(const WithoutReadOverride &) = delete;
    WithoutReadOverride &operator=(const WithoutReadOverride &) = delete;

    // True when a folder with mode 000 now cannot be listed by this thread. Tests skip the
    // case when it is false (for example when capabilities cannot be changed).
    bool permissionsBind() const { return m_binds; }

private:
    unsigned m_savedEffective[2] = {0, 0};
    bool m_changed = false;
    bool m_binds = false;
};
