#pragma once

#include <QString>
#include <QTextStream>

namespace tabrivo {
class clsLigacaoBD;
}

namespace tabrivo::cli {

// What a command prints goes to standard output; messages, progress, prompts and errors
// go to standard error, so that the output can be piped.
QTextStream& Saida();
QTextStream& Erros();

// The six connection settings, one "Nome: valor" line each; the password only as
// "(definida)" or "(vazia)".
// Which settings file is in use, how it was chosen, and whether it exists.
void EscreverFicheiroDefinicoes();
void EscreverDefinicoesLigacao(const clsLigacaoBD& definicoes);

// How a password setting is shown: never its value.
QString PasswordMascarada(const QString& password);

}  // namespace tabrivo::cli
