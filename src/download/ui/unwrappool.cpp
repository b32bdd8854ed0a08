#include "download/ui/unwrappool.h"

#include "download/ui/unwrapwindow.h"

UnwrapPool::UnwrapPool(QObject* parent) : QObject(parent) {}

UnwrapPool::~UnwrapPool()
{
    for (unwrapfr* window : m_windows)
        delete window;
}

unwrapfr* UnwrapPool::expand(const QString& archivePath, const QString& saveFolder)
{
    for (unwrapfr*& window : m_windows) {
        if (!window) window = new unwrapfr;
        if (window->isVisible()) continue;
        return window->expand(archivePath, saveFolder) ? window : nullptr;
    }
    return nullptr;
}

unwrapfr* UnwrapPool::window(int index) const
{
    if (index < 0 || index >= kPoolSize) return nullptr;
    return m_windows[std::size_t(index)];
}
