#include "app/LibraryChangeCounter.h"

#include "domain/FileRecord.h"
#include "domain/RootMembership.h"
#include "store/ModelContext.h"

LibraryChangeCounter::LibraryChangeCounter(ModelContext &context) : m_context(&context)
{
    context.addListener(FileRecord::modelSchema(), this);
    context.addListener(RootMembership::modelSchema(), this);
}

LibraryChangeCounter::~LibraryChangeCounter()
{
    if (m_context) {
        m_context->removeListener(FileRecord::modelSchema(), this);
        m_context->removeListener(RootMembership::modelSchema(), this);
    }
}
