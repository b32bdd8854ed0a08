// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The interface of a Trawler language library, libtrwlng.so.
//
// Trawler looks for libtrwlng.so first in the folder of the trw program, then along the
// platform's usual library search, and calls these five functions once at start-up. A
// library that is missing, that lacks some of them, or that is no shared library at all
// leaves the English captions in place, each text on its own.
//
// Texts are single-byte (Latin-1) and NUL-terminated, in both directions.
//
// Who owns a returned text: the library. Trawler copies it at once, before it makes the
// next call, so the library only has to keep it valid until its next call or until
// DLLEntryPoint(0); a static buffer that each call overwrites is enough. NULL means
// "no text for this", and the caption keeps its default. Texts longer than 64 KiB are
// cut to 64 KiB.
//
// Trawler cannot protect itself against a library that crashes or hangs inside a call:
// it runs in the same process, so such a library takes the program down with it.
//
// Order of calls: DLLEntryPoint(1); GetDllVersion; GetDllLanguage; GetDllTranslator;
// GetDllString once for each key of kTrwlngKeys, in that order, then once for each key of
// kTrwlngMoreTexts, in that order; DLLEntryPoint(0).

#include <cstdint>

#if defined(_WIN32)
#define TRWLNG_CALL __stdcall
#define TRWLNG_EXPORT __declspec(dllexport)
#else
#define TRWLNG_CALL
#define TRWLNG_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// 1 before every other call, 0 after the last one.
TRWLNG_EXPORT void TRWLNG_CALL DLLEntryPoint(std::int32_t reason);
// The library's version number; Trawler shows it as "v " and the number.
TRWLNG_EXPORT std::int32_t TRWLNG_CALL GetDllVersion();
// The language's name, for example "Deutsch"; an empty name means no language is in use
// (the texts still apply, but the start-up log does not mention the library).
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllLanguage();
// The translator's name.
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllTranslator();
// The text for `key`, one of kTrwlngKeys; an empty text makes an empty caption.
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllString(const char* key);
}

// Every key Trawler asks for, in the order it asks. "&&" in a caption stands for one
// literal ampersand.
inline constexpr const char* kTrwlngKeys[] = {
    "t1s1",  "t1s2",  "t2s1",  "t2s2",  "t2s3",  "t2s4",  "t2s5",  "t2s6",  "t2s7",  "t2s8",
    "t2s9",  "t2s10", "t2s11", "t2s12", "t2s13", "t2s14", "t2s15", "t2s16", "t2s17", "t2s18",
    "t2s19", "t2s20", "t2s21", "t2s22", "t2s23", "t2s24", "t2s25", "t2s26", "t2s27", "t2s28",
    "t2s29", "t2s30", "t2s31", "t2s32", "t2s33", "t2s34", "t3s1",  "t3s2",  "t3s3",  "t3s4",
    "t3s5",  "t3s6",  "t3s7",  "t3s8",  "t3s9",  "t3s10", "t3s11", "t3s12", "t3s13", "t3s14",
    "t3s15", "t3s16", "t3s17", "t3s18", "t3s19", "t3s20", "t3s21", "t3s22", "t3s23",
};
inline constexpr int kTrwlngKeyCount = int(sizeof(kTrwlngKeys) / sizeof(kTrwlngKeys[0]));

// The longest text Trawler takes from the library; longer ones are cut.
inline constexpr int kTrwlngMaxText = 64 * 1024;

// The further texts of every window, the menus, boxes and status texts, each by the
// English text it replaces wherever that text is shown. "%1", "%2", ... (up to "%9") stand
// for what the text is about (a count, a server, a file name) and belong in the
// translation too; a part may itself be one of these texts, translated on its own. A
// text with parts is matched in the order of this table, so a more particular one
// ("Hunt %1 removed.") stands before a more general one ("Hunt %1"). A library written
// for the keys above alone leaves these texts in English.
struct TrwlngText
{
    const char* key;
    const char* english;
};
inline constexpr TrwlngText kTrwlngMoreTexts[] = {
    {"t4s1", "Show List"},
    {"t4s2", "Hide List"},
    {"t4s3", "Download Manager"},
    {"t4s4", "Maximize Window"},
    {"t4s5", "Minimize Window"},
    {"t4s6", "Close Trawler"},
    {"t4s7", "Maximize"},
    {"t4s8", "Minimize"},
    {"t4s9", "Restore"},
    {"t4s10", "Close"},
    {"t4s11", "RightClick to Download"},
    {"t4s12", "Add to Download Manager"},
    {"t4s13", "Whois/Ping User"},
    {"t4s14", "New Category..."},
    {"t4s15", "Search every server for..."},
    {"t4s16", "Start Search"},
    {"t4s17", "Stop Search"},
    {"t4s18", "Pause Search/Resume Search"},
    {"t4s19", "Next Server"},
    {"t4s20", "Servers at once:"},
    {"t4s21", "How many servers are searched at the same time"},
    {"t4s22", "Word list"},
    {"t4s23", "Video/Picture Search"},
    {"t4s24", "AT LEAST"},
    {"t4s25", "AT BEST"},
    {"t4s26", "EQUAL TO"},
    {"t4s27", "%1 Files found!"},
    {"t4s28", "Connecting: %1"},
    {"t4s29", "Searching: %1"},
    {"t4s30", "Getting search results..."},
    {"t4s31", "Search Complete!"},
    {"t4s32", "Search Stopped!"},
    {"t4s33", "Search Paused"},
    {"t4s34", "'%1' added to the Download Manager (%2)."},
    {"t4s35", "General Config"},
    {"t4s36", "TRW Config"},
    {"t4s37", "Proxy Settings: (Socks 5)"},
    {"t4s38", "Username:"},
    {"t4s39", "Password;"},
    {"t4s40", "TRW Username"},
    {"t4s41", "TRW Download Username"},
    {"t4s42", "Use the same Username and PW for TRW and Download."},
    {"t4s43", "Client Version:"},
    {"t4s44", "Dont show the Motd in the Messages Window"},
    {"t4s45", "Show Filesize in byte"},
    {"t4s46", "Global Ignore:"},
    {"t4s47", "Global Ignore"},
    {"t4s48", "Advanced Clear "},
    {"t4s49", "Remove all Entrys wich contains in "},
    {"t4s50", "the Filename Field"},
    {"t4s51", "the Username Field"},
    {"t4s52", "the Server Field"},
    {"t4s53", "Remove"},
    {"t4s54", "Cancel"},
    {"t4s55", "TRW Download Manager"},
    {"t4s56", "Categorie:"},
    {"t4s57", "Files:"},
    {"t4s58", "Nr"},
    {"t4s59", "Username"},
    {"t4s60", "Add New Categorie"},
    {"t4s61", "Remove Selected Categorie"},
    {"t4s62", "Download selected file"},
    {"t4s63", "Remove file from list"},
    {"t4s64", "Right Click to start Download"},
    {"t4s65", "No Categorie yet. Right click here to add one."},
    {"t4s66", "Add new Categorie"},
    {"t4s67", "Please insert name of the new Categorie!"},
    {"t4s68", "Remove Categorie"},
    {"t4s69", "In this Categorie some Subitems exists. Do you really want delete this Categorie "
              "with all Subitems?"},
    {"t4s70", "Could not add!"},
    {"t4s71", "Error the selected File allready exists in this (or another) Categorie."},
    {"t4s72", "DoubleClick at Filename to Download"},
    {"t4s73", "Hotlist - [%1]"},
    {"t4s74", "Connecting..."},
    {"t4s75", "Requesting..."},
    {"t4s76", "Error!"},
    {"t4s77", "Finished! (%1 Files found)"},
    {"t4s78", "Finished! (%1 Files found, list limit reached)"},
    {"t4s79", "Please wait..."},
    {"t4s80", "Userlevel:"},
    {"t4s81", "Online since:"},
    {"t4s82", "Online in channels:"},
    {"t4s83", "Users Linespeed:"},
    {"t4s84", "Shared Files:"},
    {"t4s85", "Users Ping:"},
    {"t4s86", "No Ping respond."},
    {"t4s87", "Server IP"},
    {"t4s88", "Server Network"},
    {"t4s89", "Whois error!"},
    {"t4s90", "Error"},
    {"t4s91", "To many HotlistWindows Opened!"},
    {"t4s92", "To many WhoisWindows Opened!"},
    {"t4s93", "Names:"},
    {"t4s94", "Automatic"},
    {"t4s95", "The encoding searches go out in; Automatic sends words with other than plain "
              "ASCII letters both as Latin-1 and as UTF-8"},
    {"t4s96", "This folder does not exist."},
    {"t4s97", "Add Server"},
    {"t4s98", "Load List"},
    {"t4s99", "Directory:"},
    {"t4s100", "Server IP:"},
    {"t4s101", "Server Network:"},
    {"t4s102", "Add"},
    {"t4s103", "Sources"},
    {"t4s104", "Start Category"},
    {"t4s105", "Stop Category"},
    {"t4s106", "Start Selected"},
    {"t4s107", "State"},
    {"t4s108", "Downloads at once:"},
    {"t4s109", "How many downloads the Download Manager runs at the same time"},
    {"t4s110", "Stop Downloads"},
    {"t4s111", "Leave Running"},
    {"t4s112", "Hunts"},
    {"t4s113", "Keep Hunting"},
    {"t4s114", "Repeat this search by itself and report only new files"},
    {"t4s115", "Run Now"},
    {"t4s116", "New files:"},
    {"t4s117", "Options saved to TRW.ini and applied."},
    {"t4s118", "Options applied; TRW.ini could not be saved (see Messages)."},
    {"t4s119", "Options applied."},
    {"t4s120", "Options applied here; the download engine keeps the old ones (see Messages)."},
    {"t4s121", "No web browser could be started for %1"},
    {"t4s122", "No servers in %1: nothing to search. Add some under Options, Serverlist."},
    {"t4s123", "Nothing to search for."},
    {"t4s124", "Left out \"%1\": the servers only take Western European (Latin-1) characters."},
    {"t4s125", "%1 new files for %2"},
    {"t4s126", "Download Complete"},
    {"t4s127", "Shutting down TRW..."},
    {"t4s128", "Error no Username or Password Configurated!"},
    {"t4s129", "The search account's Username \"%1\" holds a blank: a nick is one word, without "
               "blanks or control characters."},
    {"t4s130", "The search account's Username \"%1\" holds a control character: a nick is one "
               "word, without blanks or control characters."},
    {"t4s131", "The download account's Username \"%1\" holds a blank: a nick is one word, without "
               "blanks or control characters."},
    {"t4s132", "The download account's Username \"%1\" holds a control character: a nick is one "
               "word, without blanks or control characters."},
    {"t4s133", "The Username \"%1\" holds a blank: a nick is one word, without blanks or control "
               "characters."},
    {"t4s134", "The Username \"%1\" holds a control character: a nick is one word, without blanks "
               "or control characters."},
    {"t4s135", "No Username"},
    {"t4s136", "No Password"},
    {"t4s137", "Could not create the folder \"%1\"."},
    {"t4s138", "'%1' cannot be kept: its details hold a line break."},
    {"t4s139", "Download Folder missing"},
    {"t4s140", "Create Folder"},
    {"t4s141", "Choose Another..."},
    {"t4s142", "Waiting"},
    {"t4s143", "Running"},
    {"t4s144", "Done"},
    {"t4s145", "Failed"},
    {"t4s146", "Retry"},
    {"t4s147", "Running %1 kB/s (%2)"},
    {"t4s148", "Running %1 kB/s"},
    {"t4s149", "Running (%1)"},
    {"t4s150", "Retry at %1: %2"},
    {"t4s151", "Failed: %1"},
    {"t4s152", "Done (%1)"},
    {"t4s153", "Log - %1"},
    {"t4s154", "Hunts:"},
    {"t4s155", "Edit"},
    {"t4s156", "On/Off"},
    {"t4s157", "Hunt"},
    {"t4s158", "Search"},
    {"t4s159", "Every"},
    {"t4s160", "Last run"},
    {"t4s161", "Next run"},
    {"t4s162", "New files"},
    {"t4s163", "%1 min"},
    {"t4s164", "never"},
    {"t4s165", "off"},
    {"t4s166", "waiting"},
    {"t4s167", "due"},
    {"t4s168", "running"},
    {"t4s169", "paused"},
    {"t4s170", "unusable"},
    {"t4s171", "Hunting for %1 every %2 minutes."},
    {"t4s172", "Hunt %1 changed."},
    {"t4s173", "Hunt %1 is on."},
    {"t4s174", "Hunt %1 is off."},
    {"t4s175", "Hunt %1 removed."},
    {"t4s176", "Hunt %1: %2."},
    {"t4s177", "There is no hunt named %1."},
    {"t4s178", "There are %1 hunts already."},
    {"t4s179", "The hunt %1 holds a line break."},
    {"t4s180", "The hunt %1 has a text longer than %2 bytes."},
    {"t4s181", "The word-list hunt %1 needs a word list."},
    {"t4s182", "The hunt %1 has nothing to search for."},
    {"t4s183", "Search:"},
    {"t4s184", "Method:"},
    {"t4s185", "Word list:"},
    {"t4s186", "Every:"},
    {"t4s187", "Category:"},
    {"t4s188", "On"},
    {"t4s189", "no download-manager category"},
    {"t4s190", "Hunt %1"},
    {"t4s191", "Reciving...(%1 Files)"},
    {"t4s192", "Requesting Ping..."},
    {"t4s193", "The server closed the connection."},
    {"t4s194", "The server closed the connection before the end of the list."},
    {"t4s195", "%1 is not online on %2."},
    {"t4s196", "%1 download(s) of the Download Manager are running. Stop them, or leave them "
               "running after Trawler has closed?"},
    {"t4s197", "%1 Entry(s) have been removed with the Name '%2'"},
    {"t4s198", "No File has been found with the Name '%1'"},
    {"t4s199", "No User has been found with the Name '%1'"},
    {"t4s200", "The download folder \"%1\" does not exist.\nCreate it, or choose another one?"},
    {"t4s201", "Could not save TRW.ini, the old file is kept; the Messages window says why.\r\n\r\n"
               "Close Trawler anyway? The settings made since the start are lost."},
    {"t4s202", "host:port"},
    {"t4s203", "the servers only take Western European (Latin-1) characters"},
    {"t4s204", "the line is empty; a server line reads host:port|network"},
    {"t4s205", "%1 has no \":port\"; a server line reads host:port|network"},
    {"t4s206", "%1 has no host before the \":\""},
    {"t4s207", "%1 has no port after the \":\""},
    {"t4s208", "the port %1 of %2 is not a number"},
    {"t4s209", "the port %1 of %2 is not between 1 and 65535"},
    {"t4s210", "a server line cannot hold a line break or a NUL"},
    {"t4s211", "a server line holds at most %1 bytes"},
    {"t4s212", "a server line holds one \"|\", between host:port and network"},
    {"t4s213", "Connecting to %1..."},
    {"t4s214", "Requesting Serverlist"},
    {"t4s215", "Downloading Serverlist%1"},
    {"t4s216", "Download Complete!"},
    {"t4s217", "Error while connecting.."},
    {"t4s218", "%1 - serverlist"},
    {"t4s219", "No server directory is configured: enter its host in the Directory field beside "
               "\"Download List\" (directoryhost in [CFG] of TRW.ini)"},
    {"t4s220", "Could not download the server list from %1: %2"},
    {"t4s221", "The server directory sent more than %1 bytes; this is no server list"},
    {"t4s222", "A hunt needs a name."},
    {"t4s223", "A hunt's name has at most %1 bytes."},
    {"t4s226", "A hunt named %1 exists already."},
    {"t4s227", " min"},
    {"t4s228", "one search, every server"},
    // Before the reasons it may end: "(tried" closes the whole text.
    {"t4s229", "%1 (tried %2 times)"},
    {"t4s241", "User offline or file not shared"},
    {"t4s242", "Remote queue full"},
    {"t4s243", "File not shared (the user's client says so)"},
    {"t4s244", "Different file (the local part does not match)"},
    {"t4s245", "Different file (the local file is bigger)"},
    {"t4s246", "Folder cannot be written: %1"},
    {"t4s247", "Unusable download-information file: %1"},
    {"t4s248", "Unusable local file name: %1"},
    {"t4s249", "Both sides behind a firewall"},
    {"t4s250", "Server unreachable"},
    {"t4s251", "Peer silent"},
    {"t4s252", "Peer refused the request"},
    {"t4s253", "Transfer broke off"},
    {"t4s254", "The engine ended unexpectedly"},
    {"t4s255", "The engine refused to start: %1"},
    {"t4s256", "The engine ended without a reason"},
    {"t4s257", "downloading in an engine started before"},
    {"t4s258", "asking whether %1 is online"},
    {"t4s259", "the local file is whole"},
    {"t4s261", "File not shared (the user is online)"},
    {"t4s262", "User offline (the server says: not currently online)"},
    {"t4s263", "User offline or file not shared (whois: %1)"},
    {"t4s264", "User offline or file not shared (the whois got no answer)"},
    {"t4s265", "Starting..."},
    {"t4s266", "Estimated time left:"},
    {"t4s267", "Download to:"},
    {"t4s268", "Transfer rate:"},
    {"t4s269", "&Close this dialog box when download completes"},
    {"t4s270", "%1% Complete"},
    // The words of a time left ("01 h 05 min. 00 sec. ( 1.2 mb of 4.7 mb )"), each on its own.
    {"t4s271", "of"},
    {"t4s273", "h"},
    {"t4s274", "min."},
    {"t4s275", "sec."},
    {"t4s300", "days"},
    {"t4s276", "%1/sec."},
    {"t4s277", "Source %1 of %2: %3 on %4"},
    {"t4s278", "Connecting Napster-Server...(%1)"},
    {"t4s279", "Requesting Download..."},
    {"t4s280", "Download Accepted!"},
    {"t4s281", "Connecting to Client...(%1)"},
    {"t4s282", "Error can not open \"%1\"!"},
    {"t4s283", "Requesting File from Client..."},
    {"t4s284", "Downloading..."},
    {"t4s285", "Transfer Error!"},
    {"t4s286", "Download not Accepted (Querylimit reached)"},
    {"t4s287", "Download not Accepted (User Offline?)"},
    {"t4s288", "%1 sec. left for rerequesting file..."},
    {"t4s289", "Rerequesting File..."},
    {"t4s290", "Waiting for Connection from: %1"},
    {"t4s291", "Accepting Connection from Client! (%1)"},
    {"t4s293", "Current File:"},
    {"t4s294", "All Files:"},
    {"t4s295", "Error Loading TRW Download, ErrorMsg: %1"},
    {"t4s296", "Current File: %1"},
    {"t4s297", "Error starting up!"},
    {"t4s272", "Expanding: %1"},
    // The search walk's progress, and the name a new category starts with.
    {"t4s224", "%1 % ( Server %2 of %3 )"},
    {"t4s225", "New Categorie"},
    // The boxes of a file choice and of a word list.
    {"t4s260", "Please select only one File!"},
    {"t4s292", "Thats no TWL FILE!\nA TWL File begins with the line \"%1\""},
    // The answers of a yes-or-no box.
    {"t4s298", "&Yes"},
    {"t4s299", "&No"},
    {"t4s230", "Copy Selected Rows"},
    // The titles of the file choices, and of the boxes that name an error by its number.
    {"t4s301", "Open Serverlist"},
    {"t4s302", "Open TRW-WordList"},
    {"t4s303", "Select TRW Download File!"},
    {"t4s304", "Error-%1"},
    {"t4s305", "Error %1"},
    // The hand-off's box when the information file cannot be written.
    {"t4s306",
     "Error while creating the TRW Download info file. '%1.TRW' \rThis error appears: %2"},
    {"t4s307", "Error creating Download-Information File"},
    {"t4s240", "No hunts yet. Set up a search and press \"Keep Hunting\" beside the search "
               "button."},
};
