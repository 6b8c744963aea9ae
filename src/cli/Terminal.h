#pragma once

#include <QString>
#include <optional>

namespace tabrivo::cli {

// True when standard input is a terminal, i.e. a person is there to answer.
bool EntradaETerminal();

// Shows pergunta on standard error (nothing when it is empty) and reads one line of
// standard input, without its line end. With oculta the typed characters are not echoed
// (passwords). std::nullopt at the end of the input.
std::optional<QString> LerLinha(const QString& pergunta, bool oculta = false);

// The first line of a file, without its line end (a file holding a secret). Raises
// ErroTabrivo when the file cannot be read.
QString LerPrimeiraLinha(const QString& caminho);

// Ctrl+C while a command runs asks it to stop at its next safe point; a second Ctrl+C,
// or one at a prompt, ends the program at once (the terminal's echo restored).
void InstalarInterrupcao();
bool InterrupcaoPedida();

}  // namespace tabrivo::cli
