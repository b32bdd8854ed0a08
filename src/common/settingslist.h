// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Every key of "TRW.ini", once: sections in file order, keys in file order within their
// section. The key table both programs read with, the client's values struct and its
// accessors, the engine's reading and the options page's bindings are all expanded from
// this list, so adding a setting is one line here plus its use.
//
//   KEY(field, section, key, conversion, default, readers, traits)
//       a value of its own, held in ConfigValues::field with the type its conversion
//       gives (see SettingsKeys::StoredAs)
//   SLOT(field, section, key, array, index, conversion, default, readers, traits)
//       one entry of the array ConfigValues::array
//
// `traits` is a SettingsKeys::Traits() with what only some keys have: the length of a
// list (`entries`), the objectName of the control bound to the key (`control`), the
// readers told about a change (`connection`, `search`, `searchOption`), the engine's own
// default or fallback key, and the rules of the longer word list and of lengths.
//
// Our own keys follow the system's in each section.
#define TRW_INI_SETTINGS(KEY, SLOT)                                                                \
    KEY(closedlwind, Cfg, "closedlwind", CheckBox, "0", Both, Traits().control("closedlwind"))     \
    KEY(savepath, Cfg, "savepath", Folder, "c:\\", Both, Traits().control("dldir"))                \
    KEY(tname, Cfg, "tname", Text, "", Both, Traits().control("tname").connection())               \
    KEY(tpass, Cfg, "tpass", Text, "", Both, Traits().control("tpass").connection())               \
    KEY(dlname, Cfg, "dlname", Text, "", Both,                                                     \
        Traits().control("dlname").engineFallback(Setting::tname))                                 \
    KEY(dlpass, Cfg, "dlpass", Text, "", Both,                                                     \
        Traits().control("dlpass").engineFallback(Setting::tpass))                                 \
    KEY(sameuser, Cfg, "sameuser", CheckBox, "1", Both, Traits().control("sameuser"))              \
    KEY(filesizeinbyte, Cfg, "filesizeinbyte", CheckBox, "0", Client,                              \
        Traits().control("filesizeinbyte").search())                                               \
    KEY(useproxy, Cfg, "useproxy", CheckBox, "0", Both, Traits().control("useproxy").connection()) \
    KEY(socksproxy, Cfg, "socksproxy", CheckBox, "0", Both,                                        \
        Traits().control("socks5proxy").connection())                                              \
    KEY(ontop, Cfg, "ontop", CheckBox, "0", Both, Traits().control("ontop"))                       \
    KEY(ontop2, Cfg, "ontop2", CheckBox, "0", Both, Traits().control("ontop2"))                    \
    KEY(mindltotray, Cfg, "mindltotray", CheckBox, "0", Both, Traits().control("mindltotray"))     \
    KEY(queryreconnect, Cfg, "queryreconnect", CheckBox, "0", Both,                                \
        Traits().control("queryreconnect"))                                                        \
    KEY(proxyserver, Cfg, "proxyserver", Text, "127.0.0.1", Both,                                  \
        Traits().control("proxyserver").connection())                                              \
    KEY(proxyport, Cfg, "proxyport", Text, "1080", Both,                                           \
        Traits().control("proxyport").connection())                                                \
    KEY(verstring, Cfg, "verstring", Text, kDefaultVersionString, Both,                            \
        Traits().control("verstring").connection().engineDefault("TRW Download"))                  \
    KEY(globalignore, Cfg, "globalignore", Text, "", Client,                                       \
        Traits().control("glignoreword").search().words())                                         \
    KEY(nomotd, Cfg, "nomotd", CheckBox, "0", Client, Traits().control("nomotd").search())         \
    KEY(autowrap, Cfg, "autowrap", TrueFalse, "true", Both, Traits().control("autowrap"))          \
    KEY(lasttab, Cfg, "LastTAB", Position, "2", Client, Traits().entries(3).control("tab_index"))  \
    KEY(directoryhost, Cfg, "directoryhost", Text, "", Client,                                     \
        Traits().control("directoryhost").connection())                                            \
    KEY(directoryport, Cfg, "directoryport", Text, "80", Client,                                   \
        Traits().control("directoryport").connection())                                            \
    KEY(bannerhost, Cfg, "bannerhost", Text, "", Client, Traits())                                 \
    KEY(socks5user, Cfg, "socks5user", Text, "", Both,                                             \
        Traits().control("socks5user").connection())                                               \
    KEY(socks5passwd, Cfg, "socks5passwd", Text, "", Both,                                         \
        Traits().control("socks5passwd").connection())                                             \
                                                                                                   \
    SLOT(history1, SearchHistory, "1", searchhistory, 0, Text, "", Client, Traits())               \
    SLOT(history2, SearchHistory, "2", searchhistory, 1, Text, "", Client, Traits())               \
    SLOT(history3, SearchHistory, "3", searchhistory, 2, Text, "", Client, Traits())               \
    SLOT(history4, SearchHistory, "4", searchhistory, 3, Text, "", Client, Traits())               \
    SLOT(history5, SearchHistory, "5", searchhistory, 4, Text, "", Client, Traits())               \
    SLOT(history6, SearchHistory, "6", searchhistory, 5, Text, "", Client, Traits())               \
    SLOT(history7, SearchHistory, "7", searchhistory, 6, Text, "", Client, Traits())               \
    SLOT(history8, SearchHistory, "8", searchhistory, 7, Text, "", Client, Traits())               \
    SLOT(history9, SearchHistory, "9", searchhistory, 8, Text, "", Client, Traits())               \
    SLOT(history10, SearchHistory, "0", searchhistory, 9, Text, "", Client, Traits())              \
                                                                                                   \
    SLOT(column1, ColumnHeaders, "1", columnwidths, 0, Twips, "1600", Client, Traits().least(0))   \
    SLOT(column2, ColumnHeaders, "2", columnwidths, 1, Twips, "1000", Client, Traits().least(0))   \
    SLOT(column3, ColumnHeaders, "3", columnwidths, 2, Twips, "700", Client, Traits().least(0))    \
    SLOT(column4, ColumnHeaders, "4", columnwidths, 3, Twips, "700", Client, Traits().least(0))    \
    SLOT(column5, ColumnHeaders, "5", columnwidths, 4, Twips, "700", Client, Traits().least(0))    \
    SLOT(column6, ColumnHeaders, "6", columnwidths, 5, Twips, "1400", Client, Traits().least(0))   \
    SLOT(column7, ColumnHeaders, "7", columnwidths, 6, Twips, "1000", Client, Traits().least(0))   \
    SLOT(column8, ColumnHeaders, "8", columnwidths, 7, Twips, "1800", Client, Traits().least(0))   \
                                                                                                   \
    KEY(maxresult, Options, "maxresult", Position, "6", Client,                                    \
        Traits().entries(17).searchOption().control("maxresult"))                                  \
    KEY(compare1, Options, "compare1", Position, "0", Client,                                      \
        Traits().entries(4).searchOption().control("compare1"))                                    \
    KEY(compare2, Options, "compare2", Position, "0", Client,                                      \
        Traits().entries(4).searchOption().control("compare2"))                                    \
    KEY(compare3, Options, "compare3", Position, "0", Client,                                      \
        Traits().entries(4).searchOption().control("compare3"))                                    \
    KEY(speed, Options, "speed", Position, "0", Client,                                            \
        Traits().entries(12).searchOption().control("speed"))                                      \
    KEY(br, Options, "br", Position, "0", Client,                                                  \
        Traits().entries(15).searchOption().control("br"))                                         \
    KEY(fre, Options, "fre", Position, "0", Client,                                                \
        Traits().entries(10).searchOption().control("fre"))                                        \
    /* How many servers the walk searches at once. */                                              \
    KEY(parallel, Options, "parallel", Count, "1", Client,                                         \
        Traits().entries(kMaxParallel).control("parallel"))                                        \
    /* How many downloads the queue runs at once. */                                               \
    KEY(downloads, Options, "downloads", Count, "3", Client,                                       \
        Traits().entries(kMaxDownloads).control("downloads"))                                      \
    /* The encoding searches go out in (0 Automatic, 1 Latin-1, 2 UTF-8). */                       \
    KEY(encoding, Options, "encoding", Position, "0", Client,                                      \
        Traits().entries(3).control("encoding"))                                                   \
                                                                                                   \
    /* Empty when the file has no usable value: the window keeps its own geometry. */              \
    KEY(left, Window, "left", Twips, "", Client, Traits())                                         \
    KEY(top, Window, "top", Twips, "", Client, Traits())                                           \
    KEY(width, Window, "width", Twips, "", Client, Traits().least(1))                              \
    KEY(height, Window, "height", Twips, "", Client, Traits().least(1))
