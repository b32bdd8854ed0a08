// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>

#include <array>

// A fixed table of window slots, numbered from 0 here: a slot is free when it holds no
// window or its window is not visible. A closed window is destroyed, which frees it.
template <class Window, int Count> class WindowSlots
{
public:
    static constexpr int kCount = Count;

    // The first free slot, or -1 when every window is visible.
    int firstFree() const
    {
        for (int i = 0; i < Count; ++i)
            if (!m_windows[size_t(i)] || !m_windows[size_t(i)]->isVisible()) return i;
        return -1;
    }

    // Puts `window` into `slot`; an invisible window still there is destroyed first.
    void put(int slot, Window* window)
    {
        QPointer<Window>& place = m_windows[size_t(slot)];
        if (place && place != window) delete place.data();
        place = window;
    }

    Window* at(int slot) const { return m_windows[size_t(slot)].data(); }

    int openCount() const
    {
        int n = 0;
        for (const QPointer<Window>& w : m_windows)
            if (w && w->isVisible()) ++n;
        return n;
    }

private:
    std::array<QPointer<Window>, Count> m_windows;
};
