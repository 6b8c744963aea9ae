#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringBuilder>
#include <optional>

#include "foundation/LeituraAntecipada.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/modGlobais.h"
#include "maintenance/CompactarInterno.h"

// The compaction's folder pass: client by client in plan order, marks in groups; every
// step is safe to repeat after a stop.

namespace tabrivo::compactar::interno {

// The plan's own order numbers, written as numbers into one statement.
void Compactacao::Marcar(std::vector<int>& ordens) {
  if (ordens.empty()) return;
  QString lista;
  lista.reserve(static_cast<qsizetype>(ordens.size()) * 7);
  for (const int o : ordens) {
    if (!lista.isEmpty()) lista += QLatin1Char(',');
    lista += QString::number(o);
  }
  tabrivo::Executar(l_, QStringLiteral("update ") + kTabela + QStringLiteral(" set convertido=1 where ordem in (") +
                            lista + QLatin1Char(')'));
  ordens.clear();
}

// A folder of the plan goes to its new place unless it is there already: after a stop,
// the steps since the last marks are repeated, and by then a later client's folder may
// have taken the old place. The client's folder is made when missing. pasta1 and pasta2
// are the two client folders as found in the document root.
void Compactacao::MoverPastaPlano(const QString& pasta1, const QString& nome1, const QString& pasta2,
                                  const QString& nome2) {
  const QString origem = fs_.EntradaSemListar(pasta1, nome1);
  const QString destino = fs_.EntradaSemListar(pasta2, nome2);
  if (destino != SistemaFicheiros::Juntar(pasta2, nome2)) return;  // there under another spelling
  fs_.MoverPastaSeLivre(origem, destino);
}

// A loose entry of a client folder (file, link or folder) goes under the same name into
// the client's new folder, unless the step was done before a stop.
void Compactacao::MoverEntradaPlano(const QString& pasta1, const QString& nome, const QString& pasta2) {
  const QString origem = SistemaFicheiros::Juntar(pasta1, nome);
  const QString destino = SistemaFicheiros::Juntar(pasta2, nome);
  const QFileInfo o(origem), d(destino);
  if ((!o.exists() && !o.isSymLink()) || d.exists() || d.isSymLink()) return;
  fs_.CriarPasta(pasta2);
  if (o.isDir() && !o.isSymLink())
    fs_.MoverPasta(origem, destino);
  else if (o.isFile() && !o.isSymLink())
    fs_.MoverFicheiro(origem, destino);
  else if (!QDir().rename(origem, destino))  // a link is moved itself, never followed
    throw ErroTabrivo(QStringLiteral("Não foi possível mover \"%1\" para \"%2\".").arg(origem, destino));
}

// After the database part: the folders client by client in plan order, with the
// progress lines of a client-by-client run; clients marked converted in groups until the
// last ones (the caller drops the plan once this returns true). False when stopped on
// request.
bool Compactacao::MoverPastasEMarcar() {
  const bool pastas = PlanoComPastas();
  struct Pendente {
    int ordem;
    QString antigo, novo;
    bool geral;
  };
  std::vector<Pendente> clientes;
  // In client order, so that each client's processes follow one another.
  struct ProcessoDe {
    int cliente;
    ProcessoPlano p;
  };
  std::vector<ProcessoDe> processos;
  QHash<QString, QStringList> soltas;  // key of the old client code -> entry names
  if (!planoDestaExecucao_.empty()) {
    // The plan this run wrote, with the same order numbers, none marked yet.
    for (size_t i = 0; i < planoDestaExecucao_.size(); ++i) {
      const ClientePlano& c = planoDestaExecucao_[i];
      const int ordem = static_cast<int>(i);
      clientes.push_back({ordem, c.antigo, c.novo, c.geral});
      if (!c.Muda()) continue;
      for (const ProcessoPlano& p : c.processos) processos.push_back({ordem, p});
      if (pastas && !c.soltas.isEmpty()) soltas.insert(ChaveCodigo(c.antigo), c.soltas);
    }
  } else {
    {
      QSqlQuery q =
          tabrivo::Executar(l_, QStringLiteral("select ordem, codcliente1, codcliente2, geral from "
                                               "tmp_compactar_clientes where convertido=0 order by ordem"));
      while (q.next())
        clientes.push_back({q.value(0).toInt(), Texto(q.value(1)), Texto(q.value(2)), q.value(3).toInt() == 1});
    }
    {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral(
                  "select p.cliente, p.codprocesso1, p.codprocesso2, p.pasta from tmp_compactar_processos "
                  "p join tmp_compactar_clientes c on c.ordem = p.cliente where c.convertido=0 order by "
                  "p.cliente, p.ordem"));
      while (q.next())
        processos.push_back({q.value(0).toInt(), {Texto(q.value(1)), Texto(q.value(2)), q.value(3).toInt() == 1}});
    }
    // The loose entries of each client's folder (a plan of an earlier version has none).
    if (pastas && ExisteCampo(l_, kCaminhos, QStringLiteral("solta"))) {
      QSqlQuery q = tabrivo::Executar(
          l_, QStringLiteral("select m.cliente1, m.pasta1 from tmp_compactar_caminhos m where m.solta = 1"));
      while (q.next()) soltas[ChaveCodigo(Texto(q.value(0)))] << Texto(q.value(1));
    }
  }
  // The folders that move, read ahead of their moves (see LeituraAntecipada); their names
  // as the plan has them: a folder found under another spelling is simply not read ahead.
  std::optional<LeituraAntecipada> antecipada;
  if (pastas) {
    std::vector<QByteArray> mover;
    mover.reserve(processos.size() / 4);
    const QString raiz = QDir::cleanPath(p_.raizDocumentos) + QLatin1Char('/');
    auto p = processos.cbegin();
    for (const Pendente& c : clientes) {
      while (p != processos.cend() && p->cliente < c.ordem) ++p;
      const QString pasta1 = raiz + c.antigo + QLatin1Char('/');
      if (c.antigo != c.novo && c.geral) mover.push_back(QFile::encodeName(pasta1 + kGeral));
      for (; p != processos.cend() && p->cliente == c.ordem; ++p)
        if (c.antigo != c.novo && p->p.pasta) mover.push_back(QFile::encodeName(pasta1 + p->p.antigo));
    }
    antecipada.emplace(std::move(mover));
  }
  const qint64 total = static_cast<qint64>(clientes.size());
  RegistosEmGrupo registos(*this);
  std::vector<int> feitos;
  // The lines, then the marks; a root gone in the meantime (a share that went away) stops
  // the run before clients whose folders it skipped are marked.
  auto marcar = [&] {
    GravarRegistos();
    if (pastas && !feitos.empty()) VerificarRaizDocumentos(fs_, p_.raizDocumentos);
    Marcar(feitos);
  };
  const QString deTotal = QStringLiteral(" de ") + QString::number(total) + QLatin1Char(')');
  QElapsedTimer desdeMarcas;
  desdeMarcas.start();
  auto processo = processos.cbegin();
  qint64 n = 0;
  for (const Pendente& c : clientes) {
    if (n > 0 && i_.Cancelado()) {
      marcar();
      return false;
    }
    i_.Progresso(QStringLiteral("Cliente ") % c.antigo % QStringLiteral(" para ") % c.novo % QStringLiteral(" (") %
                     QString::number(n + 1) % deTotal,
                 n, total);
    while (processo != processos.cend() && processo->cliente < c.ordem) ++processo;
    const auto inicio = processo;
    while (processo != processos.cend() && processo->cliente == c.ordem) ++processo;
    if (c.antigo != c.novo) {
      LogMensagem(QStringLiteral("Vai mover os processos do cliente ") % c.antigo);
      LogMensagem(QStringLiteral("Mover cliente ") % c.antigo % QStringLiteral(" para ") % c.novo);
      // The two client folders, found once for all the client's steps.
      QString pasta1, pasta2;
      if (pastas) {
        pasta1 = fs_.EntradaSemListar(p_.raizDocumentos, c.antigo);
        pasta2 = fs_.EntradaSemListar(p_.raizDocumentos, c.novo);
        LogMensagem(QStringLiteral("Mover DocumentosGeral ") % c.antigo % QStringLiteral(" para ") % c.novo);
        if (c.geral) MoverPastaPlano(pasta1, kGeral, pasta2, kGeral);
      }
      for (auto it = inicio; it != processo; ++it) {
        const ProcessoPlano& p = it->p;
        LogMensagem(QStringLiteral("Mover Processo ") % p.antigo % QStringLiteral(" --> ") % p.novo);
        linhasActividade_ << QStringLiteral("Mover processo ") % p.antigo % QStringLiteral(" --> ") % p.novo;
        if (pastas && p.pasta) MoverPastaPlano(pasta1, p.antigo, pasta2, p.novo);
      }
      if (linhasActividade_.size() >= kLinhasActividadeEmGrupo) {
        EscreverLog(linhasActividade_);
        linhasActividade_.clear();
      }
      if (pastas && !soltas.isEmpty()) {
        for (const QString& nome : soltas.value(ChaveCodigo(c.antigo))) MoverEntradaPlano(pasta1, nome, pasta2);
      }
    }
    feitos.push_back(c.ordem);
    if (desdeMarcas.elapsed() >= kMsEntreMarcas) {
      marcar();
      desdeMarcas.restart();
    }
    ++n;
    ++r_.clientes;
  }
  // Every client done: the caller drops the plan next, so the last clients are not marked
  // (a stop in between repeats their steps, which are safe to repeat). Their lines are
  // written, and the root checked, all the same.
  GravarRegistos();
  if (pastas && !feitos.empty()) VerificarRaizDocumentos(fs_, p_.raizDocumentos);
  ProgressoTerminado(i_, QStringLiteral("Clientes compactados (%1 de %1)").arg(total), total);
  return true;
}

// A GERAL folder under a code that no client of the plan holds belongs to a client that
// is gone; the client that gets that code must not find its documents mixed with those.
void Compactacao::VerificarPastasGeral(const std::vector<LinhaPlano>& plano) {
  QSet<QString> ocupados;
  for (const LinhaPlano& l : plano) ocupados.insert(ChaveCodigo(l.antigo));
  for (const LinhaPlano& l : plano) {
    if (l.antigo == l.novo || ocupados.contains(ChaveCodigo(l.novo))) continue;
    SistemaFicheiros::VerificarSegmento(l.antigo);
    SistemaFicheiros::VerificarSegmento(l.novo);
    const QString origem = fs_.Entrada(fs_.Entrada(p_.raizDocumentos, l.antigo), kGeral);
    const QString destino = fs_.Entrada(fs_.Entrada(p_.raizDocumentos, l.novo), kGeral);
    if (fs_.ExistePasta(origem) && fs_.ExistePasta(destino))
      throw ErroTabrivo(
          QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
              .arg(origem, destino));
  }
}

}  // namespace tabrivo::compactar::interno
