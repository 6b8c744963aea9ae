/*
 * A restore runs in three steps, each announced by a progress message: the dump file is checked,
 * the database is created and the file is loaded into it. A failure in any step ends the run
 * before the next step starts.
 */
#include "dbadmin/ReposicaoCopia.h"

#include "dbadmin/ComandosCopia.h"
#include "dbadmin/VerificacaoCopia.h"
#include "foundation/Interacao.h"

namespace tabrivo {

void ReporCopiaSeguranca(const ParametrosReposicao& p, Interacao& interacao) {
  interacao.Progresso(QStringLiteral("A verificar o ficheiro %1").arg(p.ficheiro));
  VerificarFicheiroCopia(p.ficheiro, p.basedados);
  interacao.Progresso(QStringLiteral("A criar a base de dados %1").arg(p.basedados));
  try {
    CriarBaseDadosReposicao(p.definicoes, p.basedados, &interacao);
  } catch (const CopiaCancelada&) {
    throw CopiaCancelada(QStringLiteral("Reposição cancelada."));
  }
  interacao.Progresso(
      QStringLiteral("A repor a base de dados %1 a partir de %2").arg(p.basedados, p.ficheiro));
  CarregarBaseDados(p.definicoes, p.basedados, p.ficheiro, &interacao);
}

QString MensagemFimReposicao(const QString& erro) {
  return erro.isEmpty() ? QStringLiteral("Restauro bem sucedido") : QStringLiteral("Erro:") + erro;
}

}  // namespace tabrivo
