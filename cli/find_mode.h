// SPDX-License-Identifier: MIT
// bukvoplet-cli find: hidden acrostics in files and folders.
#ifndef BUKVOPLET_CLI_FIND_MODE_H
#define BUKVOPLET_CLI_FIND_MODE_H

#include "args.h"

namespace bukvoplet::cli {

// Runs the find mode; returns the exit status.
int RunFind(const Args& args);

}  // namespace bukvoplet::cli

#endif
