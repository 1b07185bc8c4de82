// The window in the user's language: its own texts from the English catalog compiled into the
// program (German is the source and needs none), Qt's texts (standard buttons, file dialogs) from
// Qt's catalog where the system has one.
#pragma once

#include "platform/UserLanguage.h"

// Installs the translators for `language` into the running application; once, at the start,
// before any window is built.
void useWindowLanguage(platform::UserLanguage language);
