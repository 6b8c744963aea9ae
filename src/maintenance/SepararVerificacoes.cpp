/*
 * Checks a split's parameters before it runs and builds its preview. Verificar refuses in a fixed
 * order, showing one message and marking the result as given up. Simular runs Verificar first,
 * then counts each table's rows with the split rules read straight from the source. It then lists
 * the destination clients and, when documents are split too, the folders each would move. Only the
 * result r_ is filled in, and a folders-only run reads its clients from the named new database.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/modGlobais.h"
#include "maintenance/ColacaoCodigos.h"
#include "maintenance/SepararInterno.h"

// The split's checks, in their order, and its preview.

namespace tabrivo::separar::interno {

namespace {

// The Part's comparison of the two folders (every "\" removed, case ignored), and the same
// folder reached by another spelling.
bool MesmoCaminho(const QString& destino, const QString& original, const QString& raiz) {
  auto semBarras = [](QString s) {
    s.remove(QLatin1Char('\\'));
    s.remove(QLatin1Char('/'));
    return s;
  };
  // With separators removed, "C:\Docs\x" and "c:/docs/X" compare equal.
  if (semBarras(destino).compare(semBarras(original), Qt::CaseInsensitive) == 0) return true;
  // canonicalFilePath is empty for a path that does not exist, so two missing folders are not
  // taken as the same; this compares the destination with the document root, not with the
  // original.
  const QString a = QFileInfo(destino).canonicalFilePath(), b = QFileInfo(raiz).canonicalFilePath();
  return !a.isEmpty() && a == b;
}

}  // namespace

bool Separacao::Verificar() {
  // Each refusal shows its text as information, sets desistiu so the caller sees the run was given
  // up, and returns false.
  auto falha = [this](const QString& texto) {
    i_.Mensagem(texto, QString(), Icone::Informacao);
    r_.desistiu = true;
    return false;
  };
  // A manager is needed only when the information is split; a documents-only run goes on without
  // one.
  if (p_.separarInformacao && p_.gestores.isEmpty()) return falha(kSemGestor);
  if (p_.bdNova.trimmed().isEmpty()) return falha(QStringLiteral("Tem de indicar a nova base de dados."));
  // The database of an interrupted run that is being started again does not count.
  if (p_.separarInformacao && ExisteBaseDados(l_, p_.bdNova) &&
      p_.bdNova.compare(descartar_, Qt::CaseInsensitive) != 0)
    return falha(kBaseDadosExiste);
  if (p_.pastaDestino.isEmpty() || !fs_.ExistePasta(p_.pastaDestino)) return falha(kSemDestino);
  // Without an original path, the pending documents folder under the central path is used.
  const QString original = p_.caminhoOriginal.isEmpty()
                               ? p_.definicoes.CaminhoCentral() + QStringLiteral("\\documentos\\pendentes")
                               : p_.caminhoOriginal;
  if (MesmoCaminho(p_.pastaDestino, original, p_.raizDocumentos)) return falha(kMesmoCaminho);
  // A split by the process's responsavel is always refused, and only after every other check has
  // passed.
  if (p_.porResponsavelProcesso) return falha(kPorResponsavel);
  return true;
}

QStringList Separacao::ClientesDestino() {
  QStringList r;
  // When separating information, the result is the source's clients whose manager is one of those
  // chosen, in code order.
  if (p_.separarInformacao) {
    Sql s;
    s << QStringLiteral("select codcliente from clientes where gestor in ") << ListaGestores(p_.gestores)
      << QStringLiteral(" order by codcliente");
    QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
    while (q.next()) r << Texto(q.value(0));
    return r;
  }
  // Only the folders: the clients that the named database holds.
  Ligacao nova = AbrirLigacao(p_.definicoes, p_.bdNova);
  QSqlQuery q = tabrivo::Executar(nova, QStringLiteral("select codcliente from clientes order by codcliente"));
  while (q.next()) r << Texto(q.value(0));
  return r;
}

std::vector<PastaPrevista> Separacao::PrevistaPastas(const QStringList& clientes) {
  std::vector<PastaPrevista> r;
  for (const QString& c : clientes) {
    try {
      // A code that cannot be a folder name is still listed, with both paths joined by "/" and
      // nomeInvalido set, so the preview shows it.
      SistemaFicheiros::VerificarSegmento(c);
    } catch (const ErroTabrivo&) {
      PastaPrevista p{p_.raizDocumentos + QLatin1Char('/') + c, p_.pastaDestino + QLatin1Char('/') + c};
      p.nomeInvalido = true;
      r.push_back(p);
      continue;
    }
    const QString origem = fs_.Entrada(p_.raizDocumentos, c);
    if (!fs_.ExistePasta(origem)) continue;  // nothing to move, as before
    const QString destino = SistemaFicheiros::Juntar(p_.pastaDestino, c);
    const QFileInfo d(destino);
    // The third value marks a destination that is already there; isSymLink also catches a link
    // whose target is missing, which exists() does not.
    r.push_back({origem, destino, d.exists() || d.isSymLink()});
  }
  return r;
}

ResultadoSeparar Separacao::Simular() {
  if (!Verificar()) return r_;
  if (p_.separarInformacao) {
    const std::vector<RegraTabela> regras = RegrasSeparacao(l_, ConjuntosDaOrigem(p_.gestores), TabelasDoPlano());
    // One count query per table, and the progress shows table n+1 of total.
    const qint64 total = static_cast<qint64>(regras.size());
    qint64 n = 0;
    for (const RegraTabela& g : regras) {
      i_.Progresso(QStringLiteral("A contar a tabela %1 (%2 de %3)").arg(g.tabela).arg(n + 1).arg(total), n, total);
      ++n;
      const QString de = QStringLiteral(" from ") + CitarNome(g.tabela) + QStringLiteral(" t");
      Sql s;
      // Both conditions are true or false on each row, so summing them counts rows; coalesce gives
      // 0 for an empty table, where sum is NULL.
      s << QStringLiteral("select count(*), coalesce(sum(") << g.novo << QStringLiteral("), 0), coalesce(sum(")
        << g.sai << QStringLiteral("), 0)") << de;
      QSqlQuery q = tabrivo::Executar(l_, s.texto, s.valores);
      q.next();
      // The second value is the rows in the new database and the third those that stay: with 100
      // rows, 30 in the new database and 25 leaving, it gives 30 and 75, since five rows without
      // codes are in both.
      r_.tabelas.push_back({g.tabela, q.value(1).toLongLong(), q.value(0).toLongLong() - q.value(2).toLongLong()});
    }
    ProgressoTerminado(i_, QStringLiteral("Tabelas contadas (%1 de %1)").arg(total), total);
  }
  // The clients are counted in every preview, also when only folders are moved.
  const QStringList clientes = ClientesDestino();
  r_.clientes = clientes.size();
  if (p_.separarDocumentos) r_.pastas = PrevistaPastas(clientes);
  return r_;
}

}  // namespace tabrivo::separar::interno
