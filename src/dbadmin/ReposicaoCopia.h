#pragma once

#include <QString>

#include "foundation/clsLigacaoBD.h"

namespace tabrivo {

class Interacao;

// The restore window's run: a new database on the server of the connection settings,
// loaded from a dump file.
struct ParametrosReposicao {
  clsLigacaoBD definicoes;
  QString basedados;
  QString ficheiro;
};

// Checks the file (VerificarFicheiroCopia), creates the database and, when that
// succeeded, loads the file into it. A failure raises ErroTabrivo with the text the
// window shows after "Erro:": what is wrong with the file, or the client's error text of
// the step that failed (a failed or stopped load names the database it left behind).
void ReporCopiaSeguranca(const ParametrosReposicao& parametros, Interacao& interacao);

// The closing message: "Restauro bem sucedido", or "Erro:" + the error text.
QString MensagemFimReposicao(const QString& erro);

}  // namespace tabrivo
