#include "dbadmin/ReposicaoCopia.h"

#include "dbadmin/ComandosCopia.h"
#include "foundation/Interacao.h"

namespace tabrivo {

QString ReporCopiaSeguranca(const ParametrosReposicao& p, Interacao& interacao) {
  const clsLigacaoBD& d = p.definicoes;
  try {
    interacao.Progresso(QStringLiteral("A criar a base de dados %1").arg(p.basedados));
    const QString criacao = CriarBaseDadosReposicao(d.Servidor(), p.basedados, d.Utilizador(), d.Password(),
                                                    d.Porta(), &interacao);
    if (!criacao.isEmpty()) return criacao;
    interacao.Progresso(
        QStringLiteral("A repor a base de dados %1 a partir de %2").arg(p.basedados, p.ficheiro));
    return CarregarBaseDados(d.Servidor(), p.basedados, d.Utilizador(), d.Password(), d.Porta(), p.ficheiro,
                             &interacao);
  } catch (const CopiaCancelada&) {
    return QStringLiteral("Reposição cancelada. A base de dados %1 pode ter ficado incompleta.")
        .arg(p.basedados);
  }
}

QString MensagemFimReposicao(const QString& erro) {
  return erro.isEmpty() ? QStringLiteral("Restauro bem sucedido") : QStringLiteral("Erro:") + erro;
}

}  // namespace tabrivo
