/*
 * Keeps one process-wide pointer, null until setShared(), without owning its target.
 */
#include "shelf/model/ShelfServices.h"

namespace {
ShelfServices *g_shared = nullptr;
}

ShelfServices *ShelfServices::shared()
{
    return g_shared;
}

void ShelfServices::setShared(ShelfServices *services)
{
    g_shared = services;
}
