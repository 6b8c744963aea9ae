/*
 * Dumps the chosen databases one after another with CopiarBaseDados, counting each as copied or
 * failed and adding one CRLF-ended line per database to the log. The optional callback gets each
 * outcome as soon as it is known. A stop request ends the run with an error that carries the
 * counts so far. MensagemFimCopia turns the counts into the closing text, and PastaCopiasOmissao
 * reads the default folder from the ini file.
 */
#include "dbadmin/CopiaSeguranca.h"

#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Interacao.h"
#include "foundation/modIni.h"

namespace tabrivo {

void VerificarSeleccaoCopia(const QStringList& basesDados) {
  if (basesDados.isEmpty())
    throw ErroTabrivo(QStringLiteral("Tem de seleccionar pelo menos uma base de dados"));
}

ResultadoCopia EfectuarCopias(const ParametrosCopia& p, Interacao& interacao,
                              const RelatorioCopiaFn& relatorio) {
  VerificarSeleccaoCopia(p.basesDados);
  const clsLigacaoBD& d = p.definicoes;
  ResultadoCopia r;
  r.seleccionadas = static_cast<int>(p.basesDados.size());
  for (const QString& basedados : p.basesDados) {
    // n is the 1-based position of the database now being dumped, and progress reports n-1 as
    // done; for example, the second of three shows "(2 de 3)" with 1 of 3 done.
    const int n = r.copiadas + r.falhadas + 1;
    interacao.Progresso(
        QStringLiteral("A copiar a base de dados %1 (%2 de %3)").arg(basedados).arg(n).arg(r.seleccionadas),
        n - 1, r.seleccionadas);
    QString erro;
    try {
      r.ficheiros << CopiarBaseDados(d, basedados, p.pastaDestino, &interacao);
    } catch (const CopiaCancelada&) {
      throw ErroTabrivo(
          QStringLiteral("Cópia de segurança cancelada. Só foram copiadas %1 de um total de %2.")
              .arg(r.copiadas)
              .arg(r.seleccionadas));
    } catch (const ErroTabrivo& e) {
      // Any other failure is kept as text so that the loop can log it and go on; no file is added
      // to r.ficheiros for that database.
      erro = e.Descricao();
    }
    // Each outcome is one line of the log, whatever the error text holds.
    QString linha;
    if (erro.isEmpty()) {
      linha = QStringLiteral("Base dados: ") + basedados + QStringLiteral(" Ok.\r\n");
      ++r.copiadas;
    } else {
      linha = QStringLiteral("Base dados: ") + basedados + QStringLiteral(" Erro:") + erro +
              QStringLiteral("\r\n");
      ++r.falhadas;
    }
    r.log += linha;
    if (relatorio) relatorio(basedados, erro.isEmpty(), erro, linha);
  }
  interacao.Progresso(QStringLiteral("Cópia terminada"), r.seleccionadas, r.seleccionadas);
  return r;
}

QString MensagemFimCopia(const ResultadoCopia& r) {
  // A single failed database is enough to give the error message, which reports copiadas against
  // seleccionadas, for example 2 de 3.
  if (r.falhadas != 0)
    return QStringLiteral("Ocorreram erros na cópia de segurança. Só foram copiadas %1 de um total de %2.")
        .arg(r.copiadas)
        .arg(r.seleccionadas);
  return QStringLiteral("Cópia de segurança bem sucedida");
}

QString PastaCopiasOmissao(const QString& ficheiroIni) {
  QString pasta;
  LerIni(ficheiroIni, QStringLiteral("COPIAS"), QStringLiteral("Caminho"), pasta);
  return pasta;
}

}  // namespace tabrivo
