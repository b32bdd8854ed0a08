// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one way tests reach a control: by its objectName, failing loudly when it is missing, so a
// renamed control shows as its name rather than as a null pointer crash further down.
#include <QLatin1StringView>
#include <QObject>
#include <QtGlobal>

template <typename T> T* child(const QObject* root, const char* name)
{
    T* found = root->findChild<T*>(QLatin1StringView(name));
    if (!found) qFatal("no control named %s", name);
    return found;
}
