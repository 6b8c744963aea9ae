#include "maintenance/PastasSemCliente.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "maintenance/ColacaoCodigos.h"

namespace tabrivo {

bool ExisteCliente(Ligacao& ligacao, const QString& nome) {
  return ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes"),
                    QStringLiteral("codcliente=?"), {nome})
             .toLongLong() > 0;
}

QStringList PlanosPorTerminar(Ligacao& ligacao) {
  // The work tables of each run: a renumbering and a compaction drop theirs when they end,
  // a merge of clients drops its staging copies (tmp_clientes first) and keeps its
  // mapping, every row of it converted.
  static const struct {
    const char* tabela;
    const QString& motivo;
  } kTabelas[] = {
      {"tmpcli", kMotivoRenumeracao},
      {"tmppro", kMotivoRenumeracao},
      {"tmpnumeracao", kMotivoRenumeracao},
      {"tmp_compactar_clientes", kMotivoCompactacao},
      {"tmp_compactar_processos", kMotivoCompactacao},
      {"tmp_compactar_caminhos", kMotivoCompactacao},
      {"tmp_compactar_estado", kMotivoCompactacao},
      {"tmp_clientes", kMotivoJuncao},
  };
  static const char* const kMapasJuncao[] = {"tmpclijc", "tmpprojc"};

  QVariantList nomes;
  for (const auto& t : kTabelas) nomes << QString::fromLatin1(t.tabela);
  for (const char* t : kMapasJuncao) nomes << QString::fromLatin1(t);
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select lower(table_name) from information_schema.tables where "
                                        "table_schema = database() and table_name in (") +
                             QStringLiteral("?,").repeated(nomes.size() - 1) + QStringLiteral("?)"),
                         nomes);
  QSet<QString> existentes;
  while (q.next()) existentes.insert(q.value(0).toString());

  QStringList motivos;
  auto acrescentar = [&motivos](const QString& m) {
    if (!motivos.contains(m)) motivos << m;
  };
  for (const auto& t : kTabelas)
    if (existentes.contains(QString::fromLatin1(t.tabela))) acrescentar(t.motivo);
  for (const char* t : kMapasJuncao)
    if (existentes.contains(QString::fromLatin1(t)) &&
        Executar(ligacao,
                 QStringLiteral("select 1 from %1 where convertido = 0 limit 1").arg(QLatin1String(t)))
            .next())
      acrescentar(kMotivoJuncao);
  return motivos;
}

namespace {

// The names being looked at, in a temporary table of this session, so that one statement
// compares them all with the client codes and one with the document paths.
const QString kTabelaNomes = QStringLiteral("tmp_pastas_raiz");

struct EstadoNome {
  bool cliente = false;     // a client has this code
  bool documentos = false;  // a document path points into a folder of this name
};

void LargarTabelaNomes(Ligacao& ligacao) {
  Executar(ligacao, QStringLiteral("drop temporary table if exists ") + kTabelaNomes);
}

// The collation the names are kept in: that of the document paths, so that each path's
// folder segment finds its name through the index. A name from the file system may hold
// characters that another character set cannot, so the names stay utf8mb4: a path column
// of another character set is compared case-insensitively, trailing blanks ignored.
Colacao ColacaoNomes(const Colacao& caminho) {
  if (caminho.cs == QLatin1String("utf8mb4")) return caminho;
  return {QStringLiteral("utf8mb4"), QStringLiteral("utf8mb4_general_ci")};
}

std::vector<EstadoNome> Classificar(Ligacao& ligacao, const QStringList& nomes) {
  std::vector<EstadoNome> r(size_t(nomes.size()));
  if (nomes.isEmpty()) return r;
  const bool comDocumentos = ExisteTabela(ligacao, QStringLiteral("arqdoc"));
  const Colacao caminho =
      comDocumentos ? LerColacao(ligacao, QStringLiteral("arqdoc"), QStringLiteral("caminho")) : Colacao{};
  const Colacao plano = ColacaoNomes(caminho);
  LargarTabelaNomes(ligacao);
  Executar(ligacao, QStringLiteral("create temporary table ") + kTabelaNomes +
                        QStringLiteral(" (n int primary key, nome varchar(255) character set ") + plano.cs +
                        QStringLiteral(" collate ") + plano.co + QStringLiteral(" not null, key (nome))"));
  try {
    std::vector<QVariantList> linhas;
    linhas.reserve(size_t(nomes.size()));
    for (qsizetype i = 0; i < nomes.size(); ++i) linhas.push_back({qint64(i), nomes[i]});
    InserirLinhas(ligacao, kTabelaNomes, QStringLiteral("(n,nome)"), linhas);

    // A name is a client's code when the database says the two are equal (the client
    // code's own collation; the index of clientes finds it).
    QSqlQuery q = Executar(
        ligacao,
        QStringLiteral("select p.n from ") + kTabelaNomes +
            QStringLiteral(" p where exists(select 1 from clientes c where c.codcliente = ") +
            ComoColuna(QStringLiteral("p.nome"),
                       LerColacao(ligacao, QStringLiteral("clientes"), QStringLiteral("codcliente")), plano) +
            QLatin1Char(')'));
    while (q.next()) r[size_t(q.value(0).toLongLong())].cliente = true;

    if (comDocumentos) {
      // Stored paths "Pendentes\<folder>\...": one pass over the paths, the folder segment
      // of each looked up among the names (the separator and the root bound, whatever the
      // session's mode).
      const QString segmento = QStringLiteral("substring_index(substring(t.caminho, 11), ?, 1)");
      q = Executar(ligacao,
                   QStringLiteral("select distinct p.n from arqdoc t join ") + kTabelaNomes +
                       QStringLiteral(" p on p.nome = ") + ComoPlano(segmento, caminho, plano) +
                       QStringLiteral(" where left(t.caminho, 10) = ?"),
                   {QStringLiteral("\\"), QStringLiteral("Pendentes\\")});
      while (q.next()) r[size_t(q.value(0).toLongLong())].documentos = true;
    }
  } catch (...) {
    try {
      LargarTabelaNomes(ligacao);
    } catch (...) {
    }
    throw;
  }
  LargarTabelaNomes(ligacao);
  return r;
}

QString Motivo(const EstadoNome& e, const QStringList& planos) {
  QStringList motivos;
  if (e.cliente) motivos << kMotivoCliente;
  if (e.documentos) motivos << kMotivoDocumentos;
  return (motivos + planos).join(QStringLiteral("; "));
}

// Right before each folder goes, the unfinished runs and the client codes are read again
// (a few indexed lookups). The document paths are read again before each group of
// folders: a reading goes once through every path (about half a second for half a
// million documents), so a group covers twice as much deletion time as its reading took:
// a long list spends a third of its time reading, and no folder goes on a reading of the
// paths older than a few seconds.
constexpr double kApagarPorLeitura = 2.0;
constexpr qsizetype kGrupoMinimo = 50;
constexpr qsizetype kGrupoMaximo = 5000;

}  // namespace

PastaSemCliente MedirPasta(const QString& raiz, const QString& nome) {
  PastaSemCliente p;
  p.nome = nome;
  // nome is an entry of the root's own listing: reading it cannot leave the root.
  const QString caminho = QDir(raiz).filePath(nome);
  if (QFileInfo(caminho).isSymLink()) return p;
  QDirIterator it(caminho, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink()) continue;
    ++p.ficheiros;
    p.tamanho += info.size();
  }
  return p;
}

std::vector<PastaSemCliente> ListarPastasSemCliente(Ligacao& ligacao, const SistemaFicheiros& fs,
                                                    const QString& raiz) {
  if (!fs.ExistePasta(raiz)) throw ErroTabrivo(QStringLiteral("A pasta \"%1\" não existe.").arg(raiz));
  const QStringList nomes = fs.ListarSubpastas(raiz);
  const std::vector<EstadoNome> estados = Classificar(ligacao, nomes);
  const QStringList planos = PlanosPorTerminar(ligacao);
  std::vector<PastaSemCliente> r;
  for (qsizetype i = 0; i < nomes.size(); ++i) {
    const EstadoNome& e = estados[size_t(i)];
    if (e.cliente) continue;
    r.push_back(MedirPasta(raiz, nomes[i]));
    r.back().motivo = Motivo(e, planos);
  }
  return r;
}

bool RemoverPasta(SistemaFicheiros& fs, Interacao& interacao, const QString& raiz, const QString& nome) {
  try {
    fs.ApagarPastaSemSeguirLigacoes(SistemaFicheiros::Juntar(raiz, nome));
    return true;
  } catch (const ErroTabrivo& e) {
    interacao.Mensagem(e.Descricao());
    return false;
  }
}

ResultadoApagarPastas ApagarPastas(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                   const QString& raiz, const QStringList& nomes) {
  ResultadoApagarPastas r;
  qsizetype tamanho = kGrupoMinimo;
  bool parar = false;
  for (qsizetype inicio = 0; inicio < nomes.size() && !parar;) {
    QElapsedTimer relogio;
    relogio.start();
    const QStringList grupo = nomes.mid(inicio, tamanho);
    const std::vector<EstadoNome> estados = Classificar(ligacao, grupo);
    const qint64 leitura = relogio.restart();
    for (qsizetype k = 0; k < grupo.size(); ++k) {
      if (interacao.Cancelado()) {
        r.cancelado = parar = true;
        break;
      }
      const qsizetype i = inicio + k;
      interacao.Progresso(
          QStringLiteral("A apagar a pasta %1 (%2 de %3)").arg(nomes[i]).arg(i + 1).arg(nomes.size()), i,
          nomes.size());
      // A run that started since keeps this folder and all that follow.
      const QStringList planos = PlanosPorTerminar(ligacao);
      if (!planos.isEmpty()) {
        for (const QString& nome : nomes.mid(i))
          r.recusadas.push_back({nome, planos.join(QStringLiteral("; "))});
        parar = true;
        break;
      }
      EstadoNome estado = estados[size_t(k)];
      estado.cliente = ExisteCliente(ligacao, nomes[i]);
      if (const QString motivo = Motivo(estado, {}); !motivo.isEmpty()) {
        r.recusadas.push_back({nomes[i], motivo});
        continue;
      }
      (RemoverPasta(fs, interacao, raiz, nomes[i]) ? r.apagadas : r.falhadas) << nomes[i];
    }
    inicio += grupo.size();
    const qint64 apagar = std::max<qint64>(relogio.elapsed(), 1);
    tamanho = std::clamp<qsizetype>(
        qsizetype(kApagarPorLeitura * double(grupo.size()) * double(leitura) / double(apagar)), kGrupoMinimo,
        kGrupoMaximo);
  }
  if (!parar)
    ProgressoTerminado(interacao, QStringLiteral("Pastas tratadas (%1 de %1)").arg(nomes.size()), nomes.size());
  if (!r.recusadas.empty()) interacao.Mensagem(MensagemRecusadas(r.recusadas));
  return r;
}

QString MensagemRecusadas(const std::vector<std::pair<QString, QString>>& recusadas) {
  if (recusadas.size() == 1)
    return QStringLiteral("A pasta \"%1\" não foi apagada: %2.").arg(recusadas[0].first, recusadas[0].second);
  constexpr size_t kMostradas = 20;
  QString texto = QStringLiteral("Não foram apagadas %1 pastas, que têm de ficar:").arg(recusadas.size());
  for (size_t i = 0; i < recusadas.size() && i < kMostradas; ++i)
    texto += QStringLiteral("\n%1: %2").arg(recusadas[i].first, recusadas[i].second);
  if (recusadas.size() > kMostradas)
    texto += QStringLiteral("\n(e mais %1)").arg(recusadas.size() - kMostradas);
  return texto;
}

QString FormatarTamanho(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
  const char* unidades[] = {"KB", "MB", "GB", "TB"};
  double valor = bytes / 1024.0;
  int u = 0;
  while (valor >= 1024.0 && u < 3) {
    valor /= 1024.0;
    ++u;
  }
  return QStringLiteral("%1 %2").arg(
      QString::number(valor, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')), QLatin1String(unidades[u]));
}

namespace {

QString Contagem(qint64 n, const char* singular, const char* plural) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? singular : plural));
}

}  // namespace

QString PerguntaApagar(const std::vector<PastaSemCliente>& pastas) {
  qint64 ficheiros = 0;
  qint64 tamanho = 0;
  for (const PastaSemCliente& p : pastas) {
    ficheiros += p.ficheiros;
    tamanho += p.tamanho;
  }
  return QStringLiteral("Vai apagar %1 com todo o seu conteúdo (%2, %3).\n\nConfirma?")
      .arg(Contagem(qint64(pastas.size()), "pasta", "pastas"), Contagem(ficheiros, "ficheiro", "ficheiros"),
           FormatarTamanho(tamanho));
}

}  // namespace tabrivo
