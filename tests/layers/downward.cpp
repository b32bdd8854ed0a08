// SPDX-License-Identifier: GPL-3.0-or-later

// Results sit above common: this include builds.
#include "client/results/resultkey.h"
#include "common/names.h"

QByteArray probeDownward()
{
    return resultKey(DisplayName("a\\b.mp3"), "1");
}
