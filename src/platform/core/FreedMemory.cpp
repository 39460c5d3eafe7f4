/*
 * Has glibc release free heap pages, with no padding kept on top.
 */
#include "platform/core/FreedMemory.h"

#include <malloc.h>

void FreedMemory::giveBack()
{
    malloc_trim(0);
}
