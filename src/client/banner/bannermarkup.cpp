// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/banner/bannermarkup.h"

#include <QRegularExpression>

namespace {

// Elements with no end tag, or whose end tag a page may leave out: they never nest deeper.
bool addsNoDepth(QStringView name)
{
    // Built on the first call and then reused, as the lookup runs for nearly each tag of a page.
    static const QStringList names = {
        QStringLiteral("area"),  QStringLiteral("base"),     QStringLiteral("br"),
        QStringLiteral("col"),   QStringLiteral("colgroup"), QStringLiteral("dd"),
        QStringLiteral("dt"),    QStringLiteral("embed"),    QStringLiteral("hr"),
        QStringLiteral("img"),   QStringLiteral("input"),    QStringLiteral("li"),
        QStringLiteral("link"),  QStringLiteral("meta"),     QStringLiteral("option"),
        QStringLiteral("p"),     QStringLiteral("param"),    QStringLiteral("source"),
        QStringLiteral("tbody"), QStringLiteral("td"),       QStringLiteral("tfoot"),
        QStringLiteral("th"),    QStringLiteral("thead"),    QStringLiteral("tr"),
        QStringLiteral("wbr"),
    };
    for (const QString& n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Both views point into the scanned text, so a Tag must not be kept longer than that text.
struct Tag
{
    QStringView name; // without '/'
    QStringView text; // between '<' and '>'
    bool closing = false;
    bool selfClosing = false;
};

// Calls `onTag` for every tag in order; comments and <!...>, <?...> are skipped.
template <typename F> void forEachTag(QStringView html, F onTag)
{
    // Each path that continues the loop first moves `i` past the "<" it looked at, so the scan
    // ends on broken markup too.
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const qsizetype open = html.indexOf(u'<', i);
        if (open < 0 || open + 1 >= n) return;
        if (html.sliced(open).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", open + 4);
            // A comment without an end swallows the rest of the page, so no more tags are
            // reported.
            if (end < 0) return;
            i = end + 3;
            continue;
        }
        const QChar next = html[open + 1];
        if (!next.isLetter() && next != u'/' && next != u'!' && next != u'?') {
            // In "a < b" a space follows the "<", so only that one character is skipped and the
            // search goes on right behind it.
            i = open + 1; // a "<" in the text
            continue;
        }
        const qsizetype close = html.indexOf(u'>', open + 1);
        if (close < 0) return;
        // Set before the checks below, so a skipped declaration or nameless tag is passed as a
        // whole.
        i = close + 1;
        const QStringView text = html.sliced(open + 1, close - open - 1);
        if (text.isEmpty() || text.front() == u'!' || text.front() == u'?') continue;
        Tag tag;
        tag.text = text;
        QStringView rest = text;
        if (rest.front() == u'/') {
            tag.closing = true;
            rest = rest.sliced(1);
        }
        // The name ends at the first character that is not a letter, digit or hyphen: "h1 class=x"
        // gives "h1". For "</>" nothing is left after the slash, and the tag is dropped.
        qsizetype end = 0;
        while (end < rest.size() && (rest[end].isLetterOrNumber() || rest[end] == u'-'))
            ++end;
        if (end == 0) continue; // "< " and the like are text
        tag.name = rest.first(end);
        tag.selfClosing = text.endsWith(u'/');
        // The callback ends the scan early by returning false.
        if (!onTag(tag)) return;
    }
}

// Finds the first attribute of that name, in any letter case, with a double-quoted, single-quoted
// or bare value. The name must follow white space or start the text, so "data-src" is not taken
// for "src". Returns a null string when there is none.
QString attribute(QStringView tagText, const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|\\s)(\\w+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
    const QString text = tagText.toString();
    for (const QRegularExpressionMatch& m : pattern.globalMatch(text)) {
        if (m.capturedView(1).compare(name, Qt::CaseInsensitive) != 0) continue;
        // Only one of the three value groups takes part in a match. Testing its start position
        // rather than its text lets an empty value such as href="" count as found.
        for (int group = 2; group <= 4; ++group)
            if (m.capturedStart(group) >= 0) return m.captured(group);
    }
    return {};
}

} // namespace

namespace BannerMarkup {

Shape measure(QStringView html)
{
    Shape shape;
    int depth = 0;
    forEachTag(html, [&](const Tag& tag) {
        if (tag.closing) {
            // An end tag lowers the depth without being matched to its start tag; the test for
            // zero keeps stray end tags from making it negative.
            if (!addsNoDepth(tag.name) && depth > 0) --depth;
            return true;
        }
        ++shape.elements;
        // For "<table><tr><td><b>x</b></td></tr></table>" the table gives depth 1 and the b depth
        // 2, while tr and td leave it alone: depth 2, elements 4.
        if (!tag.selfClosing && !addsNoDepth(tag.name))
            shape.depth = std::max(shape.depth, ++depth);
        return true;
    });
    return shape;
}

// Builds new markup from the addresses alone, so text, styles and other attributes of the page are
// dropped.
QString picturesAndLinks(QStringView html, int maxTags)
{
    QString out;
    int tags = 0;
    forEachTag(html, [&](const Tag& tag) {
        if (tag.name.compare(u"a", Qt::CaseInsensitive) == 0) {
            if (tag.closing) {
                out += QStringLiteral("</a>");
            } else {
                out += QStringLiteral("<a href=\"%1\">")
                           .arg(attribute(tag.text, QStringLiteral("href")).toHtmlEscaped());
            }
        } else if (!tag.closing && tag.name.compare(u"img", Qt::CaseInsensitive) == 0) {
            const QString src = attribute(tag.text, QStringLiteral("src"));
            // A picture without an address is left out and does not count towards `maxTags`.
            if (src.isEmpty()) return true;
            out += QStringLiteral("<img src=\"%1\">").arg(src.toHtmlEscaped());
        } else {
            return true;
        }
        // Start links, end links and pictures each count as one; other tags returned above without
        // counting.
        return ++tags < maxTags;
    });
    return out;
}

} // namespace BannerMarkup
