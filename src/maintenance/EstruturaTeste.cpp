#include "maintenance/EstruturaTeste.h"

#include <QDir>
#include <QSqlQuery>

#include "foundation/ProgressoTerminado.h"
#include "maintenance/MudarPasta.h"

namespace tabrivo {

namespace {

constexpr int kFicheirosPorPasta = 10;

// Everything is made below the chosen folder without following a link: a link met where
// a folder or a file is to be made stops the run, naming it.
class Construcao {
 public:
  Construcao(SistemaFicheiros& fs, QString raiz, ResultadoEstruturaTeste& r)
      : fs_(fs), raiz_(std::move(raiz)), r_(r) {}

  // The client's folder (as segments below the chosen folder); a new one gets its GERAL
  // folder and files.
  QStringList PastaCliente(const QString& cliente) {
    // A process without client keeps its folder right under the chosen folder.
    if (cliente.isEmpty()) return {};
    const QStringList pasta{cliente};
    if (!Criar(pasta)) return pasta;
    const QStringList geral{cliente, QStringLiteral("GERAL")};
    Criar(geral);
    for (int i = 1; i <= kFicheirosPorPasta; ++i)
      Ficheiro(geral, cliente + QStringLiteral("_GERAL_") + QString::number(i) + QStringLiteral(".txt"));
    return pasta;
  }

  void PastaProcesso(const QString& cliente, const QString& processo) {
    const QStringList pasta = PastaCliente(cliente) << processo;
    Criar(pasta);
    for (int i = 1; i <= kFicheirosPorPasta; ++i)
      Ficheiro(pasta, processo + QLatin1Char('_') + QString::number(i) + QStringLiteral(".txt"));
  }

 private:
  // False when the folder was already there.
  bool Criar(const QStringList& pasta) {
    if (!fs_.CriarPastaSemSeguirLigacoes(raiz_, pasta)) return false;
    ++r_.pastas;
    return true;
  }
  void Ficheiro(const QStringList& pasta, const QString& nome) {
    if (CriaFicheiro(fs_, raiz_, QStringList(pasta) << nome)) ++r_.ficheiros;
  }

  SistemaFicheiros& fs_;
  QString raiz_;
  ResultadoEstruturaTeste& r_;
};

}  // namespace

bool CriaFicheiro(SistemaFicheiros& fs, const QString& raiz, const QStringList& segmentos) {
  QString caminho = raiz;
  for (const QString& s : segmentos) caminho = QDir(caminho).filePath(s);
  const QByteArray linha = QDir::toNativeSeparators(caminho).toUtf8() + '\n';
  return fs.EscreverFicheiroSemSeguirLigacoes(raiz, segmentos, linha);
}

ResultadoEstruturaTeste CriarEstruturaTeste(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                            const QString& pasta) {
  ResultadoEstruturaTeste r;
  if (!ExisteDirectoria(pasta)) {
    interacao.Mensagem(QStringLiteral("Caminho inválido."));
    return r;
  }
  QString raiz = pasta;
  if (!raiz.endsWith(QLatin1Char('/')) && !raiz.endsWith(QDir::separator())) raiz += QDir::separator();
  Construcao construcao(fs, raiz, r);

  const qint64 total =
      ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("processos")).toLongLong();
  QSqlQuery processos =
      Executar(ligacao, QStringLiteral("select codprocesso, codcliente from processos order by codprocesso"));
  for (qint64 feito = 0; processos.next(); ++feito) {
    if (interacao.Cancelado()) {
      r.cancelado = true;
      return r;
    }
    const QString processo = processos.value(0).toString();
    interacao.Progresso(QStringLiteral("Processo %1 (%2 de %3)").arg(processo).arg(feito + 1).arg(total),
                        feito, total);
    construcao.PastaProcesso(processos.value(1).toString(), processo);
  }

  // Clients without any process get their folder and GERAL too.
  QSqlQuery clientes =
      Executar(ligacao, QStringLiteral("select c.codcliente from clientes c where not exists "
                                       "(select 1 from processos p where p.codcliente = c.codcliente) "
                                       "order by c.codcliente"));
  while (clientes.next()) {
    if (interacao.Cancelado()) {
      r.cancelado = true;
      return r;
    }
    const QString cliente = clientes.value(0).toString();
    if (!cliente.isEmpty()) construcao.PastaCliente(cliente);
  }

  ProgressoTerminado(interacao, QStringLiteral("Processos (%1 de %1)").arg(total), total);
  r.terminado = true;
  interacao.Mensagem(QStringLiteral("Procedimento terminado"));
  return r;
}

}  // namespace tabrivo
