// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class ClientCore;
class LanguageModule;
class MainWindow;

// Puts the language module's texts into the main window: the captions of its controls
// and menus by their names, the tab captions by tab number, the first three search
// methods by position, and the shared texts (result columns, word-list texts, the
// no-selection text of the menus). A key whose text the library did not deliver keeps
// the control's own caption.
void applyLanguageTexts(MainWindow& window, ClientCore& core, const LanguageModule& language);
