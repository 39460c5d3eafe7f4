/*
 * Drops two capabilities from the calling thread through raw system calls, then tries a locked
 * folder to see whether permissions now hold. The destructor must run on the same thread, since
 * capabilities belong to a thread.
 */
#include "support/WithoutReadOverride.h"

#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool getCaps(__user_cap_data_struct (&data)[2])
{
    // Version 3 spreads the capability bits over two 32-bit structures; pid 0 means the calling
    // thread.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Measures the effect instead of deducing it from the capabilities. A failed mkdir also answers
// false.
bool lockedFolderStaysClosed()
{
    QTemporaryDir dir;
    const QByteArray locked = QFile::encodeName(dir.filePath(QStringLiteral("locked")));
    if (::mkdir(locked.constData(), 0) != 0)
        return false;
    DIR *opened = ::opendir(locked.constData());
    if (opened)
        ::closedir(opened);
    ::chmod(locked.constData(), 0700);
    return opened == nullptr;
}

} // namespace

WithoutReadOverride::WithoutReadOverride()
{
    __user_cap_data_struct data[2] = {};
    if (getCaps(data)) {
        m_savedEffective[0] = data[0].effective;
        m_savedEffective[1] = data[1].effective;
        const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (data[0].effective & mask) {
            data[0].effective &= ~mask;
            // Only the effective set shrinks; the permitted set keeps both bits, which is what
            // lets the destructor raise them again.
            m_changed = setCaps(data);
        }
    }
    m_binds = lockedFolderStaysClosed();
}

WithoutReadOverride::~WithoutReadOverride()
{
    if (!m_changed)
        return;
    __user_cap_data_struct data[2] = {};
    if (getCaps(data)) {
        data[0].effective = m_savedEffective[0];
        data[1].effective = m_savedEffective[1];
        setCaps(data);
    }
}
