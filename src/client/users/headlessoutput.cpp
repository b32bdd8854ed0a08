/*
 * Writes lines to a C stream, flushing after each, and separately makes control bytes visible; the
 * writer itself escapes nothing.
 */
#include "client/users/headlessoutput.h"

void writeHeadlessLine(std::FILE* to, QByteArrayView line)
{
    std::fwrite(line.data(), 1, size_t(line.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}

QByteArray escapedControls(QByteArrayView text)
{
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below
        // 0x20. Byte 0x1b becomes the four characters \x1b.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}
