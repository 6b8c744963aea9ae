#pragma once

#include <QStringList>

namespace tabrivo::cli {

// Runs tabrivoctl with the program's arguments (the first is the program itself): global
// options, the subcommand's options, the administrator login, the settings, the command.
// Returns the exit code: 0 success, 1 error, 2 wrong use of the command line.
int CorrerTabrivoctl(const QStringList& argumentos);

}  // namespace tabrivo::cli
