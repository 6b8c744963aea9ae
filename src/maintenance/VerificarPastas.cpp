// The document tree against the database: one walk of the tree, the folder names compared
// with the codes as the database compares text (all at once, in a temporary table), the
// stored paths with the files without regard to letter case.
#include <QDir>
#include <QDirIterator>
#include <QSqlQuery>

#include "maintenance/PastasSemCliente.h"
#include "maintenance/VerificarInterno.h"

namespace tabrivo::verificar {

namespace {

const QString kTabelaNomes = QStringLiteral("tmp_verificar_pastas");

struct Arvore {
  QStringList clientes;                                 // the folders directly under the root
  std::vector<std::pair<QString, QString>> subpastas;   // (client folder, folder inside it)
  QStringList ficheiros;                                // every file, relative, with "/"
  QHash<QString, qint64> porPasta;                      // files per client folder and per "client/sub"
};

// A path's key: letter case ignored, "/" between segments.
QString Chave(QString caminho) { return caminho.replace(QLatin1Char('\\'), QLatin1Char('/')).toCaseFolded(); }

bool Percorrer(Verificacao& v, Arvore& a) {
  const QDir raiz(v.p.raizDocumentos);
  QDirIterator it(v.p.raizDocumentos, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  qint64 n = 0;
  while (it.hasNext()) {
    it.next();
    if (++n % 4096 == 0) {
      if (v.i.Cancelado()) return false;
      v.i.Progresso(QStringLiteral("A percorrer a pasta de documentos (%1 entradas)").arg(n));
    }
    const QFileInfo info = it.fileInfo();
    const QString relativo = raiz.relativeFilePath(it.filePath());
    const QStringList s = relativo.split(QLatin1Char('/'));
    if (info.isDir() && !info.isSymLink()) {
      if (s.size() == 1) a.clientes << s[0];
      if (s.size() == 2) a.subpastas.push_back({s[0], s[1]});
      continue;
    }
    a.ficheiros << relativo;
    if (s.size() > 1) ++a.porPasta[s[0]];
    if (s.size() > 2) ++a.porPasta[s[0] + QLatin1Char('/') + s[1]];
  }
  return true;
}

// The collation the names are kept in: utf8mb4 (a name from the file system may hold any
// character), that of the client codes where they are utf8mb4 too.
Colacao ColacaoNomes(const Colacao& codigo) {
  if (codigo.cs == QLatin1String("utf8mb4")) return codigo;
  return {QStringLiteral("utf8mb4"), QStringLiteral("utf8mb4_general_ci")};
}

void LargarNomes(Ligacao& l) { Executar(l, QStringLiteral("drop temporary table if exists ") + kTabelaNomes); }

// Which client folders are named after a client, and which folders inside those are named
// after a process of another client (with that client).
void Classificar(Verificacao& v, const Arvore& a, std::vector<bool>& ehCliente,
                 std::vector<std::pair<size_t, QString>>& noutroCliente) {
  ehCliente.assign(size_t(a.clientes.size()), false);
  if (a.clientes.isEmpty() || !v.TemColuna(QStringLiteral("clientes"), QStringLiteral("codcliente"))) return;
  const Colacao cli = v.ColacaoDe(QStringLiteral("clientes"), QStringLiteral("codcliente"));
  const Colacao plano = ColacaoNomes(cli);
  LargarNomes(v.l);
  Executar(v.l, QStringLiteral("create temporary table %1 (n int primary key, nome varchar(255) character set %2 "
                               "collate %3 not null, cliente varchar(255) character set %2 collate %3 null, key (nome))")
                    .arg(kTabelaNomes, plano.cs, plano.co));
  try {
    std::vector<QVariantList> linhas;
    for (qsizetype k = 0; k < a.clientes.size(); ++k) linhas.push_back({qint64(k), a.clientes[k], QVariant()});
    InserirLinhas(v.l, kTabelaNomes, QStringLiteral("(n,nome,cliente)"), linhas);
    QSqlQuery q = Executar(v.l, QStringLiteral("select p.n from %1 p where exists(select 1 from clientes c where "
                                               "c.codcliente = %2)")
                                    .arg(kTabelaNomes, ComoColuna(QStringLiteral("p.nome"), cli, plano)));
    while (q.next()) ehCliente[size_t(q.value(0).toLongLong())] = true;

    const bool processos = v.TemColuna(QStringLiteral("processos"), QStringLiteral("codprocesso")) &&
                           v.TemColuna(QStringLiteral("processos"), QStringLiteral("codcliente"));
    if (!processos) return LargarNomes(v.l);
    QHash<QString, qsizetype> indice;
    for (qsizetype k = 0; k < a.clientes.size(); ++k) indice.insert(a.clientes[k], k);
    linhas.clear();
    for (size_t k = 0; k < a.subpastas.size(); ++k) {
      const auto& [cliente, sub] = a.subpastas[k];
      if (sub.compare(QLatin1String("GERAL"), Qt::CaseInsensitive) == 0) continue;
      if (!ehCliente[size_t(indice.value(cliente))]) continue;
      linhas.push_back({qint64(a.clientes.size()) + qint64(k), sub, cliente});
    }
    InserirLinhas(v.l, kTabelaNomes, QStringLiteral("(n,nome,cliente)"), linhas);
    const Colacao pro = v.ColacaoDe(QStringLiteral("processos"), QStringLiteral("codprocesso"));
    const Colacao dono = v.ColacaoDe(QStringLiteral("processos"), QStringLiteral("codcliente"));
    q = Executar(v.l, QStringLiteral("select p.n, r.codcliente from %1 p join processos r on r.codprocesso = %2 where "
                                     "p.cliente is not null and not (r.codcliente <=> %3)")
                          .arg(kTabelaNomes, ComoColuna(QStringLiteral("p.nome"), pro, plano),
                               ComoColuna(QStringLiteral("p.cliente"), dono, plano)));
    while (q.next())
      noutroCliente.push_back({size_t(q.value(0).toLongLong() - a.clientes.size()), q.value(1).toString()});
  } catch (...) {
    try {
      LargarNomes(v.l);
    } catch (...) {
    }
    throw;
  }
  LargarNomes(v.l);
}

}  // namespace

bool VerificarPastas(Verificacao& v, ResultadoVerificar& r) {
  Arvore a;
  if (!Percorrer(v, a)) return false;

  // Stored documents with no file, per client folder: a document whose client folder is
  // not there at all needs no further look; the others are looked up among the files, which
  // are marked as named.
  v.i.Progresso(QStringLiteral("A comparar os documentos registados com os ficheiros"));
  QHash<QString, qsizetype> ficheiros;  // key -> index in a.ficheiros
  ficheiros.reserve(a.ficheiros.size());
  for (qsizetype k = 0; k < a.ficheiros.size(); ++k) ficheiros.insert(Chave(a.ficheiros[k]), k);
  QSet<QString> pastasDaArvore;
  for (const QString& c : a.clientes) pastasDaArvore.insert(c.toCaseFolded());
  std::vector<bool> nomeados(size_t(a.ficheiros.size()), false);
  // Per client folder named by the paths (as stored): whether the tree has it, and how many
  // of its documents have no file.
  struct Pasta {
    QString nome;
    bool naArvore = false;
    qint64 semFicheiro = 0;
  };
  QHash<QByteArray, Pasta> pastas;
  for (const QByteArray& c : v.caminhos) {
    const qsizetype barra = c.indexOf('\\');
    const QByteArray segmento = barra < 0 ? c : c.left(barra);
    auto p = pastas.find(segmento);
    if (p == pastas.end()) {
      Pasta nova;
      nova.nome = QString::fromUtf8(segmento);
      nova.naArvore = pastasDaArvore.contains(nova.nome.toCaseFolded());
      p = pastas.insert(segmento, nova);
    }
    const auto f = p->naArvore ? ficheiros.constFind(Chave(QString::fromUtf8(c))) : ficheiros.cend();
    if (f == ficheiros.cend())
      ++p->semFicheiro;
    else
      nomeados[size_t(*f)] = true;
  }
  QSet<QString> pastasComDocumentos;
  QHash<QString, qint64> semFicheiro;
  for (const Pasta& p : pastas) {
    pastasComDocumentos.insert(ChaveCodigo(p.nome));
    if (p.semFicheiro > 0) semFicheiro[p.nome] += p.semFicheiro;
  }
  for (auto it = semFicheiro.cbegin(); it != semFicheiro.cend(); ++it)
    v.Juntar(TipoAchado::DocumentoSemFicheiro, QStringLiteral("Pendentes\\") + it.key(), it.key(), it.value());
  // Files that no document names, per client folder (told, not a fault).
  QHash<QString, qint64> semRegisto;
  for (qsizetype k = 0; k < a.ficheiros.size(); ++k) {
    if (nomeados[size_t(k)]) continue;
    const QString& f = a.ficheiros[k];
    const qsizetype barra = f.indexOf(QLatin1Char('/'));
    ++semRegisto[barra < 0 ? QStringLiteral(".") : f.left(barra)];
    if (v.p.listarFicheiros) r.ficheirosSemRegisto << f;
  }
  for (auto it = semRegisto.cbegin(); it != semRegisto.cend(); ++it)
    v.Juntar(TipoAchado::FicheirosSemRegisto, it.key(), QString(), it.value());
  r.ficheirosSemRegisto.sort();

  v.i.Progresso(QStringLiteral("A comparar as pastas com os códigos"));
  std::vector<bool> ehCliente;
  std::vector<std::pair<size_t, QString>> noutroCliente;
  Classificar(v, a, ehCliente, noutroCliente);
  const QStringList planos = PlanosPorTerminar(v.l);
  for (qsizetype k = 0; k < a.clientes.size(); ++k) {
    if (ehCliente[size_t(k)]) continue;
    const QString& nome = a.clientes[k];
    QStringList motivos;
    if (pastasComDocumentos.contains(ChaveCodigo(nome))) motivos << kMotivoDocumentos;
    motivos += planos;
    v.Juntar(TipoAchado::PastaSemCliente, nome, nome, a.porPasta.value(nome),
             motivos.isEmpty() ? QStringLiteral("pode ser apagada em Pastas sem Cliente")
                               : QStringLiteral("tem de ficar: ") + motivos.join(QStringLiteral("; ")));
  }
  for (const auto& [k, cliente] : noutroCliente) {
    const auto& [pasta, sub] = a.subpastas[k];
    v.Juntar(TipoAchado::PastaProcessoNoutroCliente, pasta + QLatin1Char('/') + sub, sub,
             a.porPasta.value(pasta + QLatin1Char('/') + sub),
             cliente.isEmpty() ? QStringLiteral("o processo não tem cliente")
                               : QStringLiteral("o processo é do cliente %1").arg(cliente));
  }
  return true;
}

}  // namespace tabrivo::verificar
