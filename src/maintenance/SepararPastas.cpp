#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"
#include "maintenance/MoverPastaVerificada.h"
#include "maintenance/SepararInterno.h"

// The split's folders: each client folder of the plan goes to the destination tree under
// its code. A folder that cannot go (its destination exists, its code is no folder name, the
// move failed) is written to tabrivo.log and the run goes on, marked in groups. A moved
// folder needs no mark: after a stop its step is repeated, and finds it moved.

namespace tabrivo::separar::interno {

bool Separacao::MoverPastas() {
  struct Pendente {
    QString codigo;
    int estado;
  };
  std::vector<Pendente> pendentes;
  {
    QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select codcliente, estado from ") + CitarNome(kPastas) +
                                            QStringLiteral(" where estado in (?, ?, ?) order by codcliente"),
                                    {static_cast<int>(kPorMover), static_cast<int>(kDestinoExiste),
                                     static_cast<int>(kNomeInvalido)});
    while (q.next()) pendentes.push_back({Texto(q.value(0)), q.value(1).toInt()});
  }
  MarcasEmGrupo erros(l_, kPastas, QStringLiteral("estado = 9"), QStringLiteral("codcliente"));
  auto gravar = [&] { erros.Gravar(); };
  auto erro = [&](const QString& origem, const QString& descricao, const QString& codigo) {
    // The Part's record of a failed move, in the activity log.
    EscreverLog(QStringLiteral("Erro a mover a pasta:") + origem + QStringLiteral("\r\n") + descricao);
    erros.Marcar(codigo);
  };
  const qint64 total = static_cast<qint64>(pendentes.size());
  i_.Progresso(QStringLiteral("A mover as pastas de documentos"), 0, total);
  qint64 n = 0;
  for (const Pendente& p : pendentes) {
    if (n > 0 && i_.Cancelado()) {
      gravar();
      return false;
    }
    i_.Progresso(QStringLiteral("Pasta %1 (%2 de %3)").arg(p.codigo).arg(n + 1).arg(total), n, total);
    ++n;
    if (p.estado == kNomeInvalido) {
      erro(p_.raizDocumentos + QLatin1Char('/') + p.codigo,
           QStringLiteral("O código não pode ser o nome de uma pasta."), p.codigo);
      continue;
    }
    const QString destino = SistemaFicheiros::Juntar(p_.pastaDestino, p.codigo);
    // Most folders are there under their code as written and their place is free: one
    // rename, with no listing and no question asked first.
    if (p.estado == kPorMover && RenomearSeLivre(SistemaFicheiros::Juntar(p_.raizDocumentos, p.codigo), destino)) {
      ++r_.pastasMovidas;
      continue;
    }
    const QString origem = fs_.Entrada(p_.raizDocumentos, p.codigo);
    if (p.estado == kDestinoExiste) {
      erro(origem, QStringLiteral("O destino \"%1\" já existe.").arg(destino), p.codigo);
      continue;
    }
    try {
      if (MoverPastaVerificada(origem, destino) != MovimentoPasta::SemOrigem) ++r_.pastasMovidas;
    } catch (const ErroTabrivo& e) {
      erro(origem, e.Descricao(), p.codigo);
    }
  }
  gravar();
  i_.Progresso(QStringLiteral("Pastas movidas: %1").arg(r_.pastasMovidas), total, total);
  return true;
}

}  // namespace tabrivo::separar::interno
