/*
 * Registers the counter as a listener for each schema in its list and unregisters it from the same
 * list at the end, so the list must not change in between.
 */
#include "app/LibraryChangeCounter.h"

#include "domain/FileRecord.h"
#include "domain/RootMembership.h"
#include "store/ModelContext.h"

LibraryChangeCounter::LibraryChangeCounter(ModelContext &context)
    : LibraryChangeCounter(context, {&FileRecord::modelSchema(), &RootMembership::modelSchema()})
{ }

LibraryChangeCounter::LibraryChangeCounter(ModelContext &context, const QList<const ModelSchema *> &schemas)
    : m_context(&context), m_schemas(schemas)
{
    for (const ModelSchema *schema : m_schemas)
        context.addListener(*schema, this);
}

LibraryChangeCounter::~LibraryChangeCounter()
{
    // Null once the context is destroyed; there is then no listener to remove.
    if (m_context) {
        for (const ModelSchema *schema : std::as_const(m_schemas))
            m_context->removeListener(*schema, this);
    }
}
