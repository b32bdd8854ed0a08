// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The place of this engine's window among the engine windows open at once, so that two
// downloads started together do not open exactly on top of each other. Each engine is
// its own process: a slot is a file in a folder all of them share, held with an advisory
// lock for as long as this object lives. The system drops the lock when the process
// ends, however it ends, so a crashed engine leaves no slot taken.
class CascadeSlot
{
public:
    // Claims the lowest free slot below `count`; index() is -1 when the folder cannot
    // be used or every slot is taken.
    explicit CascadeSlot(const QString& folder, int count = 64);
    ~CascadeSlot();
    CascadeSlot(const CascadeSlot&) = delete;
    CascadeSlot& operator=(const CascadeSlot&) = delete;

    int index() const { return m_index; }

private:
    int m_fd = -1;
    int m_index = -1;
};
