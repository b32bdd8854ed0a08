// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QFileDialog;

// The client's own (non-native) file dialogs complete a typed name in a popup list. The
// dialog closing does not close that popup: left open over the window, it takes the
// next click anywhere. This closes it with the dialog, however the dialog ends.
void closeCompletionWithDialog(QFileDialog* dialog);
