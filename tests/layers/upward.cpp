// SPDX-License-Identifier: GPL-3.0-or-later

// Results sit below the search walk: this include must not build.
#include "client/search/searchdriver.h"
