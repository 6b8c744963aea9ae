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

// Creates the database and, when that succeeded, loads the file into it. Returns the
// client's error text of the step that failed; the empty text when both succeeded. A run
// stopped by the person is reported the same way (the database may be left half loaded).
QString ReporCopiaSeguranca(const ParametrosReposicao& parametros, Interacao& interacao);

// The closing message: "Restauro bem sucedido", or "Erro:" + the error text.
QString MensagemFimReposicao(const QString& erro);

}  // namespace tabrivo
