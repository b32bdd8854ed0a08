// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

// The banner strip lays a remote page out on the window's thread. Text layout grows much
// faster than the page with nesting (ten thousand nested tables take minutes), so a page
// is measured first and, past the bounds, shown only as its pictures and links.
namespace BannerMarkup {

struct Shape
{
    int depth = 0;    // deepest nesting of elements that must be closed
    int elements = 0; // every start tag
};

// One pass over the tags; comments, declarations and elements that are closed implicitly
// or never (p, li, td, img, br, ...) add nothing to the depth.
Shape measure(QStringView html);

// The page's pictures and links alone, in their order, flat: `<a href>` and `</a>` and
// `<img src>`, at most `maxTags` of them, addresses escaped.
QString picturesAndLinks(QStringView html, int maxTags);

} // namespace BannerMarkup
