// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/headless/headlessoutput.h"

// Writes by length, so the view needs no terminating zero.
void writeHeadlessLine(std::FILE* to, QByteArrayView line)
{
    std::fwrite(line.data(), 1, size_t(line.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}
