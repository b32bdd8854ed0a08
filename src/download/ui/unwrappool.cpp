// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/ui/unwrappool.h"

#include "download/ui/unwrapwindow.h"

// Keeps a fixed row of unpacker windows that are built as needed and reused once they are hidden
// again after an expansion.
UnwrapPool::UnwrapPool(QObject* parent) : QObject(parent) {}

UnwrapPool::~UnwrapPool()
{
    // The windows are created without a parent, so the pool must delete them; slots never used
    // hold null, which delete accepts.
    for (UnwrapWindow* window : m_windows)
        delete window;
}

UnwrapWindow* UnwrapPool::expand(const QString& archivePath, const QString& saveFolder)
{
    for (UnwrapWindow*& window : m_windows) {
        if (!window) window = new UnwrapWindow;
        window->translate = translate;
        if (window->isVisible()) continue;
        return window->expand(archivePath, saveFolder) ? window : nullptr;
    }
    return nullptr;
}

UnwrapWindow* UnwrapPool::window(int index) const
{
    if (index < 0 || index >= kPoolSize) return nullptr;
    return m_windows[std::size_t(index)];
}
