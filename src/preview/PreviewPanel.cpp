/*
 * Keeps one process-wide provider in a function-local static, built on first use, and asks it for
 * the panel; an empty provider gives null.
 */
#include "preview/PreviewPanel.h"

namespace {

std::function<PreviewPanel *(bool)> &provider()
{
    static std::function<PreviewPanel *(bool)> installed;
    return installed;
}

} // namespace

PreviewPanel *PreviewPanel::shared()
{
    return provider() ? provider()(true) : nullptr;
}

PreviewPanel *PreviewPanel::existing()
{
    return provider() ? provider()(false) : nullptr;
}

void PreviewPanel::installProvider(std::function<PreviewPanel *(bool)> function)
{
    provider() = std::move(function);
}
